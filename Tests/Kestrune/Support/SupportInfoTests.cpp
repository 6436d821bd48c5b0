/*
 * Checks the plain-text support summary, the diagnostic lines it ends with, and the JSON report
 * that carries such lines. The summary is read from the simulated system at the moment of the
 * call, so a test first arranges bundle information, Lightroom and permissions, then takes the
 * text and compares it line by line. The keyboard statistics are shared by the whole process and
 * are therefore compared with a reading taken beforehand. The updater lines are tested directly on
 * stored defaults, and the report on literal JSON.
 */
#include "Kestrune/Support/SupportDiagnostics.hpp"
#include "Kestrune/Support/SupportInfo.hpp"

#include "Kestrune/Connection/ConnectionTest.hpp"
#include "Kestrune/Updates/KestruneUpdater.hpp"
#include "Platform/UpdateFramework.hpp"
#include "Support/UpdateFixtures.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace kestrune {
namespace {

using nlohmann::json;

// Keeps empty pieces: "a\n" gives "a" and "", and an empty text gives one empty line. A stray
// newline at the end of the summary therefore changes the line count.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

class SupportInfoTest : public testing::ConnectionTest {};

TEST_F(SupportInfoTest, ListsItsLinesInOrderFromAFreshSnapshot) {
    testing::editInfo(sim(), {{"CFBundleVersion", PlistValue("417")}, {"KestruneReleaseChannel", PlistValue("beta")}});
    // The statistics count since launch, so earlier tests' reads are in them too.
    const auto before = KeyboardContextAgeStats::shared().value();
    // 0.25 s counts only as a read, while 4.5 s also passes both the one-second and the stall
    // limit. A missing file is counted separately and is not a read, hence +2 reads, +1, +1 and +1
    // below.
    KeyboardContextAgeStats::shared().note(0.25);
    KeyboardContextAgeStats::shared().note(4.5);
    KeyboardContextAgeStats::shared().noteMissing();

    auto lines = split(SupportInfo::current());
    const auto updater = KestruneUpdater::shared().diagnosticLines();
    // Seven fixed lines, then the updater's own, then three more: skipped versions, last check and
    // keyboard. The indexes below rely on this count, so a mismatch ends the test here.
    ASSERT_EQ(lines.size(), 7 + updater.size() + 3);
    const std::string arch = SupportInfo::architecture();
    EXPECT_EQ(lines[0], "Kestrune 1.0.0 (build 417, channel beta), com.kestrune.app");
    EXPECT_EQ(lines[1], "macOS 14.5.0, " + arch);
    EXPECT_EQ(lines[2], "Lightroom Classic: not found");
    EXPECT_EQ(lines[3], "Plug-in: not installed (this Kestrune needs 1.0.0)");
    EXPECT_EQ(lines[4], "Accessibility permission: no, plug-in answering: no");
    EXPECT_EQ(lines[5], "Connection: lightroomMissing");
    EXPECT_EQ(lines[6], "Language: en");
    for (std::size_t index = 0; index < updater.size(); ++index) EXPECT_EQ(lines[7 + index], updater[index]);
    EXPECT_EQ(lines[7 + updater.size()], "Skipped versions: minor none, major none, major subrelease none");
    EXPECT_EQ(lines[8 + updater.size()], "Last update check: never, checks automatically: default, installs automatically: default");
    // The worst age is a maximum, not a sum: an earlier test may have left one above 4.5, and then
    // that one stays.
    EXPECT_EQ(lines.back(), SupportDiagnostics::keyboardLine({before.reads + 2, before.overOneSecond + 1,
                                                              before.overStallLimit + 1, before.missing + 1,
                                                              std::max(before.worstSeconds, 4.5)}));
#if defined(__x86_64__)
    EXPECT_EQ(arch, "Intel");
#endif
}

// The opposite of the fresh snapshot: Lightroom runs, the plug-in is installed and permission is
// given. As the plug-in has not answered, the connection is expected to wait for it.
TEST_F(SupportInfoTest, FollowsTheConnectionTheSystemAndMissingBundleInformation) {
    sim().lightroom().install("14.1");
    installCopy();
    sim().lightroom().start();
    sim().session().setTrusted(true);
    sim().screenCapture().setOperatingSystemVersion({15, 1, 0});
    // nullopt takes a key out of the bundle information. Build and identifier then read "?", while
    // the channel falls back to "stable".
    testing::editInfo(sim(), {{"CFBundleVersion", std::nullopt},
                              {"KestruneReleaseChannel", std::nullopt},
                              {"CFBundleIdentifier", std::nullopt}});

    auto lines = split(SupportInfo::current());
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Kestrune 1.0.0 (build ?, channel stable), ?");
    EXPECT_EQ(lines[1], std::string("macOS 15.1.0, ") + SupportInfo::architecture());
    EXPECT_EQ(lines[2], "Lightroom Classic: 14.1, running: yes");
    EXPECT_EQ(lines[3], "Plug-in: 1.0.0 (this Kestrune needs 1.0.0)");
    EXPECT_EQ(lines[4], "Accessibility permission: yes, plug-in answering: no");
    EXPECT_EQ(lines[5], "Connection: waitingForPlugin");
}

class SupportDiagnosticsTest : public testing::PlatformTest {};

TEST_F(SupportDiagnosticsTest, UpdaterLinesShowTheFrameworksStoredValues) {
    using namespace UpdateFrameworkKeys;
    // `skipped` and `checks` hold what follows the fixed beginning of each of the two lines.
    struct Case {
        const char* name;
        PlistValue::Dictionary stored;
        std::string skipped;
        std::string checks;
    };
    const double may1 = 1714555800;  // 2024-05-01T09:30:00Z
    // The kinds matter. A skipped version may be a number (7 gives "7"), but the last check must
    // be a date: the same moment stored as a plain number gives "never". A switch reads "default"
    // only when nothing is stored; "YES" and 1 are not booleans and read "no". An impossible date
    // counts as none, yet an array holding one is still a stored value and gives "(?)".
    const std::vector<Case> cases{
        {"nothing stored", {}, "minor none, major none, major subrelease none",
         "never, checks automatically: default, installs automatically: default"},
        {"texts and a date",
         {{kSkippedVersion, PlistValue("1.4.2")},
          {kSkippedMajorVersion, PlistValue("2.0")},
          {kSkippedMajorSubreleaseVersion, PlistValue("2.1")},
          {kLastCheckTime, PlistValue(PlistValue::Date::fromUnixSeconds(may1))},
          {kEnableAutomaticChecks, PlistValue(true)},
          {kAutomaticallyUpdate, PlistValue(false)}},
         "minor 1.4.2, major 2.0, major subrelease 2.1",
         "2024-05-01T09:30:00Z, checks automatically: yes, installs automatically: no"},
        {"values of other kinds",
         {{kSkippedVersion, PlistValue(7)},
          {kLastCheckTime, PlistValue(may1)},
          {kEnableAutomaticChecks, PlistValue("YES")},
          {kAutomaticallyUpdate, PlistValue(1)}},
         "minor 7, major none, major subrelease none",
         "never, checks automatically: no, installs automatically: no"},
        {"dates no calendar holds count as none",
         {{kSkippedVersion, PlistValue(PlistValue::Date::fromUnixSeconds(1e20))},
          {kSkippedMajorVersion, PlistValue(PlistValue::Date::sinceReferenceDate(std::nan("")))},
          {kSkippedMajorSubreleaseVersion, PlistValue(PlistValue::Array{PlistValue::Date::fromUnixSeconds(-1e20)})},
          {kLastCheckTime, PlistValue(PlistValue::Date::fromUnixSeconds(1e20))}},
         "minor none, major none, major subrelease (?)",
         "never, checks automatically: default, installs automatically: default"},
        {"a last check that is not a number",
         {{kLastCheckTime, PlistValue(PlistValue::Date::sinceReferenceDate(std::nan("")))}},
         "minor none, major none, major subrelease none",
         "never, checks automatically: default, installs automatically: default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* key : {kSkippedVersion, kSkippedMajorVersion, kSkippedMajorSubreleaseVersion, kLastCheckTime,
                                kEnableAutomaticChecks, kAutomaticallyUpdate}) {
            // The defaults outlive a row. Without this, the "2.0" of the second row would still be
            // there in the third, which expects no major version.
            defaults().remove(key);
        }
        defaults().setMany(c.stored);
        EXPECT_EQ(SupportDiagnostics::updaterLines(defaults()),
                  (std::vector<std::string>{"Skipped versions: " + c.skipped, "Last update check: " + c.checks}));
    }
}

