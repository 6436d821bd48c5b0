/*
 * Reports whether Lightroom's Auto Sync switch is on by finding its accessibility element once and
 * then reading its value. read() answers from the stored element; without one it sends discover()
 * to the global queue, and the result returns through the main loop to apply(), which stores it
 * and sets the earliest time of the next search. The element, pid, search flag and back-off are
 * changed only in read() and apply(), both on the main thread, so they need no lock. discover() is
 * static and works on copies. One Search object carries the deadline, help texts and visited
 * elements through all windows of a search.
 */
#include "Kestrune/Sync/DirectAutoSyncState.hpp"

#include "CorrectionFeature/SafeAXHitTest.hpp"
#include "Platform/AXVisits.hpp"
#include "Platform/Platform.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

constexpr double kBottomDistances[] = {18, 32, 48};
constexpr double kFirstRightDistance = 80;
constexpr double kRightDistanceStep = 20;
constexpr double kLargestRightDistance = 380;
// Bounds the climb from the element under the pointer, so a very long or circular parent chain
// cannot hold the search.
constexpr int kParentWalk = 12;

// A switch's value: a number whose integer part is 0 or 1.
std::optional<bool> switchValue(const AXElement& element) {
    AXRead read = copyAttribute(element, AXAttribute::value);
    if (!read.ok()) return std::nullopt;
    auto number = read.value.number();
    if (!number || !std::isfinite(*number)) return std::nullopt;
    // Truncation goes toward zero: 1.7 counts as on, 0.4 and -0.4 as off, while 2 or -1 gives
    // none.
    double whole = std::trunc(*number);
    if (whole != 0 && whole != 1) return std::nullopt;
    return whole == 1;
}

// A failed read and a value that is not a string both give none, which compares unequal to any
// string. Callers can therefore test a role directly.
std::optional<std::string> stringAttribute(const AXElement& element, const char* attribute) {
    AXRead read = copyAttribute(element, attribute);
    if (!read.ok() || !read.value.string()) return std::nullopt;
    return *read.value.string();
}

// One search: its limits and the help texts that name the switch, in comparison form.
class Search {
public:
    Search(int pid, const LightroomLabels& labels) : pid_(pid), clock_(Platform::current().clock) {
        // The time starts here, so creating the application element and the pointer test count
        // against the 2.0 s too.
        deadline_ = clock_.uptime() + DirectAutoSyncState::kSearchDeadline;
        // English texts only for an English Lightroom; otherwise only its own translations.
        auto expected = [&](const char* english, const char* key) -> std::optional<std::string> {
            if (labels.language() == "en") return LightroomLabels::normalize(english);
            auto translation = labels.translation(key);
            if (!translation) return std::nullopt;
            return LightroomLabels::normalize(*translation);
        };
        // Either text may be missing when a translation is. validated() then goes by the other
        // one, and with both missing it accepts no element.
        enable_ = expected(DirectAutoSyncState::kEnableHelp, DirectAutoSyncState::kEnableHelpKey);
        disable_ = expected(DirectAutoSyncState::kDisableHelp, DirectAutoSyncState::kDisableHelpKey);
    }

    // Looked at between accessibility calls and not during them, so a search can overrun by the
    // work in hand. The short messaging timeouts keep that small.
    bool expired() const { return clock_.uptime() > deadline_; }

    // Either help text will do, so the switch is recognised in both positions; its state comes
    // from the value alone. Requiring a readable value here means a stored element could answer
    // switchValue() when it was found.
    bool validated(const AXElementRef& element) const {
        element->setMessagingTimeout(DirectAutoSyncState::kElementTimeout);
        auto help = stringAttribute(*element, AXAttribute::help);
        if (!help) return false;
        std::string form = LightroomLabels::normalize(*help);
        if (!(enable_ && form == *enable_) && !(disable_ && form == *disable_)) return false;
        return switchValue(*element).has_value();
    }

