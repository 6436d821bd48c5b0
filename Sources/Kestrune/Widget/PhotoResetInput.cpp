/*
 * Recognizes clicks on one particular Lightroom button and reports each as a short transaction in
 * an exchange file. A mouse-down passes through resetFrame, which proves the button by label,
 * role, window and neighbours, then through the plug-in's state and generation records, before the
 * click is stored and "prepare" is written. The stored click is what the later mouse-up is
 * compared with, so the release commits only for the same photo and generation. Each doubtful read
 * ends in no click or in a "cancel".
 */
#include "Kestrune/Widget/PhotoResetInput.hpp"

#include "CorrectionFeature/SafeAXHitTest.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Observation/LightroomLabels.hpp"
#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Kestrune/Widget/NativeSyncElement.hpp"
#include "Platform/Clock.hpp"
#include "Platform/Files.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/Uuid.hpp"

#include <array>
#include <cmath>
#include <utility>

namespace kestrune {
namespace {

constexpr const char* kPhotoResetKey = "AgDevelop/Panel/ResetButton";
// Each pair is the label key for a translated Lightroom and the text for an English one. Any one
// of these labels next to the candidate is enough.
constexpr std::array<std::pair<const char*, const char*>, 4> kNeighbours = {{
    {"AgDevelop/Panel/CopyFromPreviousButton", "Previous"},
    {"AgDevelop/Panel/SynchronizeButton", "Sync"},
    {"AgDevelop/Panel/SynchronizeButton/WithDialog", "Sync..."},
    {"AgDevelop/Panel/SynchronizeButton/Auto", "Auto Sync"},
}};
// A longer list is skipped whole, not cut short, which bounds the number of reads made for one
// click.
constexpr std::size_t kMaximumSiblings = 64;

// An unreadable role gives no value and so never equals the wanted role.
bool hasRole(const AXElementRef& element, const char* role) { return NativeSyncElement::string(element, AXAttribute::role) == std::optional<std::string>(role); }

// A frame of positive width and height, or none.
std::optional<Rect> positiveFrame(const AXElementRef& element) {
    // The comparisons are negated so that a NaN width or height is refused as well.
    auto frame = NativeSyncElement::frame(element);
    if (!frame || !(frame->size.width > 0) || !(frame->size.height > 0)) return std::nullopt;
    return frame;
}

// Whether the whole of `inner` lies within `outer` (both edges included).
bool encloses(const Rect& outer, const Rect& inner) {
    return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() && inner.minY() >= outer.minY() &&
           inner.maxY() <= outer.maxY();
}

// Looks for a known button directly to the left of the candidate, among the children of its first
// three ancestors. The label alone could belong to another Reset button; the neighbour ties it to
// this row. A parent that cannot be read ends the search with false.
bool confirmedByNeighbour(const AXElementRef& candidate, const Rect& frame) {
    AXElementRef ancestor = candidate;
    for (int level = 0; level < 3; ++level) {
        AXRead parent = copyAttribute(*ancestor, AXAttribute::parent);
        if (!parent.ok() || !parent.value.isElement()) return false;
        ancestor = parent.value.element();
        // Both lists are tried at each level, since either may be missing or unreadable; a failure
        // of one does not rule out the other.
        for (const char* list : {AXAttribute::children, AXAttribute::childrenInNavigationOrder}) {
            AXRead read = copyAttribute(*ancestor, list);
            if (!read.ok() || !read.value.elements()) continue;
            const auto& siblings = *read.value.elements();
            if (siblings.empty() || siblings.size() > kMaximumSiblings) continue;
            for (const auto& sibling : siblings) {
                // The candidate appears among its own parent's children and must not confirm
                // itself.
                if (!sibling || axEqual(sibling, candidate) || !hasRole(sibling, AXRole::button)) continue;
                auto other = positiveFrame(sibling);
                if (!other) continue;
                // The neighbour must end at or before the candidate's left edge, with 2 points of
                // overlap allowed: for a candidate starting at 200, one ending at 202 passes and
                // one ending at 203 does not. The next two tests require the same row and nearly
                // the same height, within 3 points.
                if (other->maxX() > frame.minX() + 2) continue;
                if (std::fabs(other->midY() - frame.midY()) > 3) continue;
                if (std::fabs(other->height() - frame.height()) > 3) continue;
                for (const auto& [key, english] : kNeighbours) {
                    if (PhotoResetInput::matches(sibling, key, english)) return true;
                }
            }
        }
    }
    return false;
}

}  // namespace

PhotoResetInput::PhotoResetInput() : directory(Platform::current().home.pluginExchange()) {}

// The stamp is the time of the press in all three notices, and the nonce stays the same too, so a
// commit or cancel can be matched to its prepare.
std::string PhotoResetInput::Click::payload(std::string_view kind) const {
    return "v1\n" + nonce + "\n" + generation + "\n" + owner + "\n" + LightroomPlugin::timeText(stamp) + "\n" + std::string(kind);
}

void PhotoResetInput::write(const Click& pending, std::string_view kind) const {
    // Written inside the tap callback: whole and atomic, without waiting for the disk.
    Files::writeAtomically(directory / kFileName, pending.payload(kind), 0644, Files::WriteDurability::unsynced);
}

std::optional<std::string> PhotoResetInput::owner(std::string_view state, double now) {
    const auto lines = Unicode::splitAtLineFeeds(state);
    // More than eight lines are required before index 8 is read below. The record must also say
    // that it is recording and idle.
    if (lines.size() <= 8 || lines[0] != "v1" || lines[7] != "v3" || lines[4] != "recording" || lines[5] != "idle") {
        return std::nullopt;
    }
    auto written = Unicode::parseDecimal(lines[1]);
    // Accepts ages from 0 to 4 s inclusive: at 1000, a record written at 996 passes, while 995.9
    // is too old and 1000.1 lies in the future.
    if (!written || !(now - *written >= 0 && now - *written <= kStateWindow)) return std::nullopt;
    if (lines[8].empty() || lines[8].find('\t') != std::string_view::npos) return std::nullopt;
    return std::string(lines[8]);
}

bool PhotoResetInput::matches(const AXElementRef& element, const std::string& key, const std::string& english) {
    const LightroomLabels labels = LightroomLabels::current();
    // Without a translation for the current language the answer is false; the English text is not
    // used as a substitute.
    std::optional<std::string> expected = labels.isEnglish() ? std::optional<std::string>(english) : labels.translation(key);
    if (!expected) return false;
    const std::string wanted = LightroomLabels::normalize(*expected);
    for (const char* attribute : {AXAttribute::title, AXAttribute::value, AXAttribute::description}) {
        if (!element) return false;
        AXRead read = copyAttribute(*element, attribute);
        // An attribute that is unreadable or not text only moves on to the next one; the label may
        // sit in any of the three.
        if (!read.ok() || !read.value.string()) continue;
        if (LightroomLabels::normalize(*read.value.string()) == wanted) return true;
    }
    return false;
}

std::optional<Rect> PhotoResetInput::resetFrame(Point point) {
    auto& platform = Platform::current();
    // 1 and 2.
    AXElementRef hit;
    if (SafeAXHitTest::copyElement(platform.accessibilityElements.createSystemWide(), static_cast<float>(point.x),
                                   static_cast<float>(point.y), hit) != kAXErrorSuccess ||
        !hit) {
        return std::nullopt;
    }
    // Testing the label first ends most clicks here, before the ancestor, window and neighbour
    // reads.
    if (!matches(hit, kPhotoResetKey, "Reset")) return std::nullopt;
    // 3. The button itself, or one of its first ancestors.
    AXElementRef candidate = hit;
    bool button = hasRole(candidate, AXRole::button);
    // Climbs at most three parents, because the hit may be a text or group inside the button. The
    // role of the third parent is not read in the loop; the role test after the process check
    // decides on it.
    for (int level = 0; level < 3 && !button; ++level) {
        candidate = NativeSyncElement::element(candidate, AXAttribute::parent);
        if (!candidate) return std::nullopt;
        if (level < 2) button = hasRole(candidate, AXRole::button);
    }
    // 4. Lightroom and its main window.
    auto running = LightroomClassic::runningApplications();
    if (running.empty()) return std::nullopt;
    const int pid = running.front()->processIdentifier();
    auto main = NativeSyncElement::element(platform.accessibilityElements.createApplication(pid), AXAttribute::mainWindow);
    if (!main || NativeSyncElement::string(main, AXAttribute::subrole) != std::optional<std::string>(AXSubrole::standardWindow)) {
        return std::nullopt;
    }
    // 5 and 6.
    if (NativeSyncElement::pid(candidate) != std::optional<int>(pid)) return std::nullopt;
    if (!hasRole(candidate, AXRole::button)) return std::nullopt;
    // An unreadable enabled state is refused just like a disabled button.
    if (NativeSyncElement::boolean(candidate, AXAttribute::enabled) != std::optional<bool>(true)) return std::nullopt;
    // 7. In the main window, or in the "right" window lying over it.
    auto window = NativeSyncElement::element(candidate, "AXWindow");
    if (!window) return std::nullopt;
    // A candidate in the main window needs no further window test. Any other window must carry the
    // expected identifier and lie within the main window's frame.
    if (!axEqual(window, main)) {
        if (NativeSyncElement::string(window, AXAttribute::identifier) != std::optional<std::string>("right")) return std::nullopt;
        auto windowFrame = positiveFrame(window);
        auto mainFrame = positiveFrame(main);
        if (!windowFrame || !mainFrame) return std::nullopt;
        // Allows 2 points on each side: a main window from 0 to 1000 accepts a panel from -2 to
        // 1002.
        const Rect grown(mainFrame->minX() - 2, mainFrame->minY() - 2, mainFrame->width() + 4, mainFrame->height() + 4);
        if (!encloses(grown, *windowFrame)) return std::nullopt;
    }
    // 8.
    if (!matches(candidate, kPhotoResetKey, "Reset")) return std::nullopt;
    auto frame = NativeSyncElement::frame(candidate);
    // The candidate may be an ancestor of the element that was hit, so its own frame must still
    // contain the point.
    if (!frame || !frame->contains(point)) return std::nullopt;
    // 9.
    if (!confirmedByNeighbour(candidate, *frame)) return std::nullopt;
    return frame;
}

// Order matters: an expired click is dropped before the release is handled, and a pending one is
// cancelled before a new press can replace it.
void PhotoResetInput::observe(std::uint32_t type, const SessionEvent& event) {
    auto& platform = Platform::current();
    // 1.
    const double now = platform.clock.now();
    const bool noModifier = (event.flags() & SessionEventFlags::modifierKeys) == 0;
    const bool front = LightroomClassic::frontmost() != nullptr;
    // 2.
    if (click && wallClockWaitOver(now, click->stamp, kExpiry, true)) click.reset();
    // 3.
    if (type == SessionEventType::leftMouseUp) {
        // A release without a stored click belongs to a press that was not accepted or has
        // expired, so nothing is written.
        if (!click) return;
        // Both records are read afresh, because the photo or generation may have changed since the
        // press. A missing state becomes empty text, which yields no owner and therefore a cancel.
        const std::string state = LightroomPlugin::readRecord(directory / LightroomPlugin::kStateFile).value_or(std::string());
        const auto generation = LightroomPlugin::readRecord(directory / LightroomPlugin::kGenerationFile);
        const Point at = event.location();
        const bool commit = noModifier && front && click->frame.contains(at) &&
                            owner(state, now) == std::optional<std::string>(click->owner) &&
                            generation == std::optional<std::string>(click->generation);
        // The click stays stored after the release, so a key, scroll or new press before it
        // expires still writes a "cancel" with the same nonce.
        write(*click, commit ? "commit" : "cancel");
        return;
    }
    // 4.
    if (type != SessionEventType::leftMouseDown && type != SessionEventType::rightMouseDown &&
        type != SessionEventType::keyDown && type != SessionEventType::scrollWheel) {
        return;
    }
    if (click) {
        write(*click, "cancel");
        click.reset();
    }
    // Right clicks, keys and scrolling have done their work once the pending click is cancelled;
    // only a plain left press with Lightroom in front can begin a new one.
    if (type != SessionEventType::leftMouseDown || !noModifier || !front) return;
    auto frame = resetFrame(event.location());
    if (!frame) return;
    auto state = LightroomPlugin::readRecord(directory / LightroomPlugin::kStateFile);
    if (!state) return;
    auto photo = owner(*state, now);
    if (!photo) return;
    auto generation = LightroomPlugin::readRecord(directory / LightroomPlugin::kGenerationFile);
    // The generation becomes a line of the notice and is later compared as text, so a malformed
    // one stops the click here.
    if (!generation || !LightroomPlugin::isGenerationText(*generation)) return;
    // The stamp is the time taken on entry, so the time spent on the reads above counts toward the
    // expiry.
    click = Click{Uuid::random().string(), *generation, *photo, now, *frame};
    write(*click, "prepare");
}

}  // namespace kestrune
