/*
 * Samples the enabled state of the Develop panel's Reset button on a serial queue and hands each
 * result back on the main loop. A request passes the rate, frontmost and argument checks, takes
 * the single slot and submits the work. The worker then tests the plug-in's files, finds or reuses
 * the button, reads its state and tests the files again before it trusts the answer. The button,
 * the planned hit points and the back-off time survive between samples, so a search that runs out
 * of time goes on in the next one.
 */
#include "Kestrune/Observation/NativeDevelopPresentationReader.hpp"

#include "CorrectionFeature/SafeAXHitTest.hpp"
#include "Kestrune/Observation/AXBudget.hpp"
#include "Kestrune/Observation/FrontmostApplicationSource.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Observation/LightroomLabels.hpp"
#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Platform/FileSnapshotCache.hpp"
#include "Platform/OneSlotSemaphore.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <optional>
#include <vector>

namespace kestrune {
namespace {

using SampleState = NativeDevelopPresentationSample::State;

constexpr const char* kResetKey = "AgDevelop/Panel/ResetButton";
// With 18 points for a window at most, 12 candidates bound one sweep to 216 hit tests.
constexpr std::size_t kMaximumCandidateWindows = 12;
// Distances from a window's lower and right edges. Their order is the search order: each height is
// tried from right to left before the next one up.
constexpr std::array<double, 3> kVerticalInsets = {18, 32, 48};
constexpr std::array<double, 6> kHorizontalInsets = {40, 80, 120, 160, 200, 240};
constexpr std::array<const char*, 3> kTitleAttributes = {AXAttribute::title, AXAttribute::value,
                                                         AXAttribute::description};

struct Companion {
    const char* english;
    const char* key;
};
// Captions that may stand on the button left of Reset. One match is enough, so the table holds the
// alternatives that the same place can show.
constexpr std::array<Companion, 4> kCompanions = {{
    {"Previous", "AgDevelop/Panel/CopyFromPreviousButton"},
    {"Sync", "AgDevelop/Panel/SynchronizeButton"},
    {"Sync...", "AgDevelop/Panel/SynchronizeButton/WithDialog"},
    {"Auto Sync", "AgDevelop/Panel/SynchronizeButton/Auto"},
}};

}  // namespace

// Holds the state that lasts from one sample to the next. Apart from the slot and the atomic
// counter, which other threads reach, the changing members are touched only by work on the serial
// queue and so need no lock.
class NativeDevelopPresentationReader::Worker : public std::enable_shared_from_this<Worker> {
public:
    using Result = std::function<void(const NativeDevelopPresentationSample&)>;

    Worker()
        : queue_(Platform::current().queues.makeTargetedSerial(kQueueLabel, DispatchQueues::kPollSamplesTarget)),
          log_("com.kestrune.app", "NativeDevelopPresentation"),
          mail_(LightroomPlugin::exchangeFolder()),
          generationFile_(mail_ / LightroomPlugin::kGenerationFile),
          stateFile_(mail_ / LightroomPlugin::kStateFile) {}

    OneSlotSemaphore& slot() { return slot_; }
    std::int64_t contextDerivations() const { return contextDerivations_.load(std::memory_order_relaxed); }

