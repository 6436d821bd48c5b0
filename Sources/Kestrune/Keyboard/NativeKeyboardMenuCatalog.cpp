/*
 * Reads Lightroom's menus in the background, keeps them as a saved list of known commands and as
 * an index of the menus last read, and presses menu items on request. A module change, an
 * application activation or a due retry leads to refresh, which scans on one queue and hands the
 * result to completeScan on the main loop. There the active menus are replaced and the scan is
 * merged into the saved list. The index is consulted only while gateOpen finds the current module
 * equal to the one noted when the scan began.
 */
#include "Kestrune/Keyboard/NativeKeyboardMenuCatalog.hpp"

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Observation/KeyboardHostContext.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"
#include "Platform/Sleep.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/Uptime.hpp"
#include "Platform/UserDefaults.hpp"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace kestrune {
namespace {

// The age limit for the host context; gateOpen and execute both read the module through it, so
// they agree on when a module counts as known.
constexpr double kModuleMaximumAge = 1.0;

// Appends `value` as a JSON string; false for text that is not UTF-8 (which JSON cannot hold).
bool appendJSONString(std::string& text, const std::string& value) {
    // Checked before anything is appended, so a refusal leaves the text as it was.
    if (!Unicode::isValidUtf8(value)) return false;
    text += '"';
    for (char c : value) {
        switch (c) {
        case '"': text += "\\\""; break;
        case '\\': text += "\\\\"; break;
        case '\n': text += "\\n"; break;
        case '\r': text += "\\r"; break;
        case '\t': text += "\\t"; break;
        case '\b': text += "\\b"; break;
        case '\f': text += "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                text += escaped;
            } else {
                text += c;
            }
        }
    }
    text += '"';
    return true;
}

std::optional<std::string> currentModule() {
    auto context = KeyboardHostContext::read(kModuleMaximumAge);
    if (!context) return std::nullopt;
    return context->module;
}

}  // namespace

NativeKeyboardMenuCatalog& NativeKeyboardMenuCatalog::shared() {
    static SharedInstance<NativeKeyboardMenuCatalog> instance;
    return instance.get([] {
        // install runs after make_shared because weak_from_this yields an empty pointer while the
        // constructor is still running.
        auto catalog = std::make_shared<NativeKeyboardMenuCatalog>();
        catalog->install();
        return catalog;
    });
}

NativeKeyboardMenuCatalog::NativeKeyboardMenuCatalog() {
    auto& platform = Platform::current();
    UserDefaults& defaults = UserDefaults::standard();
    entries.set(NativeKeyboardMenuEntry::saved(defaults));
    executionQueue_ = platform.queues.makeSerial(kExecutionQueueLabel);
    queue_ = platform.queues.makeSerial(kMenuQueueLabel);

    // Entries that are no longer Lightroom paths leave the stored list; data that does not decode
    // stays untouched until a complete scan replaces it.
    if (auto data = defaults.data(NativeKeyboardMenuEntry::kSavedKey)) {
        try {
            auto stored = nlohmann::json::parse(data->begin(), data->end()).get<std::vector<NativeKeyboardMenuEntry>>();
            // Loading has already dropped paths that are not Lightroom's, so a difference in size
            // is the sign that something was removed: 120 stored and 118 kept means a rewrite,
            // equal sizes mean no write.
            if (stored.size() != entries->size()) store(entries, defaults);
        } catch (const nlohmann::json::exception&) {
        }
    }
    indexCommands();
}

// The observer holds a weak pointer, so the subscription does not keep the catalog alive.
// Activation asks for a scan even when the module is unchanged, since menu titles and enabled
// states may differ by then.
void NativeKeyboardMenuCatalog::install() {
    std::weak_ptr<NativeKeyboardMenuCatalog> weak = weak_from_this();
    activationObserver_ = Platform::current().workspaceNotifications.addObserver(
        kWorkspaceDidActivateApplication, nullptr, DeliveryQueue::main, [weak](const Notification&) {
            auto self = weak.lock();
            if (!self) return;
            if (LightroomClassic::isLightroom(FrontmostTracker::shared().application())) self->refresh(false);
        });
}

// Replaces the list and its command forms together; setting entries alone would leave commands_
// and commandsByID_ describing the old list.
void NativeKeyboardMenuCatalog::setEntries(std::vector<NativeKeyboardMenuEntry> value) {
    entries.set(std::move(value));
    indexCommands();
}

void NativeKeyboardMenuCatalog::indexCommands() {
    commands_.clear();
    commandsByID_.clear();
    commands_.reserve(entries->size());
    for (const auto& entry : entries.get()) {
        KeyboardCommand command = entry.command();
        // The map takes its copy before the command is moved into the vector; emplace does nothing
        // when the id is already there.
        commandsByID_.emplace(command.id, command);
        commands_.push_back(std::move(command));
    }
}

