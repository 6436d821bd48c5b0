/*
 * Prepares a crash reporter over a private folder and reduces its pending report to a version, a
 * signal name and a short list of frames. Construction only configures the reporter; start must be
 * called before it captures anything. takePending loads, parses, summarises and then purges the
 * report. The summary keeps an image class in place of each path and an offset in place of each
 * address.
 */
#include "TelemetryNative/NativeCrashRecorder.hpp"

#include "Platform/Platform.hpp"
#include "TelemetryCore/TelemetryEvent.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace kestrune {
namespace {

// The tests run in order and the first match wins. The empty check stops an image without a path
// from matching a report without an executable path. The slashes around the framework folder
// demand a whole path component, so "/x/MyUpdater.framework/y" is not the updater.
TelemetryCrash::Frame::Image imageClass(const CrashReport& report, const std::string& path) {
    using Image = TelemetryCrash::Frame::Image;
    // The executable the report names is the application's own code whatever it is called.
    if ((!report.executablePath.empty() && path == report.executablePath) || path.ends_with("/Kestrune") ||
        path.ends_with("/CrashProbe")) {
        return Image::kestrune;
    }
    if (path.find("/" + std::string(NativeCrashRecorder::kUpdateFrameworkFolder) + "/") != std::string::npos) {
        return Image::updater;
    }
    if (path.starts_with("/System/Library/") || path.starts_with("/usr/lib/")) return Image::system;
    return Image::other;
}

}  // namespace

NativeCrashRecorder::NativeCrashRecorder(const std::filesystem::path& directory) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) throw std::system_error(error, "crash report folder");
    // create_directories leaves the mode of an existing folder alone and gives new ones the
    // default permissions, so the mode is set explicitly in both cases.
    if (::chmod(directory.c_str(), 0700) != 0) throw std::system_error(errno, std::generic_category(), "crash report folder");

    const Bundle& bundle = Platform::current().mainBundle;
    CrashReporterConfiguration configuration;
    configuration.folder = directory;
    configuration.maximumReportSize = kMaximumReportSize;
    configuration.marketingVersion = bundle.shortVersion();
    configuration.buildVersion = bundle.buildVersion();
    reporter_ = Platform::current().crashReporting.make(std::move(configuration));
    if (!reporter_) {
        throw std::system_error(std::make_error_code(std::errc::not_supported), "crash reporter configuration");
    }
}

void NativeCrashRecorder::start() { reporter_->enable(); }

std::optional<NativeCrashRecorder::Pending> NativeCrashRecorder::takePending() {
    if (!reporter_->hasPendingReport()) return std::nullopt;
    std::optional<Pending> pending;
    if (auto bytes = reporter_->loadPendingReport(); bytes && bytes->size() <= kMaximumReportSize) {
        if (auto report = CrashReport::parse(*bytes)) pending = summary(*report);
    }
    // Reached whether or not a summary was made, so an unusable report does not come back at every
    // launch. `pending` holds its own data by now.
    reporter_->purgePendingReport();
    return pending;
}

NativeCrashRecorder::Pending NativeCrashRecorder::summary(const CrashReport& report) {
    std::vector<TelemetryCrash::Frame> frames;
    for (const auto& thread : report.threads) {
        if (!thread.crashed) continue;
        for (auto address : thread.frames) {
            if (frames.size() == TelemetryCrash::kMaximumFrames) break;
            const CrashReport::Image* image = report.imageContaining(address);
            if (!image) {
                // An address outside every image still gets a frame, so the later frames keep
                // their positions in the stack.
                frames.emplace_back(TelemetryCrash::Frame::Image::other, std::nullopt, std::nullopt);
                continue;
            }
            std::optional<std::string> offset;
            // The offset stays the same wherever the image was loaded: address 0x1050 in an image
            // based at 0x1000 lies 0x50 in. An address below the base gets no offset.
            if (address >= image->base) offset = CrashReport::hex(address - image->base);
            std::optional<std::string> uuid;
            if (image->uuid) {
                std::string text;
                // Drops hyphens and lowers ASCII letters, so "AB-1C" becomes "ab1c" and
                // identifiers compare equal however they were written.
                for (char c : *image->uuid) {
                    if (c == '-') continue;
                    text.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
                }
                uuid = text;
            }
            frames.emplace_back(imageClass(report, image->path), std::move(uuid), std::move(offset));
        }
        // Only the first thread marked as crashed is used. Without one the frame list stays empty
        // and the crash still carries its signal name.
        break;
    }
    Pending pending;
    pending.version = TelemetryEvent::safeVersion(report.marketingVersion);
    if (!pending.version) pending.version = TelemetryEvent::safeVersion(report.buildVersion);
    pending.crash = TelemetryCrash(report.signalName.empty() ? "other" : report.signalName, std::move(frames));
    return pending;
}

}  // namespace kestrune
