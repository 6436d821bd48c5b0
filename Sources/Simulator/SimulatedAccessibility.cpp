/*
 * Answers Accessibility messages from an in-memory tree, so that a caller sees values, errors and
 * delays like those of real applications. Tests shape the nodes through their setters; readers
 * hold handles, which find their node again at each message, pay for it on the virtual clock and
 * then read the node's maps. One recursive lock per tree guards the nodes and the message
 * counters, and handlers given by the test run after a handle has released it. Changes to stored
 * attributes, children or validity advance a revision. Nodes and handles keep a plain reference to
 * the tree, which must outlive their use.
 */
#include "Simulator/SimulatedAccessibility.hpp"

#include <algorithm>
#include <atomic>

namespace kestrune {

// A handle of the simulated tree: one element, an application element (resolved by process
// identifier at each message) or the system-wide element. Each handle has its own time-out.
class SimulatedAXElementHandle final : public AXElement {
public:
    enum class Kind { node, application, systemWide };

    SimulatedAXElementHandle(SimulatedAccessibility& tree, Kind kind, std::weak_ptr<SimulatedAXNode> node, int pid)
        : tree_(tree), kind_(kind), node_(std::move(node)), pid_(pid) {}

    AXError copyAttributeValue(const std::string& attribute, AXValue& value) const override;
    AXError copyAttributeNames(std::vector<std::string>& names) const override;
    AXError isAttributeSettable(const std::string& attribute, bool& settable) const override;
    AXError setAttributeValue(const std::string& attribute, const AXValue& value) override;
    AXError copyActionNames(std::vector<std::string>& names) const override;
    AXError performAction(const std::string& action) override;
    AXError copyElementAtPosition(float x, float y, AXElementRef& element) const override;
    AXError pid(int& pid) const override;
    AXError setMessagingTimeout(float seconds) override;
    bool isEqual(const AXElement& other) const override;
    AXError copyParameterizedAttributeNames(std::vector<std::string>& names) const override;
    AXError copyParameterizedAttributeValue(const std::string& attribute, const AXTextRange& range,
                                            AXValue& value) const override;
    std::size_t hash() const override;

    // The caller holds the tree's lock, since both the application map and the nodes may change on
    // another thread. The node may be one already destroyed but still referenced elsewhere;
    // `begin` checks its validity.
    SimulatedAXNode::Ptr resolve() const {
        if (kind_ == Kind::node) return node_.lock();
        if (kind_ == Kind::application) {
            auto found = tree_.applications_.find(pid_);
            return found == tree_.applications_.end() ? nullptr : found->second;
        }
        return nullptr;
    }
    // Nodes of another tree are guarded by another lock, so `nodeFor` refuses their handles before
    // it resolves anything.
    bool belongsTo(const SimulatedAccessibility& tree) const { return &tree_ == &tree; }

private:
    // Resolves the element and charges one message; answers the node through `node`.
    AXError begin(SimulatedAXNode::Ptr& node, double extraLatency = 0) const {
        // The three early returns come before the charge: they move no clock and do not count as
        // messages.
        if (kind_ == Kind::systemWide) return kAXErrorIllegalArgument;
        node = resolve();
        // A destroyed node can still be locked while someone holds a pointer to it, so the expired
        // pointer and the validity flag are both checked.
        if (kind_ == Kind::node && (!node || !node->valid_)) return kAXErrorInvalidUIElement;
        // An application handle keeps just the process identifier, so it is not invalid for good:
        // once `application` creates a root for that identifier, the same handle answers again.
        if (kind_ == Kind::application && !node) return kAXErrorCannotComplete;
        return tree_.beginMessage(node, node->pid_, timeout_.load(), extraLatency);
    }

