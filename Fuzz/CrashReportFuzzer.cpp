// A pending crash report as the next start finds it: written by a signal handler that may have
// been cut short, or damaged on the disk. What is accepted reads back the same from its own text,
// and its summary for an error report keeps only what may leave the process.
#include "FuzzSupport.hpp"

#include "Platform/CrashReport.hpp"
#include "TelemetryCore/TelemetryEvent.hpp"
#include "TelemetryNative/NativeCrashRecorder.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string_view>

using namespace kestrune;

namespace {

bool isHex(std::string_view text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto report = CrashReport::parse(bytes);
    if (!report) return 0;

    FUZZ_CHECK(report->signalNumber > 0);
    FUZZ_CHECK(report->threads.size() <= CrashReport::kMaximumThreads);
    FUZZ_CHECK(report->images.size() <= CrashReport::kMaximumImages);
    std::size_t frames = 0;
    for (const auto& thread : report->threads) frames += thread.frames.size();
    FUZZ_CHECK(frames <= CrashReport::kMaximumFrames);
    for (const auto& image : report->images) FUZZ_CHECK(image.end > image.base);

    // Its own text reads back as the same report, and writing that again changes nothing.
    const std::string text = report->text();
    auto again = CrashReport::parse(text);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->text() == text);
    FUZZ_CHECK(again->signalNumber == report->signalNumber && again->signalName == report->signalName);
    FUZZ_CHECK(again->executablePath == report->executablePath && again->images.size() == report->images.size());
    // A report cut anywhere before its last line is refused.
    FUZZ_CHECK(!CrashReport::parse(std::string_view(text).substr(0, text.size() - 1)));

    // The summary: at most 20 frames of the crashed thread, each identifier 32 and each offset 1 to
    // 16 hexadecimal digits, and nothing but the class for system and other images.
    auto pending = NativeCrashRecorder::summary(*report);
    FUZZ_CHECK(pending.crash.frames.size() <= TelemetryCrash::kMaximumFrames);
    for (const auto& frame : pending.crash.frames) {
        if (frame.uuid) FUZZ_CHECK(frame.uuid->size() == 32 && isHex(*frame.uuid));
        if (frame.offset) FUZZ_CHECK(!frame.offset->empty() && frame.offset->size() <= 16 && isHex(*frame.offset));
        using Image = TelemetryCrash::Frame::Image;
        if (frame.image == Image::system || frame.image == Image::other) FUZZ_CHECK(!frame.uuid && !frame.offset);
    }
    if (pending.version) FUZZ_CHECK(TelemetryEvent::safeVersion(*pending.version) == pending.version);
    FUZZ_CHECK(TelemetryCrash::fromJson(pending.crash.toJson()) == pending.crash);
    return 0;
}