TEST_F(SupportDiagnosticsTest, KeyboardLineWritesCountsAndTheWorstAgeWithTwoDecimals) {
    EXPECT_EQ(SupportDiagnostics::keyboardLine({}),
              "Plug-in keyboard context (since launch): 0 reads, 0 older than 1 s, 0 older than 4 s, worst 0.00 s, 0 "
              "without a file");
    // The missing count comes fourth in the initializer but last in the text, after the worst age:
    // 3 is the reads without a file, and 12.345 is written as 12.35.
    EXPECT_EQ(SupportDiagnostics::keyboardLine({120, 7, 2, 3, 12.345}),
              "Plug-in keyboard context (since launch): 120 reads, 7 older than 1 s, 2 older than 4 s, worst 12.35 s, "
              "3 without a file");
}

// The event brings its own "supportInfo", which the report must replace rather than extend. Its
// keys are out of order at the top level and in the nested objects, so the sorting is visible at
// each depth.
TEST(SupportDiagnosticsReportTest, AddsTheSupportLinesToTheEventSortedAndIndented) {
    const std::string event = R"({"zeta":1,"code":"manual_report","context":{"b":true,"a":[{"y":1,"x":2}]},"supportInfo":["old"]})";
    auto document = SupportDiagnostics::report(event, "Kestrune 1.0\nmacOS 14.5.0, Intel");
    ASSERT_TRUE(document);
    auto parsed = json::parse(*document);
    EXPECT_EQ(parsed["supportInfo"], json::array({"Kestrune 1.0", "macOS 14.5.0, Intel"}));
    EXPECT_EQ(parsed["zeta"], 1);
    // Keys sorted at every level, one member a line.
    EXPECT_LT(document->find("\"code\""), document->find("\"context\""));
    EXPECT_LT(document->find("\"context\""), document->find("\"supportInfo\""));
    EXPECT_LT(document->find("\"supportInfo\""), document->find("\"zeta\""));
    EXPECT_LT(document->find("\"a\""), document->find("\"b\""));
    EXPECT_LT(document->find("\"x\""), document->find("\"y\""));
    EXPECT_NE(document->find("\n  \"code\": \"manual_report\",\n"), std::string::npos);
    EXPECT_EQ(document->find("old"), std::string::npos);

    // An empty support text still counts as one line, so the array holds one empty string.
    EXPECT_EQ(json::parse(*SupportDiagnostics::report("{}", ""))["supportInfo"], json::array({""}));
    // Only a single complete JSON object is accepted: an array, a bare string, a truncated object,
    // no text and two objects in a row all give nullopt.
    for (const char* refused : {"[1,2]", "\"text\"", "{\"open\":", "", "{} {}"}) {
        EXPECT_EQ(SupportDiagnostics::report(refused, "line"), std::nullopt) << refused;
    }
}

}  // namespace
}  // namespace kestrune