    void submit(int pid, std::string owner, std::string generation, LightroomLabels labels, Result result) {
        // The queued work owns the worker, so a reader destroyed in the meantime does not take
        // these members away under a running sample.
        auto self = shared_from_this();
        queue_->async([self, pid, owner = std::move(owner), generation = std::move(generation),
                       labels = std::move(labels), result = std::move(result)] {
            NativeDevelopPresentationSample sample = self->sample(pid, owner, generation, labels);
            result(sample);
            // The slot is freed only after the result was handed on, so a later sample cannot
            // start, or post its result, before this one has.
            self->slot_.release();
        });
    }

private:
    NativeDevelopPresentationSample sample(int pid, const std::string& owner, const std::string& generation,
                                           const LightroomLabels& labels) {
        // An element and points found in one process mean nothing in another. Zeroing
        // nextDiscovery_ also lifts a back-off earned by the former process, so a restarted
        // Lightroom is searched at once.
        if (pid != pid_) {
            pid_ = pid;
            reset_.reset();
            hadTarget_ = false;
            points_.clear();
            pointIndex_ = 0;
            nextDiscovery_ = 0;
        }
        const double now = Platform::current().clock.uptime();
        // The sample starts as unknown and carries the untrimmed generation of the request, so the
        // receiver can match it with what was asked; only the comparison uses the trimmed form.
        NativeDevelopPresentationSample sample{SampleState::unknown, owner, generation, now};
        const std::string wanted = Unicode::trimmed(generation);
        // A stale or foreign plug-in run ends the sample before any accessibility message is sent
        // to Lightroom.
        if (!contextMatches(owner, wanted)) return sample;

        // The deadline covers discovery and the state read together: a sample begun at uptime
        // 100.00 has until 100.06, and a single message may take 0.015 s.
        AXBudget budget(now + kSampleBudget, kMessagingTimeout);
        if (!reset_ && now >= nextDiscovery_) discover(pid, labels, budget);

        SampleState state = SampleState::unknown;
        if (reset_) {
            AXRead enabled = budget.attribute(reset_, AXAttribute::enabled);
            // The element no longer exists, for example because the panel was rebuilt. Dropping it
            // with the old points makes the next sample plan a new search without back-off; this
            // one stays unknown. Other errors keep the button, since they may pass.
            if (enabled.error == kAXErrorInvalidUIElement) {
                reset_.reset();
                points_.clear();
                pointIndex_ = 0;
                nextDiscovery_ = 0;
            } else if (enabled.ok() && enabled.value.boolean()) {
                state = *enabled.value.boolean() ? SampleState::enabled : SampleState::disabled;
            }
        } else {
            // Unsupported is reported only while no Reset button was ever found in this process.
            // Once one was, its absence is taken as passing and stays unknown.
            state = hadTarget_ ? SampleState::unknown : SampleState::unsupported;
        }
        // The accessibility calls take time, and the plug-in may have moved to another run or
        // owner meanwhile. A state read across such a change must not be credited to the requested
        // one.
        if (!contextMatches(owner, wanted)) state = SampleState::unknown;

        // Samples can come many times a second, so only a change of state is logged.
        if (!lastLogged_ || *lastLogged_ != state) {
            lastLogged_ = state;
            log_.info("native-readiness=%{public}s", {std::string(NativeDevelopPresentationSample::toString(state))});
        }
        sample.state = state;
        return sample;
    }

    // The plug-in still runs the requested generation (`wanted`, trimmed), for the requested
    // owner, and its heartbeat is current. The generation is compared in the trimmed form that
    // every reader of the generation file uses. Both files are read on every test, through the
    // worker's own cache (it runs on the queue's thread); what is taken from them is derived again
    // only when the cache gives new bytes.
    bool contextMatches(const std::string& owner, const std::string& wanted) {
        auto generationBytes = files_.read(generationFile_.native(), LightroomPlugin::kMaximumRecordSize);
        // The comparison is between pointers: a new one means new bytes. The derived value is
        // cleared first, so a file that vanished or is not UTF-8 leaves no generation from the
        // earlier content.
        if (generationBytes != context_.generationBytes) {
            context_.generation.reset();
            if (generationBytes && Unicode::isValidUtf8(*generationBytes)) {
                context_.generation = Unicode::trimmed(*generationBytes);
            }
            context_.generationBytes = std::move(generationBytes);
        }
        if (!context_.generation || *context_.generation != wanted) return false;
        auto stateBytes = files_.read(stateFile_.native(), LightroomPlugin::kMaximumRecordSize);
        if (stateBytes != context_.stateBytes) {
            // Both values are cleared before parsing, so a state of another shape fails the test
            // below and does not pass with the former owner and time.
            context_.heartbeat.reset();
            context_.owner.clear();
            if (stateBytes && Unicode::isValidUtf8(*stateBytes)) {
                auto lines = Unicode::splitAtLineFeeds(*stateBytes);
                if (lines.size() == 13 && lines[0] == "v1") {
                    context_.heartbeat = Unicode::parseDecimal(lines[1]);
                    context_.owner = lines[8];
                }
            }
            context_.stateBytes = std::move(stateBytes);
            // This also counts a change to an unreadable file, since null differs from the bytes
            // before it.
            contextDerivations_.fetch_add(1, std::memory_order_relaxed);
        }
        if (!context_.heartbeat || context_.owner != owner) return false;
        double age = Platform::current().clock.now() - *context_.heartbeat;
        // With a heartbeat of 1700000000.0, a clock at 1700000003.5 passes with an age of 3.5 s
        // and one at 1700000004.5 fails. A heartbeat ahead of the clock gives a negative age and
        // fails too.
        return age >= 0 && age <= 4.0;
    }

