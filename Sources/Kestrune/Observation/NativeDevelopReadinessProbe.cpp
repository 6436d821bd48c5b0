/*
 * Samples Lightroom's Develop controls through the accessibility interface and writes what it read
 * as lines of JSON. A repeating main-loop timer checks the deadline and the frontmost application,
 * then hands pointer, Command key and labels to a worker with its own serial queue. The worker
 * finds controls around the pointer, keeps them by name between samples, rereads their state and
 * appends a record. The tick takes a one-place semaphore before submitting and the worker gives it
 * back, so samples do not pile up. The worker's other changing state is used on its queue alone
 * and has no lock.
 */
#include "Kestrune/Observation/NativeDevelopReadinessProbe.hpp"

#include "CorrectionFeature/SafeAXHitTest.hpp"
#include "Kestrune/Observation/AXBudget.hpp"
#include "Kestrune/Observation/FrontmostApplicationSource.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Platform/Digest.hpp"
#include "Platform/OneSlotSemaphore.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Uuid.hpp"
#include "Platform/Unicode.hpp"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune {
namespace {

constexpr const char* kHoverParent = "hover-parent";
constexpr const char* kAutoSyncSwitch = "native-autosync-switch";
constexpr const char* kResetButton = "native-reset-button";
// Compared with the size of the whole target map, the hover parent included. At ten entries
// `admit` neither adds a control nor refreshes a known one.
constexpr std::size_t kAdmitLimit = 10;
// A longer child list is not searched for neighbours, which would compare sibling after sibling;
// the climb to the next parent goes on regardless.
constexpr std::size_t kMaximumNavigationList = 1000;

std::optional<std::string> identifierBase(const std::string& identifier) {
    if (identifier == "Exposure2012") return "exposure";
    if (identifier == "Contrast2012") return "contrast";
    if (identifier == "Temperature") return "temperature";
    if (identifier == "Tint") return "tint";
    return std::nullopt;
}

// Expects the English name, so a translated caption must pass through the labels first. The
// temperature caption gives "temp" where the identifier gives "temperature", so one slider can be
// recorded under either name.
std::optional<std::string> captionHint(const std::string& englishName) {
    if (englishName == "Exposure") return "exposure";
    if (englishName == "Contrast") return "contrast";
    if (englishName == "Temp") return "temp";
    if (englishName == "Tint") return "tint";
    return std::nullopt;
}

// A decimal integer written back in decimal, or "unknown".
std::string integerText(std::string_view text) {
    std::string_view body = text;
    // `from_chars` takes a minus sign but no plus, so one leading plus is removed here: "+12"
    // gives "12".
    if (!body.empty() && body.front() == '+') body.remove_prefix(1);
    if (body.empty() || body.front() == '+') return "unknown";
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
    // The whole text must be a number that fits 64 bits: "12a" stops early and gives "unknown",
    // while "007" passes and comes out as "7".
    if (error != std::errc() || end != body.data() + body.size()) return "unknown";
    return std::to_string(value);
}

// The shortest decimal text that reads back as the same value.
std::string shortestText(double value) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// Creates the missing folders of `path` owner-only; answers an open descriptor of the last one,
// which must be a real folder (a symbolic link is not followed).
int openRecordingFolder(const std::filesystem::path& path) {
    std::filesystem::path partial;
    for (const auto& component : path) {
        partial /= component;
        // A component that already exists is accepted and keeps its permissions; mode 0700 applies
        // just to folders made here.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    }
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

// Queued blocks share ownership of the worker, so it and its open file outlive the probe until the
// last submitted sample has ended.
class NativeDevelopReadinessProbe::Worker : public std::enable_shared_from_this<Worker> {
public:
    struct Request {
        int pid = 0;
        std::optional<Point> pointer;
        bool commandHeld = false;
        LightroomLabels labels;
        // Wall-clock time, to be compared with `clock.now()`; the sampling intervals and budgets
        // run on uptime instead.
        double until = 0;
    };

    Worker()
        : queue_(Platform::current().queues.makeSerial(kQueueLabel)),
          salt_(Uuid::random().string()),
          mail_(LightroomPlugin::exchangeFolder()),
          folder_(Platform::current().home.logs() / kFolderName) {}

    ~Worker() {
        if (file_ >= 0) ::close(file_);
    }

    OneSlotSemaphore& slot() { return slot_; }

    // The caller must have acquired `slot()` first; the block releases it whether or not a sample
    // was taken.
    void submit(Request request) {
        auto self = shared_from_this();
        queue_->async([self, request = std::move(request)] {
            // The deadline is checked again because the block may have waited in the queue.
            // `sequence_` counts finished samples, so 2499 still admits one more, the 2500th; that
            // equals 300 s at one sample per 0.12 s.
            if (request.until > Platform::current().clock.now() && self->sequence_ <= kMaximumRecords - 1) {
                self->sample(request);
            }
            self->slot_.release();
        });
    }

private:
    void sample(const Request& request) {
        Platform& platform = Platform::current();
        const double start = platform.clock.uptime();
        // Elements belong to one process. After a Lightroom restart the old ones are dropped and
        // discovery is due at once.
        if (request.pid != pid_) {
            pid_ = request.pid;
            targets_.clear();
            nextDiscovery_ = 0;
        }
        // All accessibility reads of this sample share a deadline 0.09 s after its start, which is
        // below the 0.12 s tick.
        AXBudget budget(start + kSampleBudget, kMessagingTimeout);
        // The plug-in's files are read before and after the controls, so that a record shows
        // whether the plug-in run changed while the controls were being read.
        nlohmann::json before = context();
        if (start >= nextDiscovery_) {
            // Set before discovery runs, so an attempt that finds nothing also waits 0.5 s;
            // samples in between reread the known targets.
            nextDiscovery_ = start + kDiscoveryInterval;
            discover(request, budget);
        }

        nlohmann::json controls = nlohmann::json::array();
        for (auto it = targets_.begin(); it != targets_.end();) {
            const auto& [name, element] = *it;
            AXRead enabled = budget.attribute(element, AXAttribute::enabled);
            nlohmann::json control;
            control["control"] = name;
            control["status"] = enabled.error;
            // A failed read or a value that is not a boolean becomes "unknown", so it cannot be
            // taken for a disabled control.
            if (enabled.ok() && enabled.value.boolean()) {
                control["enabled"] = *enabled.value.boolean() ? "enabled" : "disabled";
            } else {
                control["enabled"] = "unknown";
            }
            if (name == kAutoSyncSwitch && !budget.expired()) {
                AXRead value = budget.attribute(element, AXAttribute::value);
                // The switch's value counts only when its whole part is 0 or 1: 1.0 records true,
                // 2 leaves "on" out. The finite check keeps NaN and infinity from getting that
                // far.
                if (auto number = value.ok() ? value.value.number() : std::nullopt; number && std::isfinite(*number)) {
                    double whole = std::trunc(*number);
                    if (whole == 0 || whole == 1) control["on"] = whole == 1;
                }
            }
            controls.push_back(std::move(control));
            // Only an element reported as invalid is forgotten; after a timeout or another error
            // it stays for the next sample. `name` refers into the map entry, so erasing has to
            // come last.
            it = enabled.error == kAXErrorInvalidUIElement ? targets_.erase(it) : std::next(it);
        }
        nlohmann::json after = context();

        sequence_ += 1;
        nlohmann::json record;
        record["commandHeld"] = request.commandHeld;
        record["contextAfter"] = after;
        record["contextBefore"] = before;
        record["controls"] = std::move(controls);
        record["deadline"] = request.until;
        record["elapsedMS"] = (platform.clock.uptime() - start) * 1000.0;
        // Both owners must be present before they are compared: `[]` on a missing key would insert
        // null, and two nulls are equal. The generation is always set by `context`.
        record["sameOwner"] = before.contains("owner") && after.contains("owner") && before["owner"] == after["owner"] &&
                              before["generation"] == after["generation"];
        record["sequence"] = sequence_;
        record["time"] = platform.clock.now();
        record["v"] = 1;
        write(record);
    }

    // The salt is random for each worker, so equal values can be matched within one recording but
    // not across recordings. Twelve hex digits keep 48 bits of the hash.
    std::string digest(std::string_view value) const {
        return Digest::sha256Hex(salt_ + std::string(value)).substr(0, 12);
    }

    // Fields from a file that is missing or has another layout are left out; only "generation" is
    // present in every case, as "unknown" when there is none.
    nlohmann::json context() const {
        nlohmann::json object = nlohmann::json::object();
        std::string state = LightroomPlugin::readRecord(mail_ / LightroomPlugin::kStateFile).value_or("");
        std::string visual = LightroomPlugin::readRecord(mail_ / LightroomPlugin::kVisualSelectionFile).value_or("");
        std::string generation = LightroomPlugin::readGeneration(mail_).value_or("");
        object["generation"] = generation.empty() ? std::string("unknown") : digest(generation);

        auto stateLines = Unicode::splitAtLineFeeds(state);
        // The exact line count and version are checked first, which makes the fixed indexes below
        // valid.
        if (stateLines.size() == 13 && stateLines[0] == "v1") {
            if (auto time = Unicode::parseDecimal(stateLines[1])) {
                double age = Platform::current().clock.now() - *time;
                object["owner"] = digest(stateLines[8]);
                object["selected"] = integerText(stateLines[2]);
                object["stateStamp"] = shortestText(*time);
                // Fresh means written within the last 4 s: a stamp of 100 is fresh at 103.5 and
                // not at 105. A stamp ahead of the clock gives a negative age and is not fresh.
                object["bridgeFresh"] = age >= 0 && age <= 4.0 ? "true" : "false";
            }
        }
        auto visualLines = Unicode::splitAtLineFeeds(visual);
        if (visualLines.size() == 5 && visualLines[0] == "visual-selection-v1") {
            object["visualOwner"] = digest(visualLines[4]);
            object["visualGeneration"] = digest(visualLines[1]);
            object["visualSelected"] = integerText(visualLines[3]);
        }
        return object;
    }

    // Starts at the element under the pointer and climbs up to four levels, offering `admit` the
    // element and its near siblings at each. Targets are added to those already known, so controls
    // found earlier stay in the records after the pointer has moved on.
    void discover(const Request& request, const AXBudget& budget) {
        if (!request.pointer) return;
        AXElementRef systemWide = Platform::current().accessibilityElements.createSystemWide();
        AXElementRef hit;
        AXError error = SafeAXHitTest::copyElement(systemWide, static_cast<float>(request.pointer->x),
                                                   static_cast<float>(request.pointer->y), hit);
        if (error != kAXErrorSuccess || !hit) return;
        int owner = 0;
        // The pointer may be over another application's window even while Lightroom is frontmost.
        if (hit->pid(owner) != kAXErrorSuccess || owner != pid_) return;

        AXElementRef element = hit;
        for (int level = 0; level < 4; ++level) {
            if (budget.expired()) return;
            admit(element, std::nullopt, request.labels, budget);
            AXRead parent = budget.attribute(element, AXAttribute::parent);
            if (!parent.ok() || !parent.value.isElement()) return;
            AXElementRef container = parent.value.element();
            AXRead navigation = budget.attribute(container, AXAttribute::childrenInNavigationOrder);
            if (navigation.ok() && navigation.value.elements() &&
                navigation.value.elements()->size() <= kMaximumNavigationList) {
                const auto& siblings = *navigation.value.elements();
                std::optional<std::size_t> position;
                for (std::size_t i = 0; i < siblings.size(); ++i) {
                    if (axEqual(siblings[i], element)) {
                        position = i;
                        break;
                    }
                }
                if (position) {
                    // Takes up to three siblings on each side. At position 1 of 6 the range is 0
                    // to 4: the lower bound is tested before subtracting because the type is
                    // unsigned, and a found position means the list is not empty.
                    std::size_t first = *position >= 3 ? *position - 3 : 0;
                    std::size_t last = std::min(*position + 3, siblings.size() - 1);
                    // A caption names the controls that follow it. In the order Exposure, slider,
                    // field, Contrast, slider, the first slider and field get "exposure" and the
                    // last slider "contrast".
                    std::optional<std::string> hint;
                    for (std::size_t i = first; i <= last; ++i) {
                        const auto& sibling = siblings[i];
                        std::string text;
                        // The title is read only when the value holds no text, as with a slider
                        // whose value is a number; this saves a read from the budget.
                        if (AXRead value = budget.attribute(sibling, AXAttribute::value); value.ok() && value.value.string()) {
                            text = *value.value.string();
                        } else if (AXRead title = budget.attribute(sibling, AXAttribute::title);
                                   title.ok() && title.value.string()) {
                            text = *title.value.string();
                        }
                        if (auto name = request.labels.canonical(text)) {
                            if (auto caption = captionHint(*name)) hint = caption;
                        }
                        // The starting element lies in this range too, so a control that had no
                        // usable identifier above gets a second chance with the caption's hint.
                        admit(sibling, hint, request.labels, budget);
                    }
                }
            }
            // Stored without going through `admit`, so neither its role nor the target limit
            // matters.
            if (level == 0) targets_[kHoverParent] = container;
            element = container;
        }
    }

    // A label without a translation matches nothing, not even empty text.
    static bool matchesLabel(const std::string& text, const std::optional<std::string>& label) {
        return label && LightroomLabels::normalize(text) == LightroomLabels::normalize(*label);
    }

    // Stores the element under a name made from what it is, for example "exposure-slider"; a later
    // element of the same name replaces the earlier one. Elements that cannot be named are passed
    // over.
    void admit(const AXElementRef& element, const std::optional<std::string>& hint, const LightroomLabels& labels,
               const AXBudget& budget) {
        if (targets_.size() >= kAdmitLimit || budget.expired()) return;
        AXRead role = budget.attribute(element, AXAttribute::role);
        if (!role.ok() || !role.value.string()) return;
        const std::string& kind = *role.value.string();
        if (kind == AXRole::slider || kind == AXRole::textField) {
            std::optional<std::string> base;
            if (AXRead identifier = budget.attribute(element, AXAttribute::identifier);
                identifier.ok() && identifier.value.string()) {
                base = identifierBase(*identifier.value.string());
            }
            // The identifier wins over the caption, which is only inferred from the order of
            // siblings.
            if (!base) base = hint;
            if (!base) return;
            targets_[*base + (kind == AXRole::slider ? "-slider" : "-field")] = element;
            return;
        }
        if (kind != AXRole::checkBox && kind != AXRole::button) return;
        // English labels are compared with the literal text; other languages look the text up by
        // its key and may have none.
        auto label = [&](const char* english, const char* key) -> std::optional<std::string> {
            if (labels.isEnglish()) return std::string(english);
            return labels.translation(key);
        };
        AXRead help = budget.attribute(element, AXAttribute::help);
        // The switch is known by its tooltip, and either wording, enable or disable, identifies
        // it.
        if (help.ok() && help.value.string() &&
            (matchesLabel(*help.value.string(), label("Enable auto-sync changes to all selected images",
                                                      "AgDevelop/AutoSyncSwitch/Enable/Tooltip")) ||
             matchesLabel(*help.value.string(), label("Disable auto-sync changes to all selected images",
                                                      "AgDevelop/AutoSyncSwitch/Disable/Tooltip")))) {
            targets_[kAutoSyncSwitch] = element;
            return;
        }
        if (kind != AXRole::button) return;
        auto reset = label("Reset", "AgDevelop/Panel/ResetButton");
        // The Reset text is accepted as title or as value, whichever carries it.
        for (const char* attribute : {AXAttribute::title, AXAttribute::value}) {
            AXRead title = budget.attribute(element, attribute);
            if (title.ok() && title.value.string() && matchesLabel(*title.value.string(), reset)) {
                targets_[kResetButton] = element;
                return;
            }
        }
    }

    void write(const nlohmann::json& record) {
        std::string line;
        try {
            // `dump` throws on text that is not valid UTF-8. The record is then dropped, though
            // its sequence number is used up, which leaves a gap.
            line = record.dump();
        } catch (const nlohmann::json::exception&) {
            return;
        }
        line.push_back('\n');
        // The file is made with the first record, so a run without samples leaves none. Each
        // failure below leaves `file_` negative, and the next record tries again.
        if (file_ < 0) {
            int folder = openRecordingFolder(folder_);
            if (folder < 0) return;
            std::string name = Uuid::random().string() + ".jsonl";
            file_ = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
            ::close(folder);
            if (file_ < 0) return;
            // The mode given to `openat` is reduced by the process's umask; this sets exactly
            // 0600.
            if (::fchmod(file_, 0600) != 0) {
                ::close(file_);
                file_ = -1;
                return;
            }
        }
        const char* cursor = line.data();
        std::size_t left = line.size();
        // One call may write only part of the line, so the loop goes on from where it stopped. An
        // interrupted call is repeated; any other failure gives up the rest of this line.
        while (left > 0) {
            ssize_t written = ::write(file_, cursor, left);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) break;
            cursor += written;
            left -= static_cast<std::size_t>(written);
        }
    }

    std::shared_ptr<DispatchQueue> queue_;
    OneSlotSemaphore slot_;
    int pid_ = 0;
    // Keyed by control name and iterated in key order, so controls appear in the records
    // alphabetically.
    std::map<std::string, AXElementRef> targets_;
    double nextDiscovery_ = 0;
    int file_ = -1;
    int sequence_ = 0;
    std::string salt_;
    std::filesystem::path mail_;
    std::filesystem::path folder_;
};

NativeDevelopReadinessProbe::NativeDevelopReadinessProbe() : worker_(std::make_shared<Worker>()) {}

// The timer holds the probe weakly and is not cancelled here: the probe of the process lives
// as long as the process, and a probe's timer does nothing once the probe is gone.
NativeDevelopReadinessProbe::~NativeDevelopReadinessProbe() = default;

// The constructor is private, which rules out `make_shared`. Ownership by a shared pointer is
// required, because the timer takes its weak reference from it.
std::shared_ptr<NativeDevelopReadinessProbe> NativeDevelopReadinessProbe::create() {
    return std::shared_ptr<NativeDevelopReadinessProbe>(new NativeDevelopReadinessProbe());
}

// A changed platform installation gets a new probe, and the previous one is released. A reference
// kept across such a change may dangle.
NativeDevelopReadinessProbe& NativeDevelopReadinessProbe::shared() {
    static std::shared_ptr<NativeDevelopReadinessProbe> probe;
    static std::uint64_t installation = 0;
    if (!probe || installation != Platform::installation()) {
        probe = create();
        installation = Platform::installation();
    }
    return *probe;
}

// At 1000 an end of 1300 is accepted and 1301 is not. If the clock then falls back to 900, 1300
// lies 400 s ahead and the recording ends.
bool NativeDevelopReadinessProbe::recordsUntil(double until, double now) {
    return now < until && until <= now + kLongestRecording;
}

// Deadline and labels are read once here and travel with the timer; changing the request
// afterwards does not alter a running recording.
void NativeDevelopReadinessProbe::startIfRequested() {
    if (timer_) return;
    Platform& platform = Platform::current();
    double until = platform.defaults.standard().real(kRequestKey);
    if (!std::isfinite(until)) return;
    if (!recordsUntil(until, platform.clock.now())) return;
    LightroomLabels labels = LightroomLabels::current();
    // The probe owns the timer, so a strong reference in its block would keep both alive in a
    // cycle.
    std::weak_ptr<NativeDevelopReadinessProbe> weakSelf = weak_from_this();
    timer_ = platform.mainLoop.scheduleTimer(kTickInterval, true, RunLoopMode::common, [weakSelf, until, labels] {
        if (auto probe = weakSelf.lock()) probe->tick(until, labels);
    });
}

void NativeDevelopReadinessProbe::tick(double until, const LightroomLabels& labels) {
    Platform& platform = Platform::current();
    if (!recordsUntil(until, platform.clock.now())) {
        if (timer_) timer_->cancel();
        // Clearing the handle makes `isRecording` false and lets a later request start again.
        timer_.reset();
        return;
    }
    auto front = FrontmostApplicationSource::application();
    // The timer keeps running while another application is in front, so recording resumes when
    // Lightroom returns.
    if (!LightroomClassic::isLightroom(front)) return;
    Worker::Request request{front->processIdentifier(), platform.windowServer.pointerLocation(),
                            ((platform.windowServer.modifierFlags() & 0x1FFFFF) & ModifierFlags::command) != 0, labels,
                            until};
    // Taken last, so no earlier return can leave the slot occupied. When a sample is still
    // running, this tick is skipped rather than queued.
    if (!worker_->slot().tryAcquire()) return;
    worker_->submit(std::move(request));
}

}  // namespace kestrune