    SimulatedAccessibility& tree_;
    Kind kind_;
    std::weak_ptr<SimulatedAXNode> node_;
    // Kept beside the node so that `hash` and `isEqual` still have something to compare once the
    // node is gone.
    int pid_;
    // Zero means that the tree's default time-out applies. It is atomic because
    // `setMessagingTimeout` stores it without the tree's lock.
    std::atomic<float> timeout_{0.0f};
};

namespace {

// Names that `copyAttributeNames` lists for every element, because `copyAttributeValue` can work
// them out from the tree when nothing is stored.
const char* const kComputed[] = {"AXRole", "AXParent", "AXChildren", "AXChildrenInNavigationOrder"};

}  // namespace

SimulatedAXNode::SimulatedAXNode(SimulatedAccessibility& tree, int pid, std::string role)
    : tree_(tree), pid_(pid), role_(std::move(role)) {}

std::string SimulatedAXNode::role() const {
    std::lock_guard lock(tree_.mutex_);
    return role_;
}

bool SimulatedAXNode::isValid() const {
    std::lock_guard lock(tree_.mutex_);
    return valid_;
}

// `role_` follows a stored role string because hit tests and the window searches read the field
// and not the attribute map. It is updated first, as the value is moved away by the store. A value
// that is not a string leaves the field alone, and removing the attribute later leaves it at the
// last string.
SimulatedAXNode::Ptr SimulatedAXNode::set(const std::string& attribute, AXValue value) {
    std::lock_guard lock(tree_.mutex_);
    if (attribute == AXAttribute::role && value.string()) role_ = *value.string();
    storeLocked(attribute, std::move(value));
    tree_.changedLocked();
    return shared_from_this();
}

SimulatedAXNode::Ptr SimulatedAXNode::setNode(const std::string& attribute, const Ptr& node) {
    std::lock_guard lock(tree_.mutex_);
    if (node) {
        storeLocked(attribute, std::weak_ptr<SimulatedAXNode>(node));
    } else {
        // An empty value makes a read answer kAXErrorNoValue. It also hides a value worked out
        // from the tree, which erasing the attribute would bring back.
        storeLocked(attribute, AXValue());
    }
    tree_.changedLocked();
    return shared_from_this();
}

SimulatedAXNode::Ptr SimulatedAXNode::setNodes(const std::string& attribute, const std::vector<Ptr>& nodes) {
    std::lock_guard lock(tree_.mutex_);
    // Weak references keep element attributes from owning nodes, so two nodes may refer to each
    // other without a leak. Targets that have gone are dropped when the list is read.
    std::vector<std::weak_ptr<SimulatedAXNode>> weak(nodes.begin(), nodes.end());
    storeLocked(attribute, std::move(weak));
    tree_.changedLocked();
    return shared_from_this();
}

// A read afterwards falls back to the value worked out from the tree, if the attribute has one.
// The revision stays put when nothing was stored, so a reader that compares revisions has no
// needless work.
SimulatedAXNode::Ptr SimulatedAXNode::remove(const std::string& attribute) {
    std::lock_guard lock(tree_.mutex_);
    if (attributes_.erase(attribute) > 0) {
        if (attribute == AXAttribute::position || attribute == AXAttribute::size) frame_ = storedFrameLocked();
        tree_.changedLocked();
    }
    return shared_from_this();
}

// The stored value stays beneath the error and is answered again after `clearError`. The revision
// does not advance, as it covers stored attributes, children and validity but not errors.
SimulatedAXNode::Ptr SimulatedAXNode::setError(const std::string& attribute, AXError error) {
    std::lock_guard lock(tree_.mutex_);
    errors_[attribute] = error;
    return shared_from_this();
}

SimulatedAXNode::Ptr SimulatedAXNode::clearError(const std::string& attribute) {
    std::lock_guard lock(tree_.mutex_);
    errors_.erase(attribute);
    return shared_from_this();
}

SimulatedAXNode::Ptr SimulatedAXNode::setSettable(const std::string& attribute, bool settable) {
    std::lock_guard lock(tree_.mutex_);
    // Attributes without an entry count as not settable, so a node refuses writes until a test
    // allows them here.
    settable_[attribute] = settable;
    return shared_from_this();
}

SimulatedAXNode::Ptr SimulatedAXNode::setWriteError(const std::string& attribute, AXError error) {
    std::lock_guard lock(tree_.mutex_);
    if (error == kAXErrorSuccess) {
        writeErrors_.erase(attribute);
    } else {
        writeErrors_[attribute] = error;
    }
    return shared_from_this();
}

SimulatedAXNode::Ptr SimulatedAXNode::setWriteLatency(const std::string& attribute, double seconds) {
    std::lock_guard lock(tree_.mutex_);
    // Negative seconds become 0, so a latency cannot make a message cheaper than the others in its
    // sum.
    writeLatency_[attribute] = std::max(seconds, 0.0);
    return shared_from_this();
}

SimulatedAXNode::Ptr SimulatedAXNode::onSet(const std::string& attribute, std::function<void(const AXValue&)> handler) {
    std::lock_guard lock(tree_.mutex_);
    // One handler is kept per attribute, and a later one replaces it. An empty function turns the
    // notification off, since `setAttributeValue` tests it before the call.
    setHandlers_[attribute] = std::move(handler);
    return shared_from_this();
}

SimulatedAXNode::Ptr SimulatedAXNode::setAction(const std::string& action, std::function<void()> handler) {
    std::lock_guard lock(tree_.mutex_);
    // An empty handler still registers the action: it is listed and performing it succeeds without
    // running anything.
    actions_[action] = std::move(handler);
    return shared_from_this();
}

SimulatedAXNode::Ptr SimulatedAXNode::setActionError(const std::string& action, AXError error) {
    std::lock_guard lock(tree_.mutex_);
    if (error == kAXErrorSuccess) {
        actionErrors_.erase(action);
    } else {
        actionErrors_[action] = error;
    }
    return shared_from_this();
}

SimulatedAXNode::Ptr SimulatedAXNode::setParameterized(const std::string& attribute, RangeHandler handler) {
    std::lock_guard lock(tree_.mutex_);
    // An empty handler has to erase the entry, because `copyParameterizedAttributeValue` calls
    // what it finds without testing it.
    if (handler) {
        parameterized_[attribute] = std::move(handler);
    } else {
        parameterized_.erase(attribute);
    }
    return shared_from_this();
}

SimulatedAXNode::Ptr SimulatedAXNode::setLatency(double seconds) {
    std::lock_guard lock(tree_.mutex_);
    latency_ = std::max(seconds, 0.0);
    return shared_from_this();
}

// Both parts are stored under one lock and followed by one revision step. After the first store
// `frame_` briefly pairs the new position with the old size, which the lock keeps from other
// threads.
SimulatedAXNode::Ptr SimulatedAXNode::setFrame(const Rect& frame) {
    std::lock_guard lock(tree_.mutex_);
    storeLocked(AXAttribute::position, AXValue(frame.origin));
    storeLocked(AXAttribute::size, AXValue(frame.size));
    tree_.changedLocked();
    return shared_from_this();
}

// A node without a frame stays as it is, but the elements below it still move. For example, a
// frame at (10, 20) of 100 by 50 moved by (5, -5) ends at (15, 15) with the same size. Each call
// takes the lock anew and each moved node advances the revision by one.
void SimulatedAXNode::moveBy(double dx, double dy) {
    if (auto current = frame()) setFrame(Rect(current->minX() + dx, current->minY() + dy, current->width(), current->height()));
    for (const auto& child : children()) child->moveBy(dx, dy);
}

void SimulatedAXNode::storeLocked(const std::string& attribute, Stored value) {
    attributes_[attribute] = std::move(value);
    // The map is updated first, because the frame is rebuilt from what it now holds. The caller
    // advances the revision, so several stores can count as one change.
    if (attribute == AXAttribute::position || attribute == AXAttribute::size) frame_ = storedFrameLocked();
}

// There is a frame only when both attributes are stored and hold a point and a size. With just a
// position the result is empty, and a hit test then treats the node as a container without bounds.
std::optional<Rect> SimulatedAXNode::storedFrameLocked() const {
    auto position = attributes_.find(AXAttribute::position);
    auto size = attributes_.find(AXAttribute::size);
    if (position == attributes_.end() || size == attributes_.end()) return std::nullopt;
    const auto* origin = std::get_if<AXValue>(&position->second);
    const auto* extent = std::get_if<AXValue>(&size->second);
    if (!origin || !extent || !origin->point() || !extent->size()) return std::nullopt;
    return Rect(*origin->point(), *extent->size());
}

std::optional<Rect> SimulatedAXNode::frame() const {
    std::lock_guard lock(tree_.mutex_);
    return frameLocked();
}

SimulatedAXNode::Ptr SimulatedAXNode::setHitTestable(bool hitTestable) {
    std::lock_guard lock(tree_.mutex_);
    hitTestable_ = hitTestable;
    return shared_from_this();
}

// An index at or past the end appends: with three children, index 1 inserts the second child and
// index 3 adds a fourth. The position matters, because a hit test takes the first child that
// yields a match, so earlier children lie in front.
SimulatedAXNode::Ptr SimulatedAXNode::addChild(const std::string& role, std::optional<std::size_t> index) {
    auto child = std::make_shared<SimulatedAXNode>(tree_, pid_, role);
    std::lock_guard lock(tree_.mutex_);
    child->parent_ = weak_from_this();
    if (index && *index < children_.size()) {
        children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(*index), child);
    } else {
        children_.push_back(child);
    }
    tree_.changedLocked();
    return child;
}