    // Runs the hit tests from where the last sample stopped until a button is proved, the budget
    // ends or the points run out. Success leaves the button in reset_, and sample() then stops
    // calling this until that element becomes invalid.
    void discover(int pid, const LightroomLabels& labels, const AXBudget& budget) {
        Platform& platform = Platform::current();
        AXElementRef application = platform.accessibilityElements.createApplication(pid);
        if (!application) return;
        application->setMessagingTimeout(kMessagingTimeout);
        if (points_.empty()) planPoints(application, budget);
        while (pointIndex_ < points_.size() && !budget.expired()) {
            // The index moves on before the test, so a point that fails or uses up the budget is
            // not tried again in this sweep.
            Point point = points_[pointIndex_++];
            AXElementRef hit;
            AXError error = SafeAXHitTest::copyElement(application, static_cast<float>(point.x),
                                                       static_cast<float>(point.y), hit);
            if (error != kAXErrorSuccess || !hit) continue;
            if (auto button = validatedReset(hit, labels, budget)) {
                reset_ = button;
                hadTarget_ = true;
                return;
            }
        }
        // A full sweep without success, or a plan without points, throws the plan away, because
        // windows may have moved. A sweep ending at uptime 100.0 allows the next one from 101.0.
        if (pointIndex_ >= points_.size()) {
            points_.clear();
            pointIndex_ = 0;
            nextDiscovery_ = platform.clock.uptime() + kDiscoveryBackoff;
        }
    }

    // Gathers candidate windows, the main window first so that its points are tried first, and
    // adds a grid near the lower right corner of each. The list of children is read as well as the
    // list of windows, and elements with another role are dropped later.
    void planPoints(const AXElementRef& application, const AXBudget& budget) {
        std::vector<AXElementRef> candidates;
        if (auto main = budget.attribute(application, AXAttribute::mainWindow); main.ok() && main.value.isElement()) {
            candidates.push_back(main.value.element());
        }
        for (const char* list : {AXAttribute::windows, AXAttribute::children}) {
            auto read = budget.attribute(application, list);
            if (!read.ok() || !read.value.elements()) continue;
            for (const auto& element : *read.value.elements()) {
                if (element) candidates.push_back(element);
            }
        }
        // Cutting the end of the list keeps the main window and the earliest entries.
        if (candidates.size() > kMaximumCandidateWindows) candidates.resize(kMaximumCandidateWindows);
        std::vector<Rect> used;
        for (const auto& candidate : candidates) {
            if (budget.expired()) break;
            auto role = budget.attribute(candidate, AXAttribute::role);
            if (!role.ok() || !role.value.string() || *role.value.string() != AXRole::window) continue;
            auto frame = budget.frame(candidate);
            // Small windows such as palettes are passed over. The negated form also rejects a
            // frame whose size is not a number.
            if (!frame || !(frame->width() > 200 && frame->height() > 200)) continue;
            // The same window usually appears in more than one list. Equal frames would give equal
            // points, so comparing frames is enough to avoid testing them twice.
            if (std::find(used.begin(), used.end(), *frame) != used.end()) continue;
            used.push_back(*frame);
            for (double vertical : kVerticalInsets) {
                for (double horizontal : kHorizontalInsets) {
                    // A point must stay inside the window: at a width of 220 the inset of 240 is
                    // left out, which leaves 15 points instead of 18.
                    if (!(horizontal < frame->width())) continue;
                    // Screen coordinates grow downwards, so maxY is the lower edge. For a lower
                    // right corner at (1440, 900) the first point is (1400, 882).
                    points_.push_back(Point{frame->maxX() - horizontal, frame->maxY() - vertical});
                }
            }
        }
    }

