#pragma once

namespace kestrune {

// The distributed notice that announces a change of the Accessibility permission.
inline constexpr const char* kAccessibilityApiNotification = "com.apple.accessibility.api";

// The process's Accessibility permission.
class Accessibility {
public:
    virtual ~Accessibility() = default;
    // Whether this process is trusted now; never prompts.
    virtual bool isProcessTrusted() const = 0;
    // The same answer, asking the system to show its permission prompt when not trusted.
    virtual bool isProcessTrustedWithPrompt() = 0;
};

}  // namespace kestrune
