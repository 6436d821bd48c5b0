#pragma once

#include "Platform/AXElement.hpp"
#include "Platform/VirtualTime.hpp"
#include "Platform/WindowServer.hpp"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrune {

class SimulatedAccessibility;

// One element of a simulated application's Accessibility tree. The node owns its children;
// element-valued attributes refer to other nodes weakly. "AXRole", "AXParent", "AXChildren",
// "AXChildrenInNavigationOrder" and an application's "AXWindows" follow the tree unless they
// are set explicitly. Safe from any thread (the tree's lock guards every node).
class SimulatedAXNode : public std::enable_shared_from_this<SimulatedAXNode> {
public:
    using Ptr = std::shared_ptr<SimulatedAXNode>;

    SimulatedAXNode(SimulatedAccessibility& tree, int pid, std::string role);

    int pid() const { return pid_; }
    std::string role() const;
    bool isValid() const;

    // A plain value (not an element); an empty AXValue answers kAXErrorNoValue.
    Ptr set(const std::string& attribute, AXValue value);
    Ptr setNode(const std::string& attribute, const Ptr& node);
    Ptr setNodes(const std::string& attribute, const std::vector<Ptr>& nodes);
    Ptr remove(const std::string& attribute);
    // The attribute answers this error instead of its value until cleared.
    Ptr setError(const std::string& attribute, AXError error);
    Ptr clearError(const std::string& attribute);
    Ptr setSettable(const std::string& attribute, bool settable);
    // A set of the attribute answers this error (and changes nothing) while reads still answer;
    // kAXErrorSuccess clears it.
    Ptr setWriteError(const std::string& attribute, AXError error);
    // Seconds a set of the attribute takes on top of every other latency.
    Ptr setWriteLatency(const std::string& attribute, double seconds);
    // Called (outside the tree's lock) after a successful set of the attribute.
    Ptr onSet(const std::string& attribute, std::function<void(const AXValue&)> handler);
    // Runs (outside the tree's lock) when the action is performed.
    Ptr setAction(const std::string& action, std::function<void()> handler);
    // The action answers this error (and does nothing) until it is set back to kAXErrorSuccess.
    Ptr setActionError(const std::string& action, AXError error);
    // A parameterized attribute over a text range, answered by the handler (called outside the
    // tree's lock).
    using RangeHandler = std::function<AXError(const AXTextRange&, AXValue&)>;
    Ptr setParameterized(const std::string& attribute, RangeHandler handler);
    // Seconds every message to this element takes, on top of its application's latency.
    Ptr setLatency(double seconds);
    // "AXPosition" and "AXSize".
    Ptr setFrame(const Rect& frame);
    std::optional<Rect> frame() const;
    // Moves this element's frame and the frames of every element below it by (`dx`, `dy`).
    void moveBy(double dx, double dy);
    // Whether hit tests may find this element (and look into it).
    Ptr setHitTestable(bool hitTestable);

    // A new child at the end of the children (or at `index`).
    Ptr addChild(const std::string& role, std::optional<std::size_t> index = std::nullopt);
    Ptr parent() const;
    std::vector<Ptr> children() const;
    std::optional<AXValue> storedValue(const std::string& attribute) const;
    // Takes the element and its descendants out of the tree; their handles become invalid.
    void destroy();

private:
    friend class SimulatedAccessibility;
    friend class SimulatedAXElementHandle;
    using Stored = std::variant<AXValue, std::weak_ptr<SimulatedAXNode>, std::vector<std::weak_ptr<SimulatedAXNode>>>;
    void invalidateLocked();
    // Every change of a stored attribute goes through these, which keep `frame_` in step.
    void storeLocked(const std::string& attribute, Stored value);
    std::optional<Rect> storedFrameLocked() const;
    // "AXPosition" and "AXSize" as a rectangle, kept from the stored attributes: hit tests read
    // it for every element they pass.
    const std::optional<Rect>& frameLocked() const { return frame_; }