SimulatedAXNode::Ptr SimulatedAXNode::parent() const {
    std::lock_guard lock(tree_.mutex_);
    return parent_.lock();
}

std::vector<SimulatedAXNode::Ptr> SimulatedAXNode::children() const {
    std::lock_guard lock(tree_.mutex_);
    return children_;
}

// Looks at the map directly, without a message, a counter or a latency. References to other
// elements answer nothing here, the same as a missing attribute.
std::optional<AXValue> SimulatedAXNode::storedValue(const std::string& attribute) const {
    std::lock_guard lock(tree_.mutex_);
    auto found = attributes_.find(attribute);
    if (found == attributes_.end()) return std::nullopt;
    if (const auto* value = std::get_if<AXValue>(&found->second)) return *value;
    return std::nullopt;
}

// Descendants are marked too, because handles to them may be held on their own. The child lists
// stay intact, so a kept pointer can still walk the detached subtree.
void SimulatedAXNode::invalidateLocked() {
    valid_ = false;
    tree_.changedLocked();
    for (auto& child : children_) child->invalidateLocked();
}

void SimulatedAXNode::destroy() {
    // Taken before the lock, this reference keeps the node alive when its parent drops it. As it
    // is declared first it is released last, so a node that dies here does so after the lock is
    // free.
    Ptr self = shared_from_this();
    std::lock_guard lock(tree_.mutex_);
    invalidateLocked();
    // A root has no parent and therefore stays in the application map; `removeApplication` is the
    // call that takes it out.
    if (auto parent = parent_.lock()) {
        auto& siblings = parent->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    }
}

