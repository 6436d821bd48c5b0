/*
 * Joins a host and a path into an https address, checking either the host's characters alone or
 * the whole text with Qt's URL parser, and gives none when the check fails.
 */
#include "Platform/ServiceAddress.hpp"

#include <QString>
#include <QUrl>

namespace kestrune {
namespace {

constexpr std::string_view kScheme = "https://";

}  // namespace

bool ServiceAddress::isHost(std::string_view host) {
    if (host.empty()) return false;
    for (char c : host) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == ':';
        if (!allowed) return false;
    }
    return true;
}

// The prefix test comes first because substr() throws when its start lies past the end.
bool ServiceAddress::isOrigin(std::string_view text) { return text.starts_with(kScheme) && isHost(text.substr(kScheme.size())); }

std::optional<std::string> ServiceAddress::https(std::string_view host, std::string_view path) {
    if (!isHost(host)) return std::nullopt;
    return std::string(kScheme) + std::string(host) + std::string(path);
}

std::optional<std::string> ServiceAddress::parsedHttps(std::string_view host, std::string_view path) {
    std::string text = std::string(kScheme) + std::string(host) + std::string(path);
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    // Comparing paths refuses text that slid into another part: host "h" with path ":80/x" parses
    // to the path "/x", so the answer is none.
    if (!url.isValid() || url.scheme() != "https" || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        url.hasQuery() || url.hasFragment() || url.path(QUrl::FullyEncoded).toStdString() != path) {
        return std::nullopt;
    }
    return text;
}

}  // namespace kestrune
