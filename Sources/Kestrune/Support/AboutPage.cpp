/*
 * Works out the content of the connection banner and supplies the addresses, version text and
 * resource files that the About page uses. The banner depends on its two arguments alone. The
 * addresses all start from website(), which looks at a process-wide override on each call, so an
 * override has to be set before the links that should carry it are made.
 */
#include "Kestrune/Support/AboutPage.hpp"

#include "Platform/Bundle.hpp"
#include "Platform/Files.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/Workspace.hpp"

#ifndef KESTRUNE_WEBSITE
// Stands in when the build defines no address; the macro is undefined again at the end of the
// file.
#define KESTRUNE_WEBSITE "https://kestrune.app"
#endif

namespace kestrune {
namespace {

std::optional<std::string>& websiteOverride() {
    static std::optional<std::string> address;
    return address;
}

}  // namespace

std::optional<AboutBanner> AboutBanner::make(ConnectionSnapshot::Issue issue, const FirstRunGuidance& guidance) {
    using Issue = ConnectionSnapshot::Issue;
    using Level = FirstRunGuidance::Level;
    if (issue == Issue::lightroomClosed || issue == Issue::ready) return std::nullopt;
    AboutBanner banner;
    // Any other level counts as inactive: the banner then gives the issue's description, with no
    // title, progress or primary action.
    banner.active = guidance.level == Level::working || guidance.level == Level::action || guidance.level == Level::attention;
    if (banner.active) {
        banner.indicator = guidance.level == Level::working;
        banner.title = guidance.title;
        banner.text = guidance.detail;
        if (auto wait = guidance.waitProgress()) {
            banner.progress = Progress{static_cast<double>(wait->value), static_cast<double>(wait->total)};
        }
        banner.primary = guidance.primary;
        banner.connectionButton = kDetails;
    } else {
        banner.text = std::string(description(issue));
        banner.connectionButton = kFixConnection;
    }
    return banner;
}

namespace AboutPage {

std::string website() { return websiteOverride().value_or(KESTRUNE_WEBSITE); }

// Passing nullopt brings the built-in address back.
void overrideWebsite(std::optional<std::string> address) { websiteOverride() = std::move(address); }

std::vector<AboutLink> legalPages() {
    const std::string site = website();
    return {{"Imprint", site + "/imprint"}, {"Privacy Policy", site + "/privacy"}, {"Terms of Use", site + "/terms"}};
}

std::string version(const Bundle& bundle) {
    return bundle.infoString("CFBundleShortVersionString").value_or("\u2014");
}

std::optional<std::filesystem::path> resourceFolder() { return Platform::current().mainBundle.resourcesFolder(); }

std::string guideText(const std::optional<std::filesystem::path>& resources, const std::string& language) {
    if (!resources) return kGuideUnavailable;
    auto text = Files::readRegularFile(*resources / "Guides" / (language + ".txt"), kGuideLimit);
    if (!text || !Unicode::isValidUtf8(*text)) return kGuideUnavailable;
    return *text;
}

void openThirdPartyLicenses() {
    auto resources = resourceFolder();
    if (!resources) return;
    const auto folder = *resources / "ThirdParty";
    const auto notices = folder / "THIRD-PARTY-NOTICES.txt";
    // With an error code, exists() reports a failed lookup as false instead of throwing, so the
    // folder is opened then too.
    std::error_code error;
    auto& workspace = Platform::current().workspace;
    workspace.open((std::filesystem::exists(notices, error) ? notices : folder).string());
}

}  // namespace AboutPage

}  // namespace kestrune

#undef KESTRUNE_WEBSITE