SimulatedAccessibility::SimulatedAccessibility(VirtualClock& clock, const WindowServer& windowServer)
    : clock_(&clock), windowServer_(windowServer) {}

SimulatedAccessibility::SimulatedAccessibility(const WindowServer& windowServer)
    : clock_(nullptr), windowServer_(windowServer) {}

SimulatedAccessibility::~SimulatedAccessibility() {
    std::lock_guard lock(mutex_);
    // Nodes that a caller still holds may outlive the map, so they are marked invalid before it
    // goes.
    for (auto& [pid, app] : applications_) app->invalidateLocked();
}

// Needs no existing application: the handle looks the identifier up at each message and answers
// kAXErrorCannotComplete while there is no root for it.
AXElementRef SimulatedAccessibility::createApplication(int pid) {
    return std::make_shared<SimulatedAXElementHandle>(*this, SimulatedAXElementHandle::Kind::application,
                                                      std::weak_ptr<SimulatedAXNode>(), pid);
}

AXElementRef SimulatedAccessibility::createSystemWide() {
    return std::make_shared<SimulatedAXElementHandle>(*this, SimulatedAXElementHandle::Kind::systemWide,
                                                      std::weak_ptr<SimulatedAXNode>(), 0);
}

SimulatedAXNode::Ptr SimulatedAccessibility::application(int pid) {
    std::lock_guard lock(mutex_);
    // The lookup creates an empty slot for a new identifier, which is filled under the same lock,
    // so two threads asking at once get the same root.
    auto& slot = applications_[pid];
    if (!slot) {
        slot = std::make_shared<SimulatedAXNode>(*this, pid, AXRole::application);
        changedLocked();
    }
    return slot;
}

bool SimulatedAccessibility::hasApplication(int pid) const {
    std::lock_guard lock(mutex_);
    return applications_.count(pid) > 0;
}

void SimulatedAccessibility::removeApplication(int pid) {
    std::lock_guard lock(mutex_);
    auto found = applications_.find(pid);
    if (found == applications_.end()) return;
    found->second->invalidateLocked();
    applications_.erase(found);
    // Latency and responsiveness go with the application, so a later one with the same identifier
    // starts at no latency and answering.
    latency_.erase(pid);
    responding_.erase(pid);
}

void SimulatedAccessibility::setApplicationLatency(int pid, double seconds) {
    std::lock_guard lock(mutex_);
    // The application need not exist yet, as the figure is kept by process identifier and read
    // when a message is charged.
    latency_[pid] = std::max(seconds, 0.0);
}

void SimulatedAccessibility::setApplicationResponding(int pid, bool responding) {
    std::lock_guard lock(mutex_);
    responding_[pid] = responding;
}

// Every call makes a new handle with no time-out of its own; `isEqual` and `hash` go by the node,
// so two handles of one node still compare equal. It reads nothing that changes, so it works with
// or without the lock held.
AXElementRef SimulatedAccessibility::elementFor(const SimulatedAXNode::Ptr& node) {
    if (!node) return nullptr;
    return std::make_shared<SimulatedAXElementHandle>(*this, SimulatedAXElementHandle::Kind::node, node, node->pid());
}

// For an application handle this is the root, for the system-wide element null.
// `setAttributeValue` calls it with the lock already held, which is one reason why the mutex is
// recursive.
SimulatedAXNode::Ptr SimulatedAccessibility::nodeFor(const AXElementRef& element) const {
    auto handle = std::dynamic_pointer_cast<SimulatedAXElementHandle>(element);
    if (!handle || !handle->belongsTo(*this)) return nullptr;
    std::lock_guard lock(mutex_);
    return handle->resolve();
}

int SimulatedAccessibility::messageCount() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

// Counts attempts, including reads that fail, and reads of parameterized attributes under the same
// names.
int SimulatedAccessibility::readCount(const std::string& attribute) const {
    std::lock_guard lock(mutex_);
    auto found = reads_.find(attribute);
    return found == reads_.end() ? 0 : found->second;
}

