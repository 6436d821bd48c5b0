/*
 * Turns release channels into text and back, and decides which feed items a channel takes; the
 * text forms match exactly, including case, so a written channel reads back as itself.
 */
#include "Kestrune/Updates/KestruneReleaseChannel.hpp"

namespace kestrune {

const char* toString(KestruneReleaseChannel channel) {
    return channel == KestruneReleaseChannel::beta ? "beta" : "stable";
}

std::optional<KestruneReleaseChannel> releaseChannelFromString(const std::string& text) {
    if (text == "stable") return KestruneReleaseChannel::stable;
    if (text == "beta") return KestruneReleaseChannel::beta;
    return std::nullopt;
}

bool accepts(KestruneReleaseChannel channel, const std::optional<std::string>& appcastChannel) {
    if (channel == KestruneReleaseChannel::beta) return appcastChannel && *appcastChannel == "beta";
    return !appcastChannel || *appcastChannel == "stable";
}

}  // namespace kestrune
