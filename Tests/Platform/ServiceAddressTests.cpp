/*
 * Runs one set of hosts through the host rule, the origin rule and the builder of https addresses,
 * and expects the three to agree on each. Accepted hosts must come back unchanged inside the built
 * address; refused ones must yield no address at all.
 */
#include "Platform/ServiceAddress.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {

// A host holds letters, digits, "-", "." and ":" only: every other kind of character is refused
// wherever it stands, by the host rule and by the two forms built on it.
TEST(ServiceAddressTest, AHostRefusesEveryCharacterOutsideItsClasses) {
    // The rule looks at characters, not structure, so a port and a bare IPv6 address pass too.
    for (const char* host : {"a", "Z", "0", "events.example.test", "eu.i.posthog.com", "host-1.test:8443", "127.0.0.1", "::1"}) {
        EXPECT_TRUE(ServiceAddress::isHost(host)) << host;
        EXPECT_TRUE(ServiceAddress::isOrigin(std::string("https://") + host)) << host;
        EXPECT_EQ(ServiceAddress::https(host, "/v1/events"), std::string("https://") + host + "/v1/events") << host;
    }
    struct Case {
        const char* kind;
        std::string character;
    };
    // NUL is built from a count and a character, because the literal "\0" would convert to an
    // empty string.
    const Case refused[] = {
        {"path", "/"},         {"user", "@"},          {"query", "?"},        {"fragment", "#"},
        {"space", " "},        {"tab", "\t"},          {"line break", "\n"},  {"NUL", std::string(1, '\0')},
        {"underscore", "_"},   {"percent", "%"},       {"bracket", "["},      {"closing bracket", "]"},
        {"backslash", "\\"},   {"plus", "+"},          {"comma", ","},        {"semicolon", ";"},
        {"quote", "\""},       {"equals", "="},        {"tilde", "~"},        {"DEL", "\x7f"},
        {"Latin letter beyond ASCII", "\xc3\xa9"},     {"lone high byte", "\xff"},
        {"full stop of another script", "\xe3\x80\x82"},
    };
    for (const auto& c : refused) {
        // Each character is tried alone, last, first and in the middle, so a check of just one end
        // fails here.
        for (const std::string& host : {c.character, "a" + c.character, c.character + "a", "events" + c.character + ".test"}) {
            EXPECT_FALSE(ServiceAddress::isHost(host)) << c.kind;
            EXPECT_FALSE(ServiceAddress::isOrigin("https://" + host)) << c.kind;
            EXPECT_FALSE(ServiceAddress::https(host, "/v1/events")) << c.kind;
        }
    }
    EXPECT_FALSE(ServiceAddress::isHost(""));
    EXPECT_FALSE(ServiceAddress::https("", "/v1/events"));
    // An origin needs the lower-case scheme, a host and nothing after it, not even a slash.
    for (const char* origin : {"https://", "http://events.test", "HTTPS://events.test", "https://events.test/", "events.test"}) {
        EXPECT_FALSE(ServiceAddress::isOrigin(origin)) << origin;
    }
}

}  // namespace
}  // namespace kestrune
