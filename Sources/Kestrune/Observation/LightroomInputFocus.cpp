/*
 * Decides whether the keyboard focus in another process permits a key press, by asking the
 * accessibility interface. A pass starts at the focused element and climbs through its parents to
 * the window, stopping at the first role or subrole that blocks. The reads share one deadline, and
 * a climb that cannot be completed gives `unknown` instead of a guess.
 */
#include "Kestrune/Observation/LightroomInputFocus.hpp"

#include "Platform/Platform.hpp"

#include <array>
#include <optional>

namespace kestrune {
namespace {

constexpr std::array<std::string_view, 6> kBlockingRoles = {"AXTextField", "AXTextArea", "AXComboBox",
                                                            "AXSheet",     "AXMenu",     "AXMenuItem"};
constexpr std::array<std::string_view, 2> kBlockingSubroles = {"AXDialog", "AXSystemDialog"};
constexpr int kMaximumElements = 8;

template <std::size_t N>
bool listContains(const std::array<std::string_view, N>& list, const std::string& value) {
    for (auto entry : list) {
        if (entry == value) return true;
    }
    return false;
}

}  // namespace

LightroomInputFocus::State LightroomInputFocus::query(int pid, float appTimeout, float itemTimeout, double budget) {
    Platform& platform = Platform::current();
    // The deadline uses uptime, so clock changes do not move it. It is tested before a read, not
    // during one: a read begun 34 ms into a 35 ms budget may still take its own time-out.
    const double deadline = platform.clock.uptime() + budget;
    AXElementRef application = platform.accessibilityElements.createApplication(pid);
    if (!application) return State::unknown;
    application->setMessagingTimeout(appTimeout);

    // A read made after the deadline is not sent and fails, as does any error.
    auto read = [&](AXElement& element, const char* attribute, float timeout) -> std::optional<AXValue> {
        if (platform.clock.uptime() >= deadline) return std::nullopt;
        element.setMessagingTimeout(timeout);
        AXValue value;
        if (element.copyAttributeValue(attribute, value) != kAXErrorSuccess) return std::nullopt;
        return value;
    };

    // The first message crosses into Lightroom to resolve its focus; it runs under the
    // application's time-out, every element read after it under the item time-out.
    auto focused = read(*application, AXAttribute::focusedUIElement, appTimeout);
    if (!focused || !focused->isElement()) return State::unknown;
    AXElementRef element = focused->element();
    AXElementRef window;
    for (int index = 1; index <= kMaximumElements; ++index) {
        auto role = read(*element, AXAttribute::role, itemTimeout);
        // The role is required, since without it a text field could not be told from a harmless
        // element. The subrole is optional.
        if (!role || !role->string()) return State::unknown;
        if (listContains(kBlockingRoles, *role->string())) return State::blocked;
        auto subrole = read(*element, AXAttribute::subrole, itemTimeout);
        if (subrole && subrole->string() && listContains(kBlockingSubroles, *subrole->string())) return State::blocked;
        // This test comes after the blocking lists because a dialog can itself have the window
        // role and differ only in its subrole.
        if (*role->string() == AXRole::window) {
            window = element;
            break;
        }
        auto parent = read(*element, AXAttribute::parent, itemTimeout);
        if (!parent || !parent->isElement()) return State::unknown;
        // The window must be among the first eight elements, counting the focused one; a deeper
        // focus is `unknown`.
        if (index == kMaximumElements) return State::unknown;
        element = parent->element();
    }
    if (!window) return State::unknown;
    auto modal = read(*window, AXAttribute::modal, itemTimeout);
    if (modal) {
        if (auto number = modal->number()) return *number != 0 ? State::blocked : State::allowed;
    }
    return State::allowed;
}

LightroomInputFocus::State LightroomInputFocus::query(int pid) {
    State first = query(pid, 0.008f, 0.005f, 0.035);
    // `blocked` is as final as `allowed` here. The two budgets add up to 235 ms, which a caller
    // must be able to wait.
    if (first != State::unknown) return first;
    return query(pid, 0.12f, 0.08f, 0.2);
}

std::string_view toString(LightroomInputFocus::State state) {
    switch (state) {
    case LightroomInputFocus::State::allowed: return "allowed";
    case LightroomInputFocus::State::blocked: return "blocked";
    case LightroomInputFocus::State::unknown: return "unknown";
    }
    return "unknown";
}

}  // namespace kestrune
