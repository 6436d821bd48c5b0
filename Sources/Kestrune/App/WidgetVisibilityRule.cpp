/*
 * Decides on each update whether the widget panel and the recorded-edits list are ordered in or
 * out. An update picks the application to judge, looks through the window list for its windows,
 * then asks for the catalog state and moves the panels. The catalog state comes from accessibility
 * reads on a background queue, so an update uses the last answer and a read it starts serves later
 * ones. The title memory is shared between threads behind a mutex, while the rule's own members
 * are touched on the main thread.
 */
#include "Kestrune/App/WidgetVisibilityRule.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"

#include "CorrectionFeature/ForegroundCursorHold.hpp"
#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Settings/KestruneSettingsController.hpp"
#include "Kestrune/Interface/WidgetDragSession.hpp"
#include "Kestrune/Widget/RecordedEditsController.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Kestrune/Widget/WidgetEditingFadeController.hpp"
#include "Platform/DateText.hpp"
#include "Platform/Files.hpp"
#include "Platform/Platform.hpp"
#include "Platform/UserDefaults.hpp"

#include <cstdio>
#include <mutex>
#include <utility>

namespace kestrune {
namespace {

std::optional<double> numberAt(const PlistValue::Dictionary& entry, const char* key) {
    auto found = entry.find(key);
    if (found == entry.end()) return std::nullopt;
    return found->second.numberValue();
}

// A value in the platform's default textual description, as the trace shows window-list values.
void describeInto(const PlistValue& value, int indent, std::string& out) {
    // The opening bracket stays on the caller's line, so the padding goes only before inner lines
    // and the closing bracket. At indent 1 the items stand 8 spaces in and the bracket 4.
    const std::string pad(static_cast<std::size_t>(indent) * 4, ' ');
    if (auto i = value.integerValue()) {
        out += std::to_string(*i);
    } else if (auto r = value.realValue()) {
        char buffer[32];
        // Fifteen significant digits hide binary rounding: 0.1 prints as 0.1, not
        // 0.10000000000000001.
        std::snprintf(buffer, sizeof buffer, "%.15g", *r);
        out += buffer;
    } else if (auto b = value.boolValue()) {
        out += *b ? "1" : "0";
    } else if (auto s = value.stringValue()) {
        bool plain = !s->empty();
        // The cast matters because isalnum is undefined for negative char values, which bytes of
        // non-ASCII text can be. Such text, like an empty string or one with spaces, is normally
        // put in quotes.
        for (char c : *s) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.');
        out += plain ? *s : "\"" + *s + "\"";
    } else if (auto dictionary = value.dictionaryValue()) {
        out += "{\n";
        for (const auto& [key, item] : *dictionary) {
            out += pad + "    " + key + " = ";
            describeInto(item, indent + 1, out);
            out += ";\n";
        }
        out += pad + "}";
    } else if (auto array = value.arrayValue()) {
        out += "(\n";
        for (std::size_t i = 0; i < array->size(); ++i) {
            out += pad + "    ";
            describeInto((*array)[i], indent + 1, out);
            out += i + 1 < array->size() ? ",\n" : "\n";
        }
        out += pad + ")";
    } else {
        out += "<data>";
    }
}

// Whether window titles name a catalog window, remembered for the last few titles: Lightroom's
// windows keep their titles while the user works, and the check folds the whole title. Any
// thread (the catalog reads run off the main thread).
class CatalogTitles {
public:
    // The lock is held during the check too, so two reads that meet the same new title check it
    // once. A missing title is remembered like any other.
    bool isCatalog(const std::optional<std::string>& title) {
        std::lock_guard lock(mutex_);
        for (const auto& [known, answer] : known_) {
            if (known == title) return answer;
        }
        ++checks_;
        const bool answer = CatalogWindowReadiness::isCatalogTitle(title);
        // The entry added first goes, even if it was matched recently, since a hit does not move
        // an entry. A ninth title therefore pushes out the first.
        if (known_.size() >= kKept) known_.erase(known_.begin());
        known_.emplace_back(title, answer);
        return answer;
    }
    int checks() const {
        std::lock_guard lock(mutex_);
        return checks_;
    }

private:
    static constexpr std::size_t kKept = 8;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::optional<std::string>, bool>> known_;
    int checks_ = 0;
};

CatalogTitles& catalogTitles() {
    static CatalogTitles titles;
    return titles;
}

std::string describeWindow(const PlistValue& entry) {
    std::string out = "layer=";
    // The entry must be a dictionary, as the result is dereferenced unchecked; scanWindows keeps
    // only such entries.
    const auto& dictionary = *entry.dictionaryValue();
    auto layer = dictionary.find(WindowListKey::layer);
    if (layer == dictionary.end()) {
        out += "?";
    } else {
        describeInto(layer->second, 0, out);
    }
    out += " bounds=";
    auto bounds = dictionary.find(WindowListKey::bounds);
    if (bounds == dictionary.end()) {
        out += "?";
    } else {
        describeInto(bounds->second, 0, out);
    }
    return out;
}

}  // namespace

WidgetVisibilityRule::WidgetVisibilityRule(KestruneSettingsController& settings, TrackedEditsService& tracked)
    : settings_(settings), tracked_(tracked), defaults_(UserDefaults::standard()) {}

std::filesystem::path WidgetVisibilityRule::traceFile() { return Platform::current().home.temporary / kTraceFileName; }

bool WidgetVisibilityRule::qualifies(const PlistValue& entry, int pid, const std::vector<Rect>& displays) {
    const auto* dictionary = entry.dictionaryValue();
    if (!dictionary) return false;
    auto owner = numberAt(*dictionary, WindowListKey::ownerPID);
    if (!owner || *owner != pid) return false;
    auto layer = numberAt(*dictionary, WindowListKey::layer);
    if (!layer || *layer != 0) return false;
    auto boundsEntry = dictionary->find(WindowListKey::bounds);
    if (boundsEntry == dictionary->end()) return false;
    auto bounds = rectFromWindowBounds(boundsEntry->second);
    // Both limits are exclusive: 400 by 300 fails, 401 by 301 passes. Written as a negated
    // greater-than, the test also turns down NaN sizes.
    if (!bounds || !(bounds->width() > 400) || !(bounds->height() > 300)) return false;
    for (const auto& display : displays) {
        Rect overlap = bounds->intersection(display);
        // The overlap must be large enough on a single display; parts on several displays are not
        // added up. A window showing 180 points of its width on each of two displays does not
        // count.
        if (!overlap.isEmpty() && overlap.width() > 200 && overlap.height() > 150) return true;
    }
    return false;
}

void WidgetVisibilityRule::update() {
    if (stopped_) return;
    auto& platform = Platform::current();
    // This comes before the early returns, so the fade is refreshed during drags and open menus
    // too.
    WidgetEditingFadeController::shared().refresh();
    // During a drag or an open menu the panels stay as they are, in or out.
    if (WidgetDragSession::active() || !menuTracking_.empty() || platform.mainLoop.menuTracking()) return;

    RunningApplicationPtr front = FrontmostTracker::shared().application();
    RunningApplicationPtr candidate = front;
    if (front) {
        auto own = platform.workspace.currentApplication();
        // When Kestrune itself is in front because of its own workflow, Lightroom is judged in its
        // place, so that using Kestrune's windows does not hide the widget. The variable front
        // stays unchanged for the trace.
        if (own && front->processIdentifier() == own->processIdentifier() &&
            (settings_.keepsLightroomWorkflowVisible() || tracked_.isPresentingClearConfirmation ||
             ForegroundCursorHold::shared().isInvolved())) {
            auto lightroom = platform.workspace.runningApplications(LightroomClassic::kBundleIdentifier);
            candidate = lightroom.empty() ? nullptr : lightroom.front();
        }
    }
    static const std::string hiddenKey = "widgetHidden";
    static const std::string traceKey = kTraceSwitch;
    const bool eligible = isLightroom_(candidate) && !defaults_.boolean(hiddenKey);

    // The list stays empty for an ineligible candidate, which leaves onScreen false and leads to
    // the panels being ordered out.
    WindowList list;
    if (eligible) {
        // Bit 0 is the primary button. A press on the visible panel ends the update here, so the
        // panel is not ordered out under the pointer in the middle of a click. The pointer is
        // flipped by the first screen's height to compare it with the panel's frame.
        if (panel_ && panel_->isVisible() && (platform.windowServer.pressedMouseButtons() & 1u) != 0) {
            auto screens = platform.windowServer.screens();
            auto pointer = platform.windowServer.pointerLocation();
            if (pointer && !screens.empty() &&
                panel_->frame().contains(flippedPoint(*pointer, screens.front().frame.height()))) {
                return;
            }
        }
        list = platform.windowServer.onScreenWindowList();
    }

    bool onScreen = false;
    if (list) {
        displays_.clear();
        for (const auto& screen : platform.windowServer.screens()) {
            // A screen without known bounds is left out, so a window that shows only there does
            // not count.
            if (auto bounds = screen.knownDisplayBounds()) displays_.push_back(*bounds);
        }
        scanWindows(list, candidate->processIdentifier());
        onScreen = scan_.onScreen;
    }

    // The order matters: onScreen can be true only with a list, hence with an eligible candidate,
    // before candidate is dereferenced. Without a window on screen no catalog read is started
    // either.
    bool show = onScreen && eligible && cachedCatalogReady(candidate->processIdentifier());
    // A recorded list that was not requested is null here and is neither shown nor hidden.
    auto recorded = tracked_.recordedListVisibility.requested ? tracked_.recordedController : nullptr;
    if (show) {
        // Only a hidden panel is ordered in, so repeated updates do not keep raising a visible
        // one.
        if (panel_ && !panel_->isVisible()) panel_->orderFrontRegardless();
        if (recorded && recorded->panel && !recorded->panel->isVisible()) recorded->panel->orderFrontRegardless();
    } else {
        if (panel_ && panel_->isVisible()) panel_->orderOut();
        if (recorded && recorded->panel) recorded->panel->orderOut();
    }

    if (defaults_.boolean(traceKey)) {
        std::string frontName = "none";
        if (front) frontName = front->bundleIdentifier().value_or("none");
        // Without a list, scan_ may still hold windows from an earlier update, so the trace gets
        // this empty vector instead.
        static const std::vector<const PlistValue*> none;
        trace(frontName, eligible, onScreen, show, list ? scan_.windows : none);
    }
}

void WidgetVisibilityRule::scanWindows(const WindowList& list, int pid) {
    // A snapshot of the window list never changes: the same one, for the same process and
    // displays, gives the same windows.
    if (scan_.list == list && scan_.pid == pid && scan_.displays == displays_) return;
    ++windowListScans_;
    scan_ = WindowScan{list, pid, displays_, {}, false};
    for (const auto& entry : *list) {
        const auto* dictionary = entry.dictionaryValue();
        if (!dictionary) continue;
        auto owner = numberAt(*dictionary, WindowListKey::ownerPID);
        if (!owner || *owner != pid) continue;
        scan_.windows.push_back(&entry);
        // Once one window counts, the rest are not tested, but they are still collected for the
        // trace.
        if (!scan_.onScreen) scan_.onScreen = qualifies(entry, pid, scan_.displays);
    }
}

bool WidgetVisibilityRule::cachedCatalogReady(int pid) {
    auto& platform = Platform::current();
    // Another process makes the old answer worthless. Minus infinity as the last read time lets a
    // new read start at once.
    if (pid != catalogReadPID_) {
        catalogReadPID_ = pid;
        catalogReadiness_.ready = false;
        catalogReadPending_ = false;
        catalogReadAt_ = -std::numeric_limits<double>::infinity();
    }
    // Taken before a read is started, so a new process gets false until its first answer arrives.
    bool answer = catalogReadiness_.ready;
    double now = platform.clock.uptime();
    // One read runs at a time: if it takes a second, the updates in between start no other and
    // return the last answer.
    if (!catalogReadPending_ && now - catalogReadAt_ >= kCatalogReadInterval) {
        catalogReadPending_ = true;
        catalogReadAt_ = now;
        ++catalogReadsStarted_;
        std::weak_ptr<WidgetVisibilityRule> weak = weak_from_this();
        platform.queues.global().async([weak, pid] {
            auto ready = readCatalogReadiness(pid);
            Platform::current().mainLoop.async([weak, pid, ready] {
                auto self = weak.lock();
                // A late answer for a process that is no longer the current one is dropped, and
                // the pending flag is left alone because it now belongs to the new process.
                if (!self || self->stopped_ || self->catalogReadPID_ != pid) return;
                // An unknown result keeps the previous answer, so one failed read does not hide
                // the widget.
                if (ready) self->catalogReadiness_.ready = *ready;
                self->catalogReadPending_ = false;
            });
        });
    }
    return answer;
}

int WidgetVisibilityRule::catalogTitleChecks() { return catalogTitles().checks(); }

std::optional<bool> WidgetVisibilityRule::readCatalogReadiness(int pid) {
    auto application = Platform::current().accessibilityElements.createApplication(pid);
    if (!application) return std::nullopt;
    application->setMessagingTimeout(kMessagingTimeout);
    auto windows = copyAttribute(*application, AXAttribute::windows);
    if (!windows.ok() || !windows.value.elements()) return std::nullopt;
    for (const auto& window : *windows.value.elements()) {
        if (!window) continue;
        window->setMessagingTimeout(kMessagingTimeout);
        auto title = copyAttribute(*window, AXAttribute::title);
        auto minimized = copyAttribute(*window, AXAttribute::minimized);
        std::optional<std::string> text;
        if (title.ok() && title.value.string()) text = *title.value.string();
        auto flag = minimized.ok() ? minimized.value.boolean() : std::nullopt;
        // The first catalog window whose minimised flag can be read decides; one with an
        // unreadable flag is passed over. If none decides, the result is unknown, not false.
        if (catalogTitles().isCatalog(text) && flag) return !*flag;
    }
    return std::nullopt;
}

void WidgetVisibilityRule::trace(const std::string& front, bool eligible, bool onScreen, bool shown,
                                 const std::vector<const PlistValue*>& windows) {
    std::string line = "front=" + front;
    line += std::string(" eligible=") + (eligible ? "true" : "false");
    line += std::string(" onscreen=") + (onScreen ? "true" : "false");
    line += std::string(" catalog=") + (shown ? "true" : "false");
    // Read after the panels were moved, so it tells the state the update left behind.
    line += std::string(" widget=") + (panel_ && panel_->isVisible() ? "true" : "false");
    line += " windows=";
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (i > 0) line += ";";
        line += describeWindow(*windows[i]);
    }
    // The time is added only below, so it plays no part in this comparison and an unchanged state
    // writes nothing.
    if (line == lastVisibilityDiagnostic_) return;
    lastVisibilityDiagnostic_ = line;
    // The trace is UTF-8 text: a file that is not starts afresh.
    Files::appendToTrace(traceFile(), DateText::description(Platform::current().clock.now()) + " " + line + "\n",
                         kTraceRestartAbove, true);
}

void WidgetVisibilityRule::menuBeganTracking(const Notification& notification) {
    // Menus are told apart by the address of their notification object, so a second notice for the
    // same one adds nothing.
    if (notification.object) menuTracking_.insert(notification.object);
}

void WidgetVisibilityRule::menuEndedTracking(const Notification& notification) {
    if (!notification.object) return;
    menuTracking_.erase(notification.object);
    // With several menus open, the update waits until the last one closes. It is queued on the
    // main loop, so it runs after this notice has been handled.
    if (!menuTracking_.empty()) return;
    std::weak_ptr<WidgetVisibilityRule> weak = weak_from_this();
    Platform::current().mainLoop.async([weak] {
        if (auto self = weak.lock()) self->update();
    });
}

}  // namespace kestrune
