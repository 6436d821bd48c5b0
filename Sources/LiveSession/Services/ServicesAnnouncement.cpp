/*
 * Writes the services' address and public key as one line of JSON and reads such a line back.
 * Reading checks the shape first, then the host, then the key, and gives none at the first miss.
 */
#include "LiveSession/Services/ServicesAnnouncement.hpp"

#include "Platform/Base64.hpp"

#include <nlohmann/json.hpp>

#include <cctype>

namespace kestrune {

std::string ServicesAnnouncement::line() const {
    return nlohmann::json{{"host", host}, {"updatePublicKey", updatePublicKey}}.dump() + "\n";
}

std::optional<ServicesAnnouncement> ServicesAnnouncement::parse(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // The last argument turns exceptions off, so malformed text comes back as a discarded value.
    auto json = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    for (const char* key : {"host", "updatePublicKey"}) {
        auto found = json.find(key);
        if (found == json.end() || !found->is_string()) return std::nullopt;
    }
    ServicesAnnouncement announcement{json["host"].get<std::string>(), json["updatePublicKey"].get<std::string>()};
    constexpr std::string_view prefix = "127.0.0.1:";
    const std::string_view host = announcement.host;
    if (host.substr(0, prefix.size()) != prefix) return std::nullopt;
    const std::string_view port = host.substr(prefix.size());
    // Five digits at most keep stoi from overflowing: "99999" still converts and then fails the
    // range check. Refusing a leading zero also rules out port 0.
    if (port.empty() || port.size() > 5 || port.front() == '0') return std::nullopt;
    for (char c : port) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    if (std::stoi(std::string(port)) > 65535) return std::nullopt;
    auto key = Base64::decode(announcement.updatePublicKey);
    if (!key || key->size() != 32) return std::nullopt;
    return announcement;
}

}  // namespace kestrune