int SimulatedAccessibility::hitTestCount() const {
    std::lock_guard lock(mutex_);
    return hitTests_;
}

void SimulatedAccessibility::resetCounters() {
    std::lock_guard lock(mutex_);
    messages_ = 0;
    hitTests_ = 0;
    reads_.clear();
}

// The caller holds the lock. Latencies add up: 0.5 for the application, 0.25 for the element and
// 0.25 extra cost 1.0. With a time-out of 2 or exactly 1.0 the clock moves by 1.0 and the message
// succeeds; with 0.5 it moves by 0.5 and the message fails. An application that does not answer
// uses up the full time-out whatever the cost.
AXError SimulatedAccessibility::beginMessage(const SimulatedAXNode::Ptr& node, int pid, float handleTimeout,
                                             double extraLatency) {
    ++messages_;
    // A handle's own time-out wins when it is above zero; otherwise the default set through the
    // system-wide element applies.
    double timeout = handleTimeout > 0 ? static_cast<double>(handleTimeout) : defaultTimeout_;
    auto responding = responding_.find(pid);
    bool answers = responding == responding_.end() || responding->second;
    auto appLatency = latency_.find(pid);
    double cost = (appLatency == latency_.end() ? 0.0 : appLatency->second) + (node ? node->latency_ : 0.0) + extraLatency;
    // Without a virtual clock there is nothing to advance, so the cost and the time-out play no
    // part.
    if (!clock_) return answers ? kAXErrorSuccess : kAXErrorCannotComplete;
    if (!answers || cost > timeout) {
        clock_->advanceBy(timeout);
        return kAXErrorCannotComplete;
    }
    if (cost > 0) clock_->advanceBy(cost);
    return kAXErrorSuccess;
}

// A node that is not hit-testable, or whose frame misses the point, shuts off its whole subtree,
// even children that reach outside it. Take a window of 100 by 100 at the origin, in it a group
// without a frame, and in that a button of 20 by 20 at (10, 10). Point (15, 15) finds the button
// through the group; at (50, 50) the group yields nothing and the window itself is the answer.
SimulatedAXNode::Ptr SimulatedAccessibility::deepestAtLocked(const SimulatedAXNode::Ptr& node, Point point) {
    if (!node->hitTestable_) return nullptr;
    auto frame = node->frameLocked();
    if (frame && !frame->contains(point)) return nullptr;
    for (const auto& child : node->children_) {
        if (auto found = deepestAtLocked(child, point)) return found;
    }
    return frame ? node : nullptr;
}

// Windows are tried in child order, so the first child counts as the frontmost. Children of the
// root with another role are passed over, and a window without a boolean minimized value counts as
// open.
SimulatedAXNode::Ptr SimulatedAccessibility::hitTestLocked(int pid, Point point) const {
    auto app = applications_.find(pid);
    if (app == applications_.end()) return nullptr;
    for (const auto& window : app->second->children_) {
        if (window->role_ != AXRole::window) continue;
        auto minimized = window->attributes_.find(AXAttribute::minimized);
        if (minimized != window->attributes_.end()) {
            const auto* value = std::get_if<AXValue>(&minimized->second);
            if (value && value->boolean().value_or(false)) continue;
        }
        if (auto found = deepestAtLocked(window, point)) return found;
    }
    return nullptr;
}