void NativeKeyboardMenuCatalog::observeModule(std::optional<int> hostPID, std::optional<std::string> module) {
    // The active menus belong to one process, so another process, or none, clears them along with
    // the retry and the pending refresh. The saved entries stay. A scan still running for the old
    // process is turned away by completeScan when another process is observed.
    if (hostPID != observedPID_) {
        observedPID_ = hostPID;
        observedModule_.reset();
        activeModule_.reset();
        retryAfter_.reset();
        activeEntries_.clear();
        activeIndex_ = NativeKeyboardMenuMatching::Index();
        refreshPending_ = false;
        if (!hostPID || !module) return;
    }
    if (!hostPID || !module) return;
    // The noted module is left as it is, so going from "develop" to "unknown" and back to
    // "develop" starts no new scan.
    if (*module == "unknown") return;
    if (module == observedModule_) {
        // This observation is what drives the retry; there is no timer. A scan that failed at 10.0
        // is repeated by the first observation at 10.5 or later.
        if (retryAfter_ && *retryAfter_ <= uptime()) refresh(true);
        return;
    }
    observedModule_ = module;
    refresh(false);
}

void NativeKeyboardMenuCatalog::refresh(bool isRetry) {
    if (scanning) {
        // The running scan may have read menus that have changed since, so completeScan must know
        // to start over.
        refreshPending_ = true;
        return;
    }
    auto running = LightroomClassic::runningApplications();
    if (running.empty()) {
        message = std::string(kOpenLightroomMessage);
        return;
    }
    RunningApplicationPtr application = running.front();
    const int pid = application->processIdentifier();
    // A starting scan uses up the due retry; without this, later observations would keep asking
    // for another.
    retryAfter_.reset();
    scanning = true;
    ++scansStarted_;
    // The module is noted as the scan starts, not as it ends, and only if it was observed for this
    // very process. Otherwise it stays empty, and the menus then count as current only while no
    // module can be read.
    std::optional<std::string> noted = observedPID_ == pid ? observedModule_ : std::nullopt;
    std::weak_ptr<NativeKeyboardMenuCatalog> weak = weak_from_this();
    // The scan runs off the main thread and touches no member; its result is moved to the main
    // loop, where members may be changed. The weak pointer lets a catalog that is gone simply drop
    // the result.
    queue_->async([weak, pid, application, isRetry, noted] {
        NativeKeyboardMenuReader::Scan scan = NativeKeyboardMenuReader::scan(pid);
        Platform::current().mainLoop.async([weak, scan = std::move(scan), pid, application, isRetry, noted]() mutable {
            if (auto self = weak.lock()) self->completeScan(std::move(scan), pid, application, isRetry, noted);
        });
    });
}

void NativeKeyboardMenuCatalog::completeScan(NativeKeyboardMenuReader::Scan scan, int pid,
                                             const RunningApplicationPtr& application, bool isRetry,
                                             std::optional<std::string> notedModule) {
    // Cleared before anything else, because refresh would otherwise take the scan as still running
    // and mark itself pending again.
    scanning = false;
    // Even a complete result is thrown away here, since something changed while it was being read.
    // The new scan counts as a first attempt and may have a retry of its own.
    if (refreshPending_) {
        refreshPending_ = false;
        refresh(false);
        return;
    }
    // With an observed process the scan must be of that process; without one it is enough that the
    // scanned application still runs.
    if (observedPID_ ? *observedPID_ != pid : application->isTerminated()) return;
    if (!scan.complete) {
        // A failed retry schedules no further one, so a failure leads to at most one automatic
        // repeat. The active menus and saved entries keep their last complete state.
        if (!isRetry) retryAfter_ = uptime() + kRetryDelay;
        message = std::string(kIncompleteMessage);
        return;
    }
    activeEntries_ = scan.entries;
    activeIndex_ = NativeKeyboardMenuMatching::Index(activeEntries_);
    activeModule_ = std::move(notedModule);
    setEntries(merged(entries, scan.entries));
    store(entries, UserDefaults::standard());
    message = std::string();
}

std::vector<NativeKeyboardMenuEntry> NativeKeyboardMenuCatalog::merged(const std::vector<NativeKeyboardMenuEntry>& current,
                                                                       const std::vector<NativeKeyboardMenuEntry>& scanned) {
    // The map holds the place of each id in the result. Of a repeated id in the current list the
    // first entry is kept, while in the scan the last one wins. Current A, B and scanned B with a
    // new shortcut, C give A, the new B, C before sorting.
    std::vector<NativeKeyboardMenuEntry> result;
    std::unordered_map<std::string, std::size_t> position;
    result.reserve(current.size() + scanned.size());
    for (const auto& entry : current) {
        if (position.emplace(entry.id(), result.size()).second) result.push_back(entry);
    }
    for (const auto& entry : scanned) {
        auto [found, added] = position.emplace(entry.id(), result.size());
        if (added) {
            result.push_back(entry);
        } else {
            result[found->second] = entry;
        }
    }
    NativeKeyboardMenuReader::sortByPath(result);
    return result;
}