    // Depth-first search that returns the first valid element. Depth and time are tested before
    // the visit set, so an element refused for its depth is not entered and can still be reached
    // by a shorter path.
    AXElementRef walk(const AXElementRef& element, int depth) {
        // Each element once, however many parents list it.
        if (depth > DirectAutoSyncState::kMaximumDepth || expired() || !examined_.enter(element)) return nullptr;
        if (validated(element)) return element;
        // A scroll area is tested itself but not entered, so its contents use up none of the
        // visits.
        if (stringAttribute(*element, AXAttribute::role) == std::string(AXRole::scrollArea)) return nullptr;
        AXRead children = copyAttribute(*element, AXAttribute::children);
        if (!children.ok() || !children.value.elements()) return nullptr;
        const auto& list = *children.value.elements();
        // Children are taken last to first, which decides what is reached before the visit or time
        // limit ends the walk.
        for (auto child = list.rbegin(); child != list.rend(); ++child) {
            if (!*child) continue;
            if (auto found = walk(*child, depth + 1)) return found;
        }
        return nullptr;
    }

    // Hit tests along the window's foot: every distance from the right edge at 18 points from the
    // bottom, then at 32, then at 48. Answers the switch, or none (also when time ran out).
    AXElementRef probeFoot(const AXElementRef& root, const AXElementRef& window, bool& outOfTime) const {
        AXRead position = copyAttribute(*window, AXAttribute::position);
        AXRead size = copyAttribute(*window, AXAttribute::size);
        if (!position.ok() || !size.ok()) return nullptr;
        auto origin = position.value.point();
        auto extent = size.value.size();
        if (!origin || !extent) return nullptr;
        // Written as a negated "greater than" so that a size that is not a number is refused as
        // well.
        if (!(extent->width > 400 && extent->height > 300)) return nullptr;
        // Stays in the right half of the window. A width of 1000 gives min(500, 380) = 380, so 16
        // tests a row and 48 in all; a width of 500 gives 250, so 9 a row, from 80 to 240.
        const double farthest = std::min(extent->width / 2, kLargestRightDistance);
        for (double fromBottom : kBottomDistances) {
            for (double fromRight = kFirstRightDistance; fromRight <= farthest; fromRight += kRightDistanceStep) {
                if (expired()) {
                    // Lets discover() tell a spent deadline from a plain miss and stop instead of
                    // trying the next window.
                    outOfTime = true;
                    return nullptr;
                }
                // For a window at (100, 50) of 1200 by 800 the first point is x = 100 + 1200 - 80
                // = 1220, y = 50 + 800 - 18 = 832.
                double x = origin->x + extent->width - fromRight;
                double y = origin->y + extent->height - fromBottom;
                AXElementRef hit;
                if (SafeAXHitTest::copyElement(root, static_cast<float>(x), static_cast<float>(y), hit) !=
                        kAXErrorSuccess ||
                    !hit) {
                    continue;
                }
                hit->setMessagingTimeout(DirectAutoSyncState::kElementTimeout);
                if (validated(hit)) return hit;
            }
        }
        return nullptr;
    }

    int pid() const { return pid_; }

private:
    int pid_;
    const Clock& clock_;
    double deadline_ = 0;
    std::optional<std::string> enable_;
    std::optional<std::string> disable_;
    // Shared by the walks of all windows, so the limit of 600 holds for the whole search and not
    // per window.
    AXVisits examined_{DirectAutoSyncState::kMaximumExamined};
};

}  // namespace

double AutoSyncSearchBackoff::delay() const {
    // The formula alone would give 1.5 for zero failures. From two on it runs 4.5, 6.0, 7.5, and
    // the fifth failure's 9.0 is cut to 8.0.
    if (failures < 2) return 3.0;
    return std::min(3.0 + (failures - 1) * 1.5, 8.0);
}

std::optional<bool> DirectAutoSyncState::read(int pid, const LightroomLabels& labels) {
    Platform& platform = Platform::current();
    // Another process makes the stored element and the pause meaningless. searching_ stays as it
    // is, because a search for the former pid may still be running and apply() has to end it.
    if (pid != pid_) {
        pid_ = pid;
        item_.reset();
        nextSearch_ = -std::numeric_limits<double>::infinity();
        backoff_.failures = 0;
    }
    if (item_) {
        if (auto value = switchValue(*item_->value)) return value;
        // The element stopped answering, so it is dropped and the same call goes on to look for a
        // new one.
        item_.reset();
    }
    if (searching_) return std::nullopt;
    if (platform.clock.uptime() < nextSearch_) return std::nullopt;

    searching_ = true;
    std::optional<Point> pointer = platform.windowServer.pointerLocation();
    // The tasks hold no strong reference, so this object can go away during a search and the late
    // result is dropped. The labels and the pointer position are copied into the task.
    std::weak_ptr<DirectAutoSyncState> weak = weak_from_this();
    platform.queues.global().async([weak, pid, labels, pointer] {
        auto found = discover(pid, labels, pointer);
        Platform::current().mainLoop.async([weak, pid, found] {
            if (auto self = weak.lock()) self->apply(pid, found);
        });
    });
    return std::nullopt;
}