AXError SimulatedAXElementHandle::copyAttributeValue(const std::string& attribute, AXValue& value) const {
    std::lock_guard lock(tree_.mutex_);
    SimulatedAXNode::Ptr node;
    // Counted before the message begins, so a read that times out or meets a dead element shows up
    // in `readCount` as well.
    ++tree_.reads_[attribute];
    if (AXError error = begin(node); error != kAXErrorSuccess) return error;
    // The order decides which answer wins: a set error first, then a stored value, then one worked
    // out from the tree. The message has been paid for by then, so an answer with an error takes
    // as long as one with a value.
    if (auto error = node->errors_.find(attribute); error != node->errors_.end()) return error->second;
    auto toElements = [&](const std::vector<std::weak_ptr<SimulatedAXNode>>& nodes) {
        AXValue::Elements elements;
        for (const auto& weak : nodes) {
            // Targets that no longer exist are left out; the list just gets shorter and the read
            // does not fail.
            if (auto target = weak.lock()) elements.push_back(tree_.elementFor(target));
        }
        return elements;
    };
    if (auto found = node->attributes_.find(attribute); found != node->attributes_.end()) {
        if (const auto* plain = std::get_if<AXValue>(&found->second)) {
            if (plain->isNone()) return kAXErrorNoValue;
            value = *plain;
            return kAXErrorSuccess;
        }
        if (const auto* weak = std::get_if<std::weak_ptr<SimulatedAXNode>>(&found->second)) {
            auto target = weak->lock();
            if (!target) return kAXErrorNoValue;
            value = AXValue(tree_.elementFor(target));
            return kAXErrorSuccess;
        }
        // The remaining kind of stored value is a list. When its targets have all gone the read
        // succeeds with an empty list, while a single lost target answers kAXErrorNoValue.
        value = AXValue(toElements(std::get<std::vector<std::weak_ptr<SimulatedAXNode>>>(found->second)));
        return kAXErrorSuccess;
    }
    if (attribute == AXAttribute::role) {
        value = AXValue(node->role_);
        return kAXErrorSuccess;
    }
    // The search starts at the parent, so a window does not answer itself. For an element in a
    // sheet within a window the sheet is met first and is the answer.
    if (attribute == "AXWindow") {
        // The window (or sheet) the element lies in.
        for (auto ancestor = node->parent_.lock(); ancestor; ancestor = ancestor->parent_.lock()) {
            if (ancestor->role_ == AXRole::window || ancestor->role_ == AXRole::sheet) {
                value = AXValue(tree_.elementFor(ancestor));
                return kAXErrorSuccess;
            }
        }
        return kAXErrorNoValue;
    }
    if (attribute == AXAttribute::parent) {
        auto parent = node->parent_.lock();
        if (!parent) return kAXErrorNoValue;
        value = AXValue(tree_.elementFor(parent));
        return kAXErrorSuccess;
    }
    if (attribute == AXAttribute::window) {
        // The nearest enclosing window.
        for (auto ancestor = node->parent_.lock(); ancestor; ancestor = ancestor->parent_.lock()) {
            if (ancestor->role_ != AXRole::window) continue;
            value = AXValue(tree_.elementFor(ancestor));
            return kAXErrorSuccess;
        }
        return kAXErrorNoValue;
    }
    // Children come in tree order whatever their role, while the window list keeps just the
    // children that are windows. On an element that is not an application the window list falls
    // through to the unsupported error.
    if (attribute == AXAttribute::children || attribute == AXAttribute::childrenInNavigationOrder ||
        (attribute == AXAttribute::windows && node->role_ == AXRole::application)) {
        AXValue::Elements elements;
        for (const auto& child : node->children_) {
            if (attribute == AXAttribute::windows && child->role_ != AXRole::window) continue;
            elements.push_back(tree_.elementFor(child));
        }
        value = AXValue(std::move(elements));
        return kAXErrorSuccess;
    }
    return kAXErrorAttributeUnsupported;
}

