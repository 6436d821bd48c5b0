/*
 * Passes trust questions to the platform's accessibility service, with a quiet check and a
 * prompting request kept apart so that a routine check cannot bring up a dialog.
 */
#include "CorrectionFeature/AccessibilityPromptGate.hpp"

#include "Platform/Logger.hpp"
#include "Platform/Platform.hpp"

namespace kestrune {
namespace {

const Logger& permissionsLog() {
    // Built on first use and then shared by later requests.
    static const Logger logger("com.kestrune.app", "Permissions");
    return logger;
}

}  // namespace

bool AccessibilityPromptGate::check(const std::string&) { return Platform::current().accessibility.isProcessTrusted(); }

bool AccessibilityPromptGate::request(const std::string& reason) {
    bool trusted = Platform::current().accessibility.isProcessTrustedWithPrompt();
    permissionsLog().info("Accessibility prompt requested by %{public}s: trusted=%{bool,public}d", {reason, trusted});
    return trusted;
}

}  // namespace kestrune