    static std::optional<std::string> expectedTitle(const LightroomLabels& labels, const char* english, const char* key) {
        if (labels.isEnglish()) return std::string(english);
        // None when the translation table lacks the key. For Reset that ends the validation, while
        // a companion without a text is just not looked for.
        return labels.translation(key);
    }

    // Accepts a hit only with three proofs: it belongs to the sampled process, it carries the
    // Reset caption, and its button has a fitting neighbour. The caption alone is not enough,
    // since other buttons may be called Reset. Returns the button, which may be an ancestor of the
    // element hit, or null.
    AXElementRef validatedReset(const AXElementRef& hit, const LightroomLabels& labels, const AXBudget& budget) const {
        int owner = 0;
        if (hit->pid(owner) != kAXErrorSuccess || owner != pid_) return nullptr;

        auto expected = expectedTitle(labels, "Reset", kResetKey);
        if (!expected) return nullptr;
        const std::string expectedForm = LightroomLabels::normalize(*expected);
        bool titled = false;
        for (const char* attribute : kTitleAttributes) {
            if (budget.expired()) break;
            auto read = budget.attribute(hit, attribute);
            if (read.ok() && read.value.string() && LightroomLabels::normalize(*read.value.string()) == expectedForm) {
                titled = true;
                break;
            }
        }
        if (!titled) return nullptr;

        AXElementRef button;
        AXElementRef element = hit;
        // The hit may be a text inside the button, so the element itself and up to three parents
        // are examined for the button role.
        for (int level = 0; level <= 3; ++level) {
            auto role = budget.attribute(element, AXAttribute::role);
            if (role.ok() && role.value.string() && *role.value.string() == AXRole::button) {
                button = element;
                break;
            }
            if (level == 3) break;
            auto parent = budget.attribute(element, AXAttribute::parent);
            if (!parent.ok() || !parent.value.isElement()) return nullptr;
            element = parent.value.element();
        }
        if (!button) return nullptr;
        auto buttonFrame = budget.frame(button);
        if (!buttonFrame) return nullptr;

        std::vector<std::string> companionForms;
        for (const auto& companion : kCompanions) {
            if (auto title = expectedTitle(labels, companion.english, companion.key)) {
                companionForms.push_back(LightroomLabels::normalize(*title));
            }
        }
        AXElementRef ancestor = button;
        // The neighbour need not share the button's direct parent, so the search widens through up
        // to three ancestors and looks at the direct children of each.
        for (int level = 1; level <= 3; ++level) {
            auto parent = budget.attribute(ancestor, AXAttribute::parent);
            if (!parent.ok() || !parent.value.isElement()) return nullptr;
            ancestor = parent.value.element();
            for (const char* list : {AXAttribute::children, AXAttribute::childrenInNavigationOrder}) {
                auto read = budget.attribute(ancestor, list);
                if (!read.ok() || !read.value.elements()) continue;
                const auto& children = *read.value.elements();
                // A very long list is skipped, because reading every child would use up the
                // sample's time.
                if (children.empty() || children.size() > 128) continue;
                for (const auto& child : children) {
                    if (!child || axEqual(child, button)) continue;
                    if (isCompanion(child, *buttonFrame, companionForms, budget)) return button;
                }
            }
        }
        return nullptr;
    }

