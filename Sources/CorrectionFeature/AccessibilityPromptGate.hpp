#pragma once

#include <string>

namespace kestrune {

// The one place that asks the system to show its Accessibility permission prompt, and only
// when a user action asks for it. Keeps no state: every request asks the platform again.
class AccessibilityPromptGate {
public:
    AccessibilityPromptGate() = delete;

    // Whether the process is trusted now. Never prompts and records nothing.
    static bool check(const std::string& reason);
    // Asks the system to prompt when the process is not trusted; answers the trust state at
    // once (normally false after a prompt: the user has not decided yet) and logs the request.
    static bool request(const std::string& reason);
};

}  // namespace kestrune
