#pragma once

#include <array>
#include <optional>
#include <string>

namespace kestrune {

// The two release channels the application is published on.
enum class KestruneReleaseChannel { stable, beta };

inline constexpr std::array<KestruneReleaseChannel, 2> kAllReleaseChannels{KestruneReleaseChannel::stable,
                                                                          KestruneReleaseChannel::beta};

const char* toString(KestruneReleaseChannel channel);
// "stable" or "beta" exactly; none for any other text.
std::optional<KestruneReleaseChannel> releaseChannelFromString(const std::string& text);

// Whether a feed item naming `appcastChannel` (none: it names no channel) belongs to `channel`:
// stable takes items without a channel and "stable" ones, beta only "beta" ones.
bool accepts(KestruneReleaseChannel channel, const std::optional<std::string>& appcastChannel);

}  // namespace kestrune
