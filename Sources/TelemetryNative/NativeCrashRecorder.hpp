#pragma once

#include "Platform/CrashReport.hpp"
#include "Platform/CrashReporter.hpp"
#include "TelemetryCore/TelemetryCrash.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {

// Captures native crashes of the application (fatal signals and uncaught exceptions) through the
// platform's crash reporter and, on the next launch, turns the one pending report into a
// TelemetryCrash with the version that crashed.
class NativeCrashRecorder {
public:
    struct Pending {
        std::optional<std::string> version;  // passed through TelemetryEvent::safeVersion
        TelemetryCrash crash;
    };

    static constexpr std::size_t kMaximumReportSize = 262144;
    // The update framework's folder inside the application bundle; its code is the `updater` image.
    static constexpr const char* kUpdateFrameworkFolder = "Updater.framework";

    // Creates `directory` (0700, intermediate folders too), tightens it to 0700 and configures a
    // crash reporter over it with the main bundle's versions; nothing is enabled yet. Throws
    // std::system_error when the folder cannot be made or the reporter refuses its configuration.
    explicit NativeCrashRecorder(const std::filesystem::path& directory);

    // Enables the crash reporter for this process; its error is thrown unchanged.
    void start();

    // The pending crash of an earlier run, or none. Whenever a report was there, it is purged, also
    // when it could not be read, was larger than 262144 bytes or did not parse. Never throws.
    std::optional<Pending> takePending();

    // The summary of a parsed report: the crashed thread's first 20 frames, each with its image
    // class, the image's identifier and the offset from the image's base; the marketing version,
    // else the build version; the signal's name.
    static Pending summary(const CrashReport& report);

private:
    std::unique_ptr<CrashReporter> reporter_;
};

}  // namespace kestrune
