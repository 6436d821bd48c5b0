/*
 * Turns the bytes of the analytics resource into a configuration and works out where its batches
 * may go. Decoding checks only that the keys are there with their types; the values are judged
 * later, in batchURL, so a decoded configuration can still have no address. The origin compared
 * there comes from shared state that a test can replace, so the same configuration may get an
 * address at one time and none at another.
 */
#include "AnalyticsCore/AnalyticsConfiguration.hpp"

#include "Platform/ServiceAddress.hpp"
#include "Platform/SharedInstances.hpp"
#include "Platform/StrictJson.hpp"

#include <nlohmann/json.hpp>

#include <memory>

#ifndef KESTRUNE_ANALYTICS_ORIGIN
#define KESTRUNE_ANALYTICS_ORIGIN "https://eu.i.posthog.com"
#endif

namespace kestrune {
namespace {

// The test's origin, living with the installed platform like every shared instance.
struct OriginOverride {
    std::optional<std::string> origin;
    static OriginOverride& shared() {
        static SharedInstance<OriginOverride> instance;
        return instance.get([] { return std::make_shared<OriginOverride>(); });
    }
};

}  // namespace

std::string AnalyticsConfiguration::builtInOrigin() {
    if (auto& override = OriginOverride::shared().origin) return *override;
    return KESTRUNE_ANALYTICS_ORIGIN;
}

void AnalyticsConfiguration::overrideBuiltInOrigin(std::optional<std::string> origin) {
    OriginOverride::shared().origin = std::move(origin);
}

bool AnalyticsConfiguration::isProjectToken(std::string_view token) {
    constexpr std::string_view prefix = kTokenPrefix;
    // For a token shorter than the prefix, substr gives what there is and the comparison fails, so
    // the substr below cannot start past the end and throw.
    if (token.substr(0, prefix.size()) != prefix) return false;
    std::string_view rest = token.substr(prefix.size());
    // With the four characters of the prefix, a whole token has 14 to 164.
    if (rest.size() < 10 || rest.size() > 160) return false;
    for (char c : rest) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

std::optional<std::string> AnalyticsConfiguration::batchURL() const {
    if (schema != 1) return std::nullopt;
    // Compared as text: the origin with a slash added, or with a letter in another case, gives
    // none.
    if (host != builtInOrigin()) return std::nullopt;
    if (!isProjectToken(projectToken)) return std::nullopt;
    if (!ServiceAddress::isOrigin(host)) return std::nullopt;
    return host + kBatchPath;
}

std::optional<AnalyticsConfiguration> AnalyticsConfiguration::decode(std::string_view bytes) {
    try {
        using namespace StrictJson;
        auto json = parse(bytes);
        AnalyticsConfiguration configuration;
        configuration.schema = integer(required(json, "schema"));
        configuration.projectToken = string(required(json, "projectToken"));
        configuration.host = string(required(json, "host"));
        return configuration;
    } catch (const StrictJson::DecodeError&) {
        // Only a DecodeError becomes none; another exception passes on to the caller.
        return std::nullopt;
    }
}

std::string AnalyticsConfiguration::encoded() const {
    return nlohmann::json{{"schema", schema}, {"projectToken", projectToken}, {"host", host}}.dump();
}

}  // namespace kestrune

#undef KESTRUNE_ANALYTICS_ORIGIN
