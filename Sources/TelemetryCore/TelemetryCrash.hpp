#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The summary of a native crash: the signal and the crashed thread's frames, each reduced to the
// class of its image, the image's identifier and the offset in it.
struct TelemetryCrash {
    // Raw values "SIGABRT", "SIGBUS", "SIGFPE", "SIGILL", "SIGSEGV", "SIGTRAP", "other".
    enum class Signal { sigabrt, sigbus, sigfpe, sigill, sigsegv, sigtrap, other };

    struct Frame {
        // Raw values "kestrune" (the application's own code), "updater" (the update framework's),
        // "system" (the operating system's libraries), "other".
        enum class Image { kestrune, updater, system, other };

        Image image = Image::other;
        std::optional<std::string> uuid;    // 32 hexadecimal digits
        std::optional<std::string> offset;  // 1 to 16 hexadecimal digits

        Frame() = default;
        // Keeps only what may leave the process: nothing but the class for `system` and `other`;
        // for the others an identifier of exactly 32 and an offset of 1 to 16 hexadecimal digits
        // (either case, unchanged), each dropped otherwise.
        Frame(Image image, std::optional<std::string> uuid, std::optional<std::string> offset);

        bool operator==(const Frame&) const = default;
        nlohmann::json toJson() const;
        static Frame fromJson(const nlohmann::json& json);  // as stored; throws on a wrong shape
    };

    static constexpr std::size_t kMaximumFrames = 20;

    Signal signal = Signal::other;
    std::vector<Frame> frames;

    TelemetryCrash() = default;
    // The signal by its exact name (anything else is `other`); the first 20 frames.
    TelemetryCrash(std::string_view signalName, std::vector<Frame> frames);

    bool operator==(const TelemetryCrash&) const = default;
    nlohmann::json toJson() const;
    static TelemetryCrash fromJson(const nlohmann::json& json);  // as stored; throws on a wrong shape
};

std::string_view toString(TelemetryCrash::Signal signal);
std::optional<TelemetryCrash::Signal> telemetrySignalFromString(std::string_view text);
std::string_view toString(TelemetryCrash::Frame::Image image);
std::optional<TelemetryCrash::Frame::Image> telemetryImageFromString(std::string_view text);

}  // namespace kestrune
