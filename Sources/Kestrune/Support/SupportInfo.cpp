/*
 * Gathers the application's state from several sources and joins it into one text, a line for each
 * item. The bundle, the system version and one connection snapshot feed the fixed lines at the
 * top; the lines of the updater, the update framework and the keyboard statistics are collected
 * before them but placed last. Values that may be missing get a fallback word, so the fixed lines
 * are present in every case.
 */
#include "Kestrune/Support/SupportInfo.hpp"

#include "Kestrune/Connection/ConnectionDiagnostics.hpp"
#include "Kestrune/Foundation/KestruneLocalization.hpp"
#include "Kestrune/Support/SupportDiagnostics.hpp"
#include "Kestrune/Updates/KestruneUpdater.hpp"
#include "Platform/Platform.hpp"

namespace kestrune {
namespace {

const char* yesNo(bool value) { return value ? "yes" : "no"; }

// The fallback stands in for a missing key and equally for an entry that is not a string.
std::string infoText(const Bundle& bundle, const std::string& key, const char* fallback) {
    auto found = bundle.infoDictionary().find(key);
    if (found != bundle.infoDictionary().end()) {
        if (const std::string* text = found->second.stringValue()) return *text;
    }
    return fallback;
}

}  // namespace

// Decided when the code is built, not by the machine it runs on: an Intel build run under
// translation on Apple silicon still says "Intel".
const char* SupportInfo::architecture() {
#if defined(__x86_64__)
    return "Intel";
#elif defined(__aarch64__)
    return "Apple silicon";
#else
    return "unknown";
#endif
}

std::string SupportInfo::current() {
    Platform& platform = Platform::current();
    const Bundle& bundle = platform.mainBundle;
    const std::string channel = infoText(bundle, "KestruneReleaseChannel", "stable");
    const std::string build = infoText(bundle, "CFBundleVersion", "?");
    const std::string identifier = infoText(bundle, "CFBundleIdentifier", "?");
    const OperatingSystemVersion system = platform.screenCapture.operatingSystemVersion();
    // A single capture serves all the connection lines, so they describe the same moment and
    // cannot contradict each other.
    const ConnectionSnapshot snapshot = ConnectionDiagnostics::capture();

    std::vector<std::string> trailing = KestruneUpdater::shared().diagnosticLines();
    for (auto& line : SupportDiagnostics::updaterLines(UserDefaults::standard())) trailing.push_back(std::move(line));
    trailing.push_back(SupportDiagnostics::keyboardLine(KeyboardContextAgeStats::shared().value()));

    std::vector<std::string> lines;
    lines.push_back("Kestrune " + snapshot.appVersion + " (build " + build + ", channel " + channel + "), " + identifier);
    lines.push_back("macOS " + system.dotted() + ", " + architecture());
    // The running state belongs to the installed case only; without Lightroom the line ends at
    // "not found".
    lines.push_back("Lightroom Classic: " +
                    (snapshot.lightroomInstalled ? snapshot.lightroomVersion.value_or("unknown version") +
                                                       ", running: " + yesNo(snapshot.lightroomRunning)
                                                 : std::string("not found")));
    // The needed version is given even without a plug-in, as in "Plug-in: not installed (this
    // Kestrune needs 5)".
    lines.push_back("Plug-in: " +
                    (snapshot.pluginInstalled ? snapshot.pluginVersion.value_or("unknown") : std::string("not installed")) +
                    " (this Kestrune needs " + snapshot.requiredPluginVersion.value_or("unknown") + ")");
    // The explicit std::string is required: two C strings cannot be joined with +.
    lines.push_back(std::string("Accessibility permission: ") + yesNo(snapshot.accessibilityGranted) +
                    ", plug-in answering: " + yesNo(snapshot.heartbeatFresh));
    lines.push_back("Connection: " + std::string(toString(snapshot.issue())));
    lines.push_back("Language: " + KestruneLocalization::shared().language.get());
    for (auto& line : trailing) lines.push_back(std::move(line));

    std::string text;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        // The separator goes before each line but the first, so three lines get two line feeds and
        // none at the end.
        if (index > 0) text += '\n';
        text += lines[index];
    }
    return text;
}

}  // namespace kestrune