bool NativeKeyboardMenuCatalog::store(const std::vector<NativeKeyboardMenuEntry>& entries, UserDefaults& defaults) {
    // The stored form written straight to text: the same JSON as the entries' own encoding, without
    // building a document of thousands of objects first.
    std::string text = "[";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        if (i > 0) text += ',';
        // Keys are written in alphabetical order, enabled, path, shortcut, because the JSON
        // library's default object type sorts them that way.
        text += R"({"enabled":)";
        text += entry.enabled ? "true" : "false";
        text += R"(,"path":[)";
        for (std::size_t part = 0; part < entry.path.size(); ++part) {
            if (part > 0) text += ',';
            // Leaving before the text is handed to the defaults keeps the previously saved list
            // intact when a title cannot be encoded.
            if (!appendJSONString(text, entry.path[part])) return false;
        }
        text += ']';
        if (entry.shortcut) {
            text += R"(,"shortcut":{"keyCode":)" + std::to_string(entry.shortcut->keyCode) + R"(,"keyName":)";
            if (!appendJSONString(text, entry.shortcut->keyName)) return false;
            text += R"(,"modifiers":)" + std::to_string(entry.shortcut->modifiers) + "}";
        }
        text += '}';
    }
    text += ']';
    defaults.set(NativeKeyboardMenuEntry::kSavedKey, PlistValue(PlistValue::Data(text.begin(), text.end())));
    return true;
}

// Two known modules must be equal, and two unknown ones also pass; one known and one unknown do
// not. Menus read in "develop" are thus closed while "library" is current, and also while no
// module can be read.
bool NativeKeyboardMenuCatalog::gateOpen() const {
    auto module = currentModule();
    if (module && activeModule_) return *module == *activeModule_;
    return !module && !activeModule_;
}

NativeKeyboardMenuMatching::Index NativeKeyboardMenuCatalog::presentationIndex() const {
    return gateOpen() ? activeIndex_ : NativeKeyboardMenuMatching::Index();
}

std::vector<NativeKeyboardMenuEntry> NativeKeyboardMenuCatalog::menuForCommand(const KeyboardCommand& command) const {
    // An empty index settles the answer without reading the host context.
    if (activeIndex_.empty() || !gateOpen()) return {};
    return activeIndex_.matches(command);
}

bool NativeKeyboardMenuCatalog::hasConflictingShortcut(const KeyboardCommand& command) const {
    if (activeIndex_.empty() || !gateOpen()) return false;
    return activeIndex_.conflicts(command);
}

void NativeKeyboardMenuCatalog::execute(const std::vector<std::string>& path, int pid, bool retryBeforePress,
                                        bool allowMissingModule, std::function<void(const std::string&)> report) {
    if (!NativeKeyboardMenuEntry::isLightroomPath(path)) {
        if (report) report("unavailable");
        return;
    }
    // Time and module are taken when the request is made, not when the queue reaches it, so
    // waiting behind other presses counts against the request.
    const double requested = uptime();
    const std::optional<std::string> expected = currentModule();
    executionQueue_->async([path, pid, retryBeforePress, allowMissingModule, report = std::move(report), requested,
                            expected] {
        auto contextHolds = [&] {
            // A request made at 20.0 whose turn comes at 20.6 is over the limit of 0.5 and ends as
            // "context" without a press.
            if (uptime() - requested > kRequestMaximumAge) return false;
            // With no module known at the start there is nothing to compare, so age is the sole
            // test.
            if (!expected) return true;
            auto current = currentModule();
            if (current) return *current == *expected;
            // A module that was known and can no longer be read is neither a match nor a change;
            // the caller decides whether the press may go on.
            return allowMissingModule;
        };
        std::string outcome = "context";
        if (contextHolds()) {
            NativeKeyboardMenuReader::PressResult pressed = NativeKeyboardMenuReader::perform(path, pid);
            if (pressed.retryable && retryBeforePress) {
                sleepCurrentThread(kPressRetryDelay);
                // Tested again because time has passed and the module may have changed during the
                // pause. There is one repeat at most, whatever its result says about being
                // retryable.
                pressed = contextHolds() ? NativeKeyboardMenuReader::perform(path, pid)
                                         : NativeKeyboardMenuReader::PressResult{"context", false};
            }
            outcome = pressed.outcome;
        }
        Platform::current().mainLoop.async([report, outcome] {
            if (report) report(outcome);
        });
    });
}

}  // namespace kestrune