    SimulatedAccessibility& tree_;
    int pid_;
    std::string role_;
    bool valid_ = true;
    // What a hit test reads of every element it passes, side by side.
    bool hitTestable_ = true;
    std::optional<Rect> frame_;
    std::vector<Ptr> children_;
    double latency_ = 0;
    std::weak_ptr<SimulatedAXNode> parent_;
    std::map<std::string, Stored, std::less<>> attributes_;
    std::map<std::string, AXError, std::less<>> errors_;
    std::map<std::string, bool> settable_;
    std::map<std::string, AXError> writeErrors_;
    std::map<std::string, double> writeLatency_;
    std::map<std::string, std::function<void(const AXValue&)>> setHandlers_;
    std::map<std::string, std::function<void()>> actions_;
    std::map<std::string, AXError> actionErrors_;
    std::map<std::string, RangeHandler> parameterized_;
};

// The session's Accessibility trees on virtual time. Every message costs its application's
// latency plus the element's; a message whose cost exceeds the element's messaging time-out
// (or any message to an application that does not answer) fails with kAXErrorCannotComplete
// after moving the clock by the time-out, as a blocked caller would experience it. On real
// time there is no latency.
class SimulatedAccessibility final : public AccessibilityElements {
public:
    static constexpr double kDefaultMessagingTimeout = 6.0;

    SimulatedAccessibility(VirtualClock& clock, const WindowServer& windowServer);
    // Beside a running application on real time: messages answer at once, none times out
    // for latency (an application set not to answer still fails).
    explicit SimulatedAccessibility(const WindowServer& windowServer);
    ~SimulatedAccessibility() override;

    AXElementRef createApplication(int pid) override;
    AXElementRef createSystemWide() override;

    // The application's root element, created on first use.
    SimulatedAXNode::Ptr application(int pid);
    bool hasApplication(int pid) const;
    // The application's elements become invalid and its element answers kAXErrorCannotComplete.
    void removeApplication(int pid);
    void setApplicationLatency(int pid, double seconds);
    void setApplicationResponding(int pid, bool responding);
    // A handle of the node, as an attribute read would give it.
    AXElementRef elementFor(const SimulatedAXNode::Ptr& node);
    // The node behind a handle of this tree, if it still exists.
    SimulatedAXNode::Ptr nodeFor(const AXElementRef& element) const;

    // Advances with every change of an element's stored attributes, its children or its
    // validity: a reader that finds the revision it saw before finds the trees as they were.
    std::uint64_t revision() const { return revision_.load(std::memory_order_acquire); }

    // Counters of the messages answered or timed out since the last reset.
    int messageCount() const;
    int readCount(const std::string& attribute) const;
    int hitTestCount() const;
    void resetCounters();

private:
    friend class SimulatedAXNode;
    friend class SimulatedAXElementHandle;
    AXError beginMessage(const SimulatedAXNode::Ptr& node, int pid, float handleTimeout, double extraLatency);
    SimulatedAXNode::Ptr hitTestLocked(int pid, Point point) const;
    // The deepest hit-testable node with a frame that contains `point`, looking into the first
    // child that has one; a node without a frame passes the search on to its children.
    static SimulatedAXNode::Ptr deepestAtLocked(const SimulatedAXNode::Ptr& node, Point point);
    void changedLocked() { revision_.fetch_add(1, std::memory_order_release); }

    VirtualClock* clock_;  // null on real time
    const WindowServer& windowServer_;
    mutable std::recursive_mutex mutex_;
    std::map<int, SimulatedAXNode::Ptr> applications_;
    std::map<int, double> latency_;
    std::map<int, bool> responding_;
    double defaultTimeout_ = kDefaultMessagingTimeout;
    std::atomic<std::uint64_t> revision_{0};
    int messages_ = 0;
    int hitTests_ = 0;
    std::map<std::string, int> reads_;
};

}  // namespace kestrune
