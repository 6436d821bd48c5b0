#pragma once

#include "Kestrune/Connection/ConnectionSnapshot.hpp"
#include "Kestrune/Setup/FirstRunGuidance.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

class Bundle;

// What the connection banner of the About page shows for a connection issue and setup's guidance.
// Pure.
struct AboutBanner {
    // The guidance is active (working, action or attention): its title and detail stand in the
    // banner; otherwise only the issue's description does.
    bool active = false;
    // A small spinning indicator stands in place of the warning symbol (active guidance at work).
    bool indicator = false;
    std::string title;  // empty unless active
    std::string text;   // the guidance's detail, or the issue's description
    // The determinate bar: min(waited, limit) of max(limit, 1); only for active guidance that
    // gives both.
    struct Progress {
        double value = 0;
        double total = 1;
        bool operator==(const Progress&) const = default;
    };
    std::optional<Progress> progress;
    // The guidance's main action, offered before the connection button (active guidance only).
    std::optional<FirstRunAction> primary;
    // "Details…" for active guidance, "Fix connection" otherwise; it opens the connection check.
    std::string connectionButton;

    bool operator==(const AboutBanner&) const = default;

    static constexpr const char* kDetails = "Details\u2026";
    static constexpr const char* kFixConnection = "Fix connection";

    // None while the issue is `lightroomClosed` or `ready`, whatever the guidance says.
    static std::optional<AboutBanner> make(ConnectionSnapshot::Issue issue, const FirstRunGuidance& guidance);
};

// A titled address of the product's web site.
struct AboutLink {
    std::string title;
    std::string address;
    bool operator==(const AboutLink&) const = default;
};

// The fixed texts, addresses and resource files of the About page.
namespace AboutPage {

inline constexpr const char* kName = "Kestrune";
inline constexpr const char* kCopySupportInfo = "Copy Support Info";
inline constexpr const char* kCopied = "Copied";
inline constexpr double kCopiedDuration = 2.0;
inline constexpr const char* kOwnership = "\u00A9 Kestrune. All rights reserved.";
inline constexpr const char* kThirdPartyLicenses = "Third-Party Licenses";
inline constexpr const char* kGuideUnavailable = "The guide is unavailable in this build.";
// The largest guide file that is read; a longer one counts as unreadable.
inline constexpr std::uintmax_t kGuideLimit = 1024 * 1024;

// The product's web page (a build setting; a test may set its own).
std::string website();
void overrideWebsite(std::optional<std::string> address);
// "Imprint", "Privacy Policy" and "Terms of Use" on the web site, in this order.
std::vector<AboutLink> legalPages();

// "Version " follows this: the bundle's short version string, or an em dash without one.
std::string version(const Bundle& bundle);

// The main bundle's resource folder, none when it is not there.
std::optional<std::filesystem::path> resourceFolder();
// The guide for the language: "Guides/<language>.txt" in the resource folder read as UTF-8 (at
// most 1 MiB); the unavailable message without a folder, without the file, or for a file that
// is not a regular file, too long, unreadable or not UTF-8. No other language stands in.
std::string guideText(const std::optional<std::filesystem::path>& resources, const std::string& language);
// Opens "ThirdParty/THIRD-PARTY-NOTICES.txt" of the resource folder in its default application,
// or the "ThirdParty" folder when the file is not there; nothing without a resource folder.
void openThirdPartyLicenses();

}  // namespace AboutPage

}  // namespace kestrune
