/*
 * Checks how a set of facts about Lightroom, the plug-in and permissions is reduced to a single
 * issue, how an issue becomes text, and how a snapshot survives JSON. The tests for issues and
 * JSON begin with a snapshot in which everything works and then spoil chosen fields, so the result
 * can be traced to those changes. Rows that spoil several fields at once fix the order of the
 * checks. No state is shared between the tests.
 */
#include "Kestrune/Connection/ConnectionSnapshot.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace kestrune {
namespace {

using Issue = ConnectionSnapshot::Issue;

// Everything in place: Lightroom 14.1 running, the plug-in 1.4.0 answering, permission granted.
ConnectionSnapshot working() {
    ConnectionSnapshot s;
    s.appVersion = "1.4.0";
    s.lightroomVersion = "14.1";
    s.lightroomInstalled = true;
    s.lightroomRunning = true;
    s.pluginInstalled = true;
    s.pluginVersion = "1.4.0";
    // Equal to pluginVersion, so the installed plug-in counts as neither outdated nor newer until
    // a test changes one of the two.
    s.requiredPluginVersion = "1.4.0";
    s.accessibilityGranted = true;
    s.heartbeatFresh = true;
    s.correctionModuleReady = true;
    return s;
}

TEST(ConnectionSnapshotIssue, NamesTheFirstFailedCheckInOrder) {
    struct Case {
        const char* name;
        std::function<void(ConnectionSnapshot&)> change;
        Issue expected;
    };
    // Version parts compare as numbers: 13.10 passes the 13.3 minimum because 10 > 3, while 13.2.1
    // fails because 2 < 3, whatever follows. An unreadable Lightroom version does not block.
    // Plug-in versions must match part for part, as a missing part is not taken as zero: 1.4 is
    // older than 1.4.0, hence pluginOutdated one way round and pluginNewer the other.
    const Case cases[] = {
        {"all well", [](auto&) {}, Issue::ready},
        {"Lightroom not found, though running",
         [](auto& s) {
             // Two faults at once: the missing Lightroom must win over the unreadable carried
             // manifest, even though lightroomRunning stays true.
             s.lightroomInstalled = false;
             s.requiredPluginVersion.reset();
         },
         Issue::lightroomMissing},
        {"13.2.1", [](auto& s) { s.lightroomVersion = "13.2.1"; }, Issue::unsupportedLightroom},
        {"12.4 before a damaged bundle",
         [](auto& s) {
             s.lightroomVersion = "12.4";
             s.requiredPluginVersion.reset();
         },
         Issue::unsupportedLightroom},
        {"13.3", [](auto& s) { s.lightroomVersion = "13.3"; }, Issue::ready},
        {"13.3.1", [](auto& s) { s.lightroomVersion = "13.3.1"; }, Issue::ready},
        {"13.10", [](auto& s) { s.lightroomVersion = "13.10"; }, Issue::ready},
        {"14.0", [](auto& s) { s.lightroomVersion = "14.0"; }, Issue::ready},
        {"unreadable Lightroom version", [](auto& s) { s.lightroomVersion.reset(); }, Issue::ready},
        {"carried manifest unreadable, whatever is installed",
         [](auto& s) {
             // Without a required version there is nothing to compare with or install, so this is
             // reported before the absent plug-in.
             s.requiredPluginVersion.reset();
             s.pluginInstalled = false;
         },
         Issue::bundleUnavailable},
        {"not installed", [](auto& s) { s.pluginInstalled = false; }, Issue::pluginMissing},
        {"installed without a manifest", [](auto& s) { s.pluginVersion.reset(); }, Issue::pluginOutdated},
        {"installed 1.4.1", [](auto& s) { s.pluginVersion = "1.4.1"; }, Issue::pluginNewer},
        {"installed 1.3.9", [](auto& s) { s.pluginVersion = "1.3.9"; }, Issue::pluginOutdated},
        {"installed 1.4 against 1.4.0", [](auto& s) { s.pluginVersion = "1.4"; }, Issue::pluginOutdated},
        {"installed 1.4.0 against 1.4", [](auto& s) { s.requiredPluginVersion = "1.4"; }, Issue::pluginNewer},
        {"correction module not ready", [](auto& s) { s.correctionModuleReady = false; }, Issue::pluginOutdated},
        {"Lightroom closed",
         [](auto& s) {
             // A closed Lightroom must hide the other two faults; with the order reversed, the
             // user would be asked for permission or told to wait for a plug-in that cannot
             // answer.
             s.lightroomRunning = false;
             s.heartbeatFresh = false;
             s.accessibilityGranted = false;
         },
         Issue::lightroomClosed},
        {"no permission", [](auto& s) { s.accessibilityGranted = false; }, Issue::permissionMissing},
        {"silent plug-in", [](auto& s) { s.heartbeatFresh = false; }, Issue::waitingForPlugin},
    };
    for (const Case& c : cases) {
        auto snapshot = working();
        c.change(snapshot);
        EXPECT_EQ(snapshot.issue(), c.expected) << c.name;
    }
}

TEST(ConnectionSnapshotIssue, HasItsCaseNameAsTextAndOneSentence) {
    // A hex escape takes in every hex digit that follows it. The curly apostrophe \xE2\x80\x99 can
    // stand directly before "s" because that letter is not one; before a letter from a to f the
    // literal would have to be split.
    const std::pair<Issue, const char*> sentences[] = {
        {Issue::lightroomMissing, "Lightroom Classic was not found. Install it through Adobe Creative Cloud."},
        {Issue::unsupportedLightroom, "This version of Kestrune requires Lightroom Classic 13.3 or later."},
        {Issue::bundleUnavailable, "The bundled plug-in is missing or damaged."},
        {Issue::pluginMissing, "The plug-in is not installed yet. Close Lightroom and install it below."},
        {Issue::pluginOutdated, "App and plug-in versions differ. Close Lightroom and update the plug-in."},
        {Issue::pluginNewer, "A newer plug-in is installed. Use the matching app version; downgrading is not performed."},
        {Issue::lightroomClosed, "Open Lightroom to check the connection."},
        {Issue::permissionMissing, "Allow Accessibility access for Kestrune in macOS Settings."},
        {Issue::waitingForPlugin,
         "The plug-in is not responding. Check that Kestrune is enabled in Lightroom\xE2\x80\x99s Plug-in Manager. After "
         "updating, restart Lightroom and open Develop."},
        {Issue::ready, "Lightroom and the plug-in are responding, and permission is granted. Kestrune is ready to use."},
    };
    for (const auto& [issue, sentence] : sentences) {
        EXPECT_EQ(description(issue), sentence);
        EXPECT_EQ(issueFromString(toString(issue)), issue);
    }
    // The round trip above would also pass with other distinct names, so one name is pinned
    // literally. The next line shows that reading is case-sensitive.
    EXPECT_EQ(toString(Issue::pluginOutdated), "pluginOutdated");
    EXPECT_EQ(issueFromString("PluginOutdated"), std::nullopt);
    EXPECT_EQ(issueFromString(""), std::nullopt);
}

TEST(ConnectionSnapshotJson, RoundTripsAndLeavesOutAbsentVersions) {
    auto snapshot = working();
    EXPECT_EQ(ConnectionSnapshot::fromJson(snapshot.toJson()), snapshot);

    snapshot.lightroomVersion.reset();
    snapshot.pluginVersion.reset();
    snapshot.requiredPluginVersion.reset();
    auto json = snapshot.toJson();
    EXPECT_FALSE(json.contains("lightroomVersion"));
    EXPECT_FALSE(json.contains("pluginVersion"));
    EXPECT_FALSE(json.contains("requiredPluginVersion"));
    // Ten fields less the three absent versions: appVersion and six booleans. The derived issue is
    // not written, and a new field changes this number.
    EXPECT_EQ(json.size(), 7u);
    EXPECT_EQ(ConnectionSnapshot::fromJson(json), snapshot);

    auto withoutHeartbeat = json;
    // Each copy below gets a single defect. A missing boolean is not read as false, 1 is not
    // accepted as true, and a numeric version rejects the whole snapshot instead of counting as
    // absent.
    withoutHeartbeat.erase("heartbeatFresh");
    EXPECT_EQ(ConnectionSnapshot::fromJson(withoutHeartbeat), std::nullopt);
    auto wrongType = json;
    wrongType["lightroomRunning"] = 1;
    EXPECT_EQ(ConnectionSnapshot::fromJson(wrongType), std::nullopt);
    auto numberVersion = json;
    numberVersion["pluginVersion"] = 1.4;
    EXPECT_EQ(ConnectionSnapshot::fromJson(numberVersion), std::nullopt);
}

}  // namespace
}  // namespace kestrune