AXError SimulatedAXElementHandle::copyAttributeNames(std::vector<std::string>& names) const {
    std::lock_guard lock(tree_.mutex_);
    SimulatedAXNode::Ptr node;
    if (AXError error = begin(node); error != kAXErrorSuccess) return error;
    names.assign(std::begin(kComputed), std::end(kComputed));
    if (node->role_ == AXRole::application) names.emplace_back(AXAttribute::windows);
    for (const auto& [name, stored] : node->attributes_) {
        // A stored attribute may share its name with one already listed. With "AXRole" and
        // "AXTitle" stored, an ordinary element gives the four fixed names and then "AXTitle",
        // with "AXRole" once.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return kAXErrorSuccess;
}

AXError SimulatedAXElementHandle::isAttributeSettable(const std::string& attribute, bool& settable) const {
    std::lock_guard lock(tree_.mutex_);
    SimulatedAXNode::Ptr node;
    if (AXError error = begin(node); error != kAXErrorSuccess) return error;
    auto found = node->settable_.find(attribute);
    // An attribute without an entry, even an unknown one, answers false with success and not an
    // error.
    settable = found != node->settable_.end() && found->second;
    return kAXErrorSuccess;
}

AXError SimulatedAXElementHandle::setAttributeValue(const std::string& attribute, const AXValue& value) {
    std::function<void(const AXValue&)> handler;
    {
        std::lock_guard lock(tree_.mutex_);
        double writeLatency = 0;
        // The write latency is looked up before `begin`, because the whole cost must be known when
        // the message is charged and compared with the time-out. A missing node is left for
        // `begin` to report.
        if (auto target = resolve()) {
            if (auto found = target->writeLatency_.find(attribute); found != target->writeLatency_.end()) {
                writeLatency = found->second;
            }
        }
        SimulatedAXNode::Ptr node;
        if (AXError error = begin(node, writeLatency); error != kAXErrorSuccess) return error;
        // A general error outranks a write error, and both outrank the settable check, so a test
        // can make a write fail with a chosen error on an attribute that was not made settable.
        // Nothing has been stored at this point.
        if (auto error = node->errors_.find(attribute); error != node->errors_.end()) return error->second;
        if (auto error = node->writeErrors_.find(attribute); error != node->writeErrors_.end()) return error->second;
        auto settable = node->settable_.find(attribute);
        if (settable == node->settable_.end() || !settable->second) return kAXErrorAttributeUnsupported;
        // An element is stored as a weak reference to its node, not as the caller's handle, so
        // later reads give fresh handles. A handle of another tree, or one whose node is gone, is
        // refused and the old value stays.
        if (auto element = value.element()) {
            auto target = tree_.nodeFor(element);
            if (!target) return kAXErrorIllegalArgument;
            node->storeLocked(attribute, std::weak_ptr<SimulatedAXNode>(target));
        } else {
            node->storeLocked(attribute, value);
        }
        tree_.changedLocked();
        if (auto found = node->setHandlers_.find(attribute); found != node->setHandlers_.end()) handler = found->second;
    }
    // The handler was copied under the lock and runs after its release, so it may block, change
    // the tree or replace itself. It receives the value as the caller passed it, and the store has
    // already happened.
    if (handler) handler(value);
    return kAXErrorSuccess;
}

AXError SimulatedAXElementHandle::copyActionNames(std::vector<std::string>& names) const {
    std::lock_guard lock(tree_.mutex_);
    SimulatedAXNode::Ptr node;
    if (AXError error = begin(node); error != kAXErrorSuccess) return error;
    names.clear();
    // Actions with a set error are listed too, as the error takes effect when the action is
    // performed.
    for (const auto& [name, action] : node->actions_) names.push_back(name);
    return kAXErrorSuccess;
}

AXError SimulatedAXElementHandle::performAction(const std::string& action) {
    std::function<void()> handler;
    {
        std::lock_guard lock(tree_.mutex_);
        SimulatedAXNode::Ptr node;
        if (AXError error = begin(node); error != kAXErrorSuccess) return error;
        // Checked before the action is looked up, so an error can be given to an action that was
        // never registered.
        if (auto error = node->actionErrors_.find(action); error != node->actionErrors_.end()) return error->second;
        auto found = node->actions_.find(action);
        if (found == node->actions_.end()) return kAXErrorActionUnsupported;
        handler = found->second;
    }
    if (handler) handler();
    return kAXErrorSuccess;
}

AXError SimulatedAXElementHandle::copyElementAtPosition(float x, float y, AXElementRef& element) const {
    Point point{static_cast<double>(x), static_cast<double>(y)};
    int targetPid = pid_;
    // The window list is read before the tree's lock is taken, so the two are separate snapshots;
    // the application may have left the tree in between, which the lookup below answers with no
    // value.
    if (kind_ == Kind::systemWide) {
        // The topmost visible window at the point decides which application answers; the
        // application's click-through windows are passed over, as the mouse passes them.
        auto windows = tree_.windowServer_.onScreenWindowList();
        const auto passThrough = tree_.windowServer_.passThroughWindowNumbers();
        std::optional<int> owner;
        for (const auto& entry : windowEntries(windows)) {
            const auto* info = entry.dictionaryValue();
            if (!info) continue;
            if (auto number = info->find(WindowListKey::number); number != info->end() && number->second.numberValue() &&
                std::find(passThrough.begin(), passThrough.end(), static_cast<int>(*number->second.numberValue())) !=
                    passThrough.end()) {
                continue;
            }
            auto alpha = info->find(WindowListKey::alpha);
            // A missing or non-numeric alpha counts as opaque; a fully transparent window lets the
            // search go on to the one behind it.
            if (alpha != info->end() && alpha->second.numberValue().value_or(1.0) <= 0) continue;
            auto bounds = info->find(WindowListKey::bounds);
            if (bounds == info->end()) continue;
            auto rect = rectFromWindowBounds(bounds->second);
            if (!rect || !rect->contains(point)) continue;
            // The first window that passes the filters ends the search. If it names no owner, the
            // answer is no value and windows behind it are not tried.
            auto pid = info->find(WindowListKey::ownerPID);
            if (pid != info->end() && pid->second.numberValue()) owner = static_cast<int>(*pid->second.numberValue());
            break;
        }
        std::lock_guard lock(tree_.mutex_);
        ++tree_.hitTests_;
        if (!owner) return kAXErrorNoValue;
        auto app = tree_.applications_.find(*owner);
        if (app == tree_.applications_.end()) return kAXErrorNoValue;
        // Charged directly, because `begin` refuses the system-wide element. The latency and
        // responsiveness are those of the owning application.
        if (AXError error = tree_.beginMessage(app->second, *owner, timeout_.load(), 0); error != kAXErrorSuccess) {
            return error;
        }
        // The window list has merely chosen the application; its own tree is searched from its
        // first window, not from the window that was found.
        auto found = tree_.hitTestLocked(*owner, point);
        if (!found) return kAXErrorNoValue;
        element = tree_.elementFor(found);
        return kAXErrorSuccess;
    }
    if (kind_ != Kind::application) return kAXErrorIllegalArgument;
    std::lock_guard lock(tree_.mutex_);
    ++tree_.hitTests_;
    SimulatedAXNode::Ptr node;
    if (AXError error = begin(node); error != kAXErrorSuccess) return error;
    auto found = tree_.hitTestLocked(targetPid, point);
    if (!found) return kAXErrorNoValue;
    element = tree_.elementFor(found);
    return kAXErrorSuccess;
}

// No message is charged, so this answers at once even for an application set not to answer. An
// application handle gives its identifier whether or not the application exists.
AXError SimulatedAXElementHandle::pid(int& pid) const {
    if (kind_ == Kind::systemWide) return kAXErrorIllegalArgument;
    std::lock_guard lock(tree_.mutex_);
    if (kind_ == Kind::node) {
        auto node = node_.lock();
        if (!node || !node->valid_) return kAXErrorInvalidUIElement;
    }
    pid = pid_;
    return kAXErrorSuccess;
}

AXError SimulatedAXElementHandle::setMessagingTimeout(float seconds) {
    if (seconds < 0) return kAXErrorIllegalArgument;
    // On the system-wide element the value becomes the tree's default, which applies at once to
    // handles without a time-out of their own; zero restores the built-in default. On other
    // handles zero means following that default again.
    if (kind_ == Kind::systemWide) {
        std::lock_guard lock(tree_.mutex_);
        tree_.defaultTimeout_ = seconds > 0 ? static_cast<double>(seconds) : SimulatedAccessibility::kDefaultMessagingTimeout;
        return kAXErrorSuccess;
    }
    timeout_.store(seconds);
    return kAXErrorSuccess;
}

bool SimulatedAXElementHandle::isEqual(const AXElement& other) const {
    const auto* handle = dynamic_cast<const SimulatedAXElementHandle*>(&other);
    if (!handle || &handle->tree_ != &tree_) return false;
    if (kind_ == Kind::systemWide || handle->kind_ == Kind::systemWide) return kind_ == handle->kind_;
    std::lock_guard lock(tree_.mutex_);
    auto mine = resolve();
    auto theirs = handle->resolve();
    // An application handle and a node handle of the same root are equal, since the resolved nodes
    // are compared and not the kinds. If one node is gone and the other is not, the handles
    // differ.
    if (mine || theirs) return mine == theirs;
    // With both nodes gone, neither weak pointer ordering before the other means they shared an
    // owner. This still works after the node's death, so two handles of one lost element stay
    // equal while those of different lost elements do not.
    return kind_ == handle->kind_ && pid_ == handle->pid_ && node_.owner_before(handle->node_) == false &&
           handle->node_.owner_before(node_) == false;
}

AXError SimulatedAXElementHandle::copyParameterizedAttributeNames(std::vector<std::string>& names) const {
    std::lock_guard lock(tree_.mutex_);
    SimulatedAXNode::Ptr node;
    if (AXError error = begin(node); error != kAXErrorSuccess) return error;
    names.clear();
    for (const auto& [name, handler] : node->parameterized_) names.push_back(name);
    return kAXErrorSuccess;
}

AXError SimulatedAXElementHandle::copyParameterizedAttributeValue(const std::string& attribute,
                                                                  const AXTextRange& range, AXValue& value) const {
    SimulatedAXNode::RangeHandler handler;
    {
        std::lock_guard lock(tree_.mutex_);
        SimulatedAXNode::Ptr node;
        ++tree_.reads_[attribute];
        if (AXError error = begin(node); error != kAXErrorSuccess) return error;
        if (auto error = node->errors_.find(attribute); error != node->errors_.end()) return error->second;
        auto found = node->parameterized_.find(attribute);
        if (found == node->parameterized_.end()) return kAXErrorAttributeUnsupported;
        handler = found->second;
    }
    // Called without the lock, so it may read the tree or take its time. Its error code goes to
    // the caller unchanged.
    return handler(range, value);
}

std::size_t SimulatedAXElementHandle::hash() const {
    std::lock_guard lock(tree_.mutex_);
    // Hashing the node's address matches `isEqual`, where an application handle equals a node
    // handle of its root. With no node the process identifier is used, which equal handles share.
    if (auto node = resolve()) return std::hash<const SimulatedAXNode*>{}(node.get());
    return std::hash<int>{}(pid_);
}

}  // namespace kestrune