void DirectAutoSyncState::apply(int searchedPID, std::shared_ptr<Element> found) {
    // Flag and pause are settled before the pid check: if a result for a former pid returned
    // first, searching_ would stay set and no search could start again.
    searching_ = false;
    backoff_.failures = found ? 0 : backoff_.failures + 1;
    // Uptime, not the wall clock: a clock set back must not hold the next search off.
    nextSearch_ = Platform::current().clock.uptime() + backoff_.delay();
    if (searchedPID != pid_) return;
    item_ = std::move(found);
    if (item_) log_.info("state-source=direct-switch");
}

std::shared_ptr<DirectAutoSyncState::Element> DirectAutoSyncState::discover(int pid, const LightroomLabels& labels,
                                                                            std::optional<Point> pointer) {
    Platform& platform = Platform::current();
    Search search(pid, labels);
    auto found = [](AXElementRef element) { return std::make_shared<Element>(Element{std::move(element)}); };

    AXElementRef root = platform.accessibilityElements.createApplication(pid);
    if (!root) return nullptr;
    root->setMessagingTimeout(kApplicationTimeout);

    if (pointer) {
        AXElementRef hit;
        AXElementRef systemWide = platform.accessibilityElements.createSystemWide();
        int owner = 0;
        // The element under the pointer may belong to another application covering Lightroom, so
        // its owner has to be `pid`.
        if (systemWide &&
            SafeAXHitTest::copyElement(systemWide, static_cast<float>(pointer->x), static_cast<float>(pointer->y),
                                       hit) == kAXErrorSuccess &&
            hit && hit->pid(owner) == kAXErrorSuccess && owner == pid) {
            if (search.validated(hit)) return found(hit);
            // The application element above the hit becomes the root.
            AXElementRef element = hit;
            for (int level = 0; level < kParentWalk; ++level) {
                if (stringAttribute(*element, AXAttribute::role) == std::string(AXRole::application)) {
                    root = element;
                    break;
                }
                AXRead parent = copyAttribute(*element, AXAttribute::parent);
                if (!parent.ok() || !parent.value.isElement()) break;
                element = parent.value.element();
            }
        }
    }

    std::vector<AXElementRef> candidates;
    // The same window can turn up in several of these lists. walk() turns back at once on one it
    // has visited, while the foot of the window is probed again.
    for (const char* list : {AXAttribute::children, AXAttribute::windows}) {
        AXRead read = copyAttribute(*root, list);
        if (!read.ok() || !read.value.elements()) continue;
        for (const auto& element : *read.value.elements()) {
            if (element) candidates.push_back(element);
        }
    }
    if (AXRead main = copyAttribute(*root, AXAttribute::mainWindow); main.ok() && main.value.isElement()) {
        candidates.push_back(main.value.element());
    }
    std::vector<std::pair<AXElementRef, bool>> windows;  // window, is the right-hand panel
    for (const auto& candidate : candidates) {
        if (stringAttribute(*candidate, AXAttribute::role) != std::string(AXRole::window)) continue;
        bool right = stringAttribute(*candidate, AXAttribute::identifier) == std::string(kRightPanelIdentifier);
        windows.emplace_back(candidate, right);
    }
    // Stable, so the other windows keep the order in which they were found: A, right, B becomes
    // right, A, B.
    std::stable_sort(windows.begin(), windows.end(),
                     [](const auto& a, const auto& b) { return a.second && !b.second; });

    for (const auto& entry : windows) {
        if (auto element = search.walk(entry.first, 0)) return found(element);
        bool outOfTime = false;
        if (auto element = search.probeFoot(root, entry.first, outOfTime)) return found(element);
        if (outOfTime) return nullptr;
    }
    return nullptr;
}

}  // namespace kestrune
