#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The addresses of the services the build names (error reports, analytics, feedback): a host is a
// host name or address with an optional port, written with letters, digits, "-", "." and ":"
// only, so that nothing of a path, user, query or fragment can ride along.
struct ServiceAddress {
    static bool isHost(std::string_view host);
    // "https://" and a host, without anything after it.
    static bool isOrigin(std::string_view text);
    // "https://" + host + path, or none when `host` is not a host.
    static std::optional<std::string> https(std::string_view host, std::string_view path);
    // "https://" + host + path when that text parses as an HTTPS URL with a host (a name or a
    // bracketed IPv6 address, an optional port up to 65535), exactly `path`, and no user, query or
    // fragment; otherwise none.
    static std::optional<std::string> parsedHttps(std::string_view host, std::string_view path);
};

}  // namespace kestrune
