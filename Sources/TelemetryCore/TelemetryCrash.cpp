/*
 * Builds a crash summary within limits and carries it through JSON. There are two ways in: the
 * constructors that take arguments filter them, cutting the frame list and dropping identifiers,
 * while the fromJson functions fill default-made values field by field and so keep what was
 * stored. TelemetryEvent::withinRules later passes decoded frames through the filtering
 * constructor.
 */
#include "TelemetryCore/TelemetryCrash.hpp"

#include "TelemetryCore/TelemetryJson.hpp"
#include "TelemetryCore/TelemetryRawValues.hpp"

namespace kestrune {
namespace {

constexpr TelemetryRawValues<TelemetryCrash::Signal, 7> kSignals{
    {"SIGABRT", "SIGBUS", "SIGFPE", "SIGILL", "SIGSEGV", "SIGTRAP", "other"}};
constexpr TelemetryRawValues<TelemetryCrash::Frame::Image, 4> kImages{{"kestrune", "updater", "system", "other"}};

// Both length bounds are inclusive. Explicit ranges keep the test to ASCII digits whatever the
// locale.
bool isHexDigits(const std::string& text, std::size_t least, std::size_t most) {
    if (text.size() < least || text.size() > most) return false;
    for (char c : text) {
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

}  // namespace

std::string_view toString(TelemetryCrash::Signal signal) { return kSignals.name(signal); }
std::optional<TelemetryCrash::Signal> telemetrySignalFromString(std::string_view text) { return kSignals.parse(text); }
std::string_view toString(TelemetryCrash::Frame::Image image) { return kImages.name(image); }
std::optional<TelemetryCrash::Frame::Image> telemetryImageFromString(std::string_view text) {
    return kImages.parse(text);
}

TelemetryCrash::Frame::Frame(Image image, std::optional<std::string> uuid, std::optional<std::string> offset)
    : image(image) {
    // Returning here leaves both members empty, whatever was passed for these images.
    if (image == Image::system || image == Image::other) return;
    // The parameters hide the members of the same name, hence `this->`. A 31-digit identifier is
    // dropped while a valid offset beside it stays.
    if (uuid && isHexDigits(*uuid, 32, 32)) this->uuid = std::move(uuid);
    if (offset && isHexDigits(*offset, 1, 16)) this->offset = std::move(offset);
}

nlohmann::json TelemetryCrash::Frame::toJson() const {
    nlohmann::json json = {{"image", toString(image)}};
    if (uuid) json["uuid"] = *uuid;
    if (offset) json["offset"] = *offset;
    return json;
}

TelemetryCrash::Frame TelemetryCrash::Frame::fromJson(const nlohmann::json& json) {
    using namespace TelemetryJson;
    Frame frame;
    frame.image = enumeration(required(json, "image"), telemetryImageFromString);
    if (auto* value = optional(json, "uuid")) frame.uuid = string(*value);
    if (auto* value = optional(json, "offset")) frame.offset = string(*value);
    return frame;
}

// An unlisted name such as "SIGKILL" becomes `other` here, while decoding refuses it.
TelemetryCrash::TelemetryCrash(std::string_view signalName, std::vector<Frame> frames)
    : signal(kSignals.parse(signalName).value_or(Signal::other)), frames(std::move(frames)) {
    // The parameter has been moved from by now, so the member must be the one measured: of 25
    // frames the first 20 stay.
    if (this->frames.size() > kMaximumFrames) this->frames.resize(kMaximumFrames);
}

nlohmann::json TelemetryCrash::toJson() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& frame : frames) list.push_back(frame.toJson());
    return {{"signal", toString(signal)}, {"frames", std::move(list)}};
}

TelemetryCrash TelemetryCrash::fromJson(const nlohmann::json& json) {
    using namespace TelemetryJson;
    TelemetryCrash crash;
    crash.signal = enumeration(required(json, "signal"), telemetrySignalFromString);
    // One malformed frame throws and gives up the whole crash.
    for (const auto& frame : array(required(json, "frames"))) crash.frames.push_back(Frame::fromJson(frame));
    return crash;
}

}  // namespace kestrune