    // Whether the child is a button that stands left of Reset in the same row and has one of the
    // expected captions. Role and geometry come first, so the captions are read only for buttons
    // in the right place.
    static bool isCompanion(const AXElementRef& child, const Rect& reset, const std::vector<std::string>& forms,
                            const AXBudget& budget) {
        auto role = budget.attribute(child, AXAttribute::role);
        if (!role.ok() || !role.value.string() || *role.value.string() != AXRole::button) return false;
        auto frame = budget.frame(child);
        if (!frame) return false;
        // Two points of overlap are allowed: with Reset starting at x 1300, a neighbour may end at
        // 1302 but not at 1303. Centre and height may each differ by 3.
        if (!(frame->maxX() <= reset.minX() + 2)) return false;
        if (!(std::fabs(frame->midY() - reset.midY()) <= 3)) return false;
        if (!(std::fabs(frame->height() - reset.height()) <= 3)) return false;
        for (const char* attribute : kTitleAttributes) {
            auto read = budget.attribute(child, attribute);
            if (!read.ok() || !read.value.string()) continue;
            std::string form = LightroomLabels::normalize(*read.value.string());
            if (std::find(forms.begin(), forms.end(), form) != forms.end()) return true;
        }
        return false;
    }

    std::shared_ptr<DispatchQueue> queue_;
    OneSlotSemaphore slot_;
    int pid_ = 0;
    AXElementRef reset_;
    bool hadTarget_ = false;
    std::optional<SampleState> lastLogged_;
    Logger log_;
    std::vector<Point> points_;
    std::size_t pointIndex_ = 0;
    double nextDiscovery_ = 0;
    std::filesystem::path mail_;
    // The context test's two files and what was last taken from them.
    std::filesystem::path generationFile_;
    std::filesystem::path stateFile_;
    struct ContextFiles {
        std::shared_ptr<const std::string> generationBytes;
        std::optional<std::string> generation;  // trimmed, when the bytes are UTF-8
        std::shared_ptr<const std::string> stateBytes;
        std::optional<double> heartbeat;  // none unless the state is 13 lines of "v1" with a decimal time
        std::string owner;
    };
    FileSnapshotCache files_{2};
    ContextFiles context_;
    std::atomic<std::int64_t> contextDerivations_{0};
};

NativeDevelopPresentationReader::NativeDevelopPresentationReader() : worker_(std::make_shared<Worker>()) {}

NativeDevelopPresentationReader::~NativeDevelopPresentationReader() = default;

std::int64_t NativeDevelopPresentationReader::contextDerivations() const { return worker_->contextDerivations(); }

std::shared_ptr<NativeDevelopPresentationReader> NativeDevelopPresentationReader::create() {
    // The constructor is private, so make_shared cannot reach it. The reader must be owned by a
    // shared_ptr, because request() relies on weak_from_this().
    return std::shared_ptr<NativeDevelopPresentationReader>(new NativeDevelopPresentationReader());
}

void NativeDevelopPresentationReader::request(const std::string& owner, const std::string& generation) {
    Platform& platform = Platform::current();
    const double now = platform.clock.uptime();
    // lastRequest_ starts at minus infinity, so the first request passes. After one at 10.00,
    // another at 10.03 is dropped.
    if (!(now - lastRequest_ >= kRequestInterval)) return;
    auto front = FrontmostApplicationSource::application();
    if (!LightroomClassic::isLightroom(front)) return;
    if (owner.empty() || generation.empty()) return;
    // The time is noted before the slot is tried, so a request dropped because a sample is in
    // flight also starts a new interval.
    lastRequest_ = now;
    LightroomLabels labels = LightroomLabels::current();
    const int pid = front->processIdentifier();
    // From here on the slot is held, and the worker gives it back when the sample is done. A
    // return added between this line and submit() would have to release it, or no later request
    // could get through.
    if (!worker_->slot().tryAcquire()) return;
    std::weak_ptr<NativeDevelopPresentationReader> weakSelf = weak_from_this();
    RunLoop& mainLoop = platform.mainLoop;
    worker_->submit(pid, owner, generation, std::move(labels),
                    [weakSelf, &mainLoop](const NativeDevelopPresentationSample& sample) {
                        // The result arrives on the worker's queue and moves to the main loop,
                        // where didSample may be called. The weak pointer is locked only there, so
                        // a reader that is gone by then gets no call and is not kept alive by a
                        // waiting sample.
                        mainLoop.async([weakSelf, sample] {
                            auto reader = weakSelf.lock();
                            if (reader && reader->didSample) reader->didSample(sample);
                        });
                    });
}

}  // namespace kestrune
