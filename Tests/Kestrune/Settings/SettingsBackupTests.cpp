/*
 * Checks how settings are exported, read back, applied and copied aside, and how the settings card
 * leads a user through it. The lower tests feed built property lists to SettingsBackup::parse,
 * which yields either contents or a failure. The fixture tests run exportData, apply and
 * saveSafetyCopy against the simulated platform's defaults. The card tests follow an import from
 * file panel to confirmation, safety copy, replaced settings, relaunch and termination, in that
 * order. The safety copy has to come before the replacement, since it is what preserves the old
 * values.
 */
#include "Kestrune/Settings/SettingsBackup.hpp"

#include "Kestrune/Recorder/KestruneDialogHost.hpp"
#include "Kestrune/Foundation/AppRelauncher.hpp"
#include "Kestrune/Settings/SettingsBackupSection.hpp"
#include "Kestrune/Settings/SettingsBackupSectionModel.hpp"
#include "Platform/FileManager.hpp"
#include "Platform/Files.hpp"
#include "Platform/UpdateFramework.hpp"
#include "Support/PlatformTest.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QLabel>
#include <QPushButton>
#include <gmock/gmock.h>

#include <cmath>
#include <fstream>

namespace kestrune {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using FailureKind = SettingsBackup::Failure::Kind;

// 2024-05-01 10:20:30 UTC
constexpr double kMay1 = 1714558830;

std::string settingsFile(PlistValue::Dictionary root) { return PlistValue(std::move(root)).toXml(); }

// Builds the smallest complete file: format, version, app, export date and the given settings.
// Tests start from it and spoil one entry at a time, so a refusal can be traced to that entry. The
// app "1.2.0" and the date kMay1 reappear in the expected previews and dialog text.
PlistValue::Dictionary validFile(PlistValue::Dictionary settings) {
    return {{"format", "Kestrune Settings"}, {"version", 1}, {"app", "1.2.0"}, {"exported", PlistValue::Date::fromUnixSeconds(kMay1)},
            {"settings", std::move(settings)}};
}

// Flattens the result of parse to one string, so that tables can compare acceptance and refusal
// alike: the failure's message, or "ok" when parse returned contents.
std::string backupFailureOf(const std::string& bytes) {
    auto parsed = SettingsBackup::parse(bytes);
    if (auto* failure = std::get_if<SettingsBackup::Failure>(&parsed)) return failure->message();
    return "ok";
}

TEST(SettingsBackupTest, ExcludedKeysAndPrefixesNeverTravel) {
    // The list mixes keys excluded by their full name with keys excluded by how they begin, such
    // as the window frames. A setting that belongs to one Mac or one installation has to be
    // refused here, or an import would carry it to another.
    for (const char* key : {"shareUsageAnalytics", "setupCompleted", "panelX", "panelY", "LightroomPreferredInputSourceID",
                            "hoverPaintDiagnosticsUntil", "nativeDevelopProbeUntil", "KestruneSettingsShown",
                            "quorLanguage", "firstStartTourDone", "SUEnableAutomaticChecks", "NSWindow Frame Settings",
                            "AppleLanguages", "com.apple.something", "legacyMigration.v1.done",
                            "usageAnalyticsConsentVersion", "sendTechnicalErrorReports", "diagnoseWidgetVisibility",
                            "keyboard.menuCatalog.v1", "keyboard.assignments.legacyBackup.v1",
                            // Unreadable bytes kept on this Mac so that they are never lost.
                            "keyboard.assignments.unreadable.v1", "keyboard.presets.unreadable.v1",
                            "syncExclusionPresets.unreadable"}) {
        EXPECT_FALSE(SettingsBackup::isExportable(key)) << key;
    }
    // The update framework's own settings, whatever their names.
    for (const char* key : {"UpdateSkippedVersion", "UpdateSkippedMajorVersion", "UpdateSkippedMajorSubreleaseVersion",
                            "UpdateLastCheckTime", "UpdateEnableAutomaticChecks", "UpdateAutomaticallyUpdate"}) {
        EXPECT_FALSE(SettingsBackup::isExportable(key)) << key;
    }
    // Near misses that guard against too broad a rule. "Sunday" differs from the "SU" keys by
    // letter case, "panelWidth" shares only its start with "panelX", and "Updates" shows that
    // beginning with "Update" is not enough to be excluded.
    for (const char* key : {"showMenuBarIcon", "widgetHidden", "keyboard.assignments.v2", "panelWidth", "Sunday",
                            "syncExclusionOptions", "kestruneLanguage", "KestruneUpdateChannel", "Updates"}) {
        EXPECT_TRUE(SettingsBackup::isExportable(key)) << key;
    }
}

TEST(SettingsBackupTest, OnlyAReadableVersionOneFileWithSettingsIsAccepted) {
    // Takes a fresh valid root, lets the case change it by reference, and serializes the outcome.
    // No change leaks into the next case, because the root is rebuilt on each call.
    auto file = [](auto change) {
        auto root = validFile({{"showMenuBarIcon", false}});
        change(root);
        return settingsFile(root);
    };
    // One row of the table: a name for the failure output, the raw bytes given to parse, and the
    // expected message or "ok".
    struct Case {
        const char* name;
        std::string bytes;
        std::string result;
    };
    const std::string notSettings = "This is not a Kestrune settings file.";
    // The version has an upper bound but no lower one, so 0 and -3 pass while 2 is reported as
    // newer. It must be an integer: 1.0 and "1" are refused. A version 2 file without settings
    // gets the general message, so the newer-version message needs an otherwise recognizable file.
    // The format is compared with its exact letter case.
    const Case cases[] = {
        {"valid", file([](auto&) {}), "ok"},
        {"binary", PlistValue(validFile({{"a", 1}})).toBinary(), "ok"},
        {"versionZero", file([](auto& r) { r["version"] = 0; }), "ok"},
        {"versionNegative", file([](auto& r) { r["version"] = -3; }), "ok"},
        {"newer", file([](auto& r) { r["version"] = 2; }),
         "This file comes from a newer version of Kestrune. Update Kestrune and try again."},
        {"newerWithoutSettings", file([](auto& r) { r["version"] = 2; r.erase("settings"); }), notSettings},
        {"versionAsText", file([](auto& r) { r["version"] = "1"; }), notSettings},
        {"versionAsReal", file([](auto& r) { r["version"] = 1.0; }), notSettings},
        {"noVersion", file([](auto& r) { r.erase("version"); }), notSettings},
        {"otherFormat", file([](auto& r) { r["format"] = "Kestrune settings"; }), notSettings},
        {"formatNotText", file([](auto& r) { r["format"] = 1; }), notSettings},
        {"settingsNotADictionary", file([](auto& r) { r["settings"] = PlistValue::Array{}; }), notSettings},
        {"onlyExcluded", file([](auto& r) {
             // The dictionary is not empty, but none of its three keys is exportable, the last one
             // because of its prefix. What counts is what remains after filtering, so the answer
             // is the same as for empty settings.
             r["settings"] = PlistValue::Dictionary{{"panelX", 1.0}, {"setupCompleted", true}, {"NSWindow Frame Main", "x"}};
         }),
         "The file contains no settings to import."},
        {"emptySettings", file([](auto& r) { r["settings"] = PlistValue::Dictionary{}; }),
         "The file contains no settings to import."},
        {"rootIsAnArray", PlistValue(PlistValue::Array{1, 2}).toXml(), notSettings},
        {"notAPlist", "{\"format\": \"Kestrune Settings\"}", notSettings},
        {"empty", "", notSettings},
        {"truncated", file([](auto&) {}).substr(0, 120), notSettings},
    };
    for (const auto& c : cases) EXPECT_EQ(backupFailureOf(c.bytes), c.result) << c.name;
}

TEST(SettingsBackupTest, EightMebibytesAreReadAndOneByteMoreIsNot) {
    std::string bytes = settingsFile(validFile({{"note", "x"}}));
    // Pad inside an XML comment up to the limit.
    std::string exact = bytes;
    // The delimiters take 7 characters, 4 to open and 3 to close, so the spaces fill 8388608 minus
    // the original size minus 7. The comment stands before the root element, where XML allows one,
    // and the content stays the same.
    exact.insert(exact.find("<plist"), "<!--" + std::string(8388608 - bytes.size() - 7, ' ') + "-->");
    ASSERT_EQ(exact.size(), 8388608u);
    EXPECT_EQ(backupFailureOf(exact), "ok");
    // A trailing space after the root element is still well-formed XML, so the size alone explains
    // this refusal. The limit is inclusive: 8388608 bytes pass and 8388609 do not.
    EXPECT_EQ(backupFailureOf(exact + " "), "This is not a Kestrune settings file.");
}

TEST(SettingsBackupTest, ListsTooDeepOrTooLargeAreRefusedBeforeTheyAreBuilt) {
    PlistValue deep(1);
    // Each turn wraps the previous value in one more array. With the root and settings
    // dictionaries around them, 64 arrays make 66 nested containers.
    for (int i = 0; i < 64; ++i) deep = PlistValue(PlistValue::Array{deep});
    EXPECT_EQ(backupFailureOf(settingsFile(validFile({{"deep", deep}}))), "This is not a Kestrune settings file.");
    PlistValue shallow(1);
    // The counterpart just under the limit: 60 arrays plus the two dictionaries make 62
    // containers, which are still accepted. The two cases enclose the limit without fixing its
    // exact value.
    for (int i = 0; i < 60; ++i) shallow = PlistValue(PlistValue::Array{shallow});
    EXPECT_EQ(backupFailureOf(settingsFile(validFile({{"deepish", shallow}}))), "ok");
}

TEST(SettingsBackupTest, ThePreviewCountsTheSettingsAndNamesTheirOrigin) {
    // Three settings go in, but "panelY" is excluded, so both the preview's count and the settings
    // map hold two. The count is therefore what an import would really bring, not what the file
    // contains.
    auto parsed = SettingsBackup::parse(settingsFile(validFile({{"a", 1}, {"b", "two"}, {"panelY", 3.0}})));
    auto& contents = std::get<SettingsBackup::Contents>(parsed);
    EXPECT_EQ(contents.preview, (SettingsBackup::Preview{2, "1.2.0", kMay1}));
    EXPECT_EQ(contents.settings.size(), 2u);
    // App and date are optional information. A missing app becomes "?", and a date stored as text
    // becomes no date, yet the file is still accepted with its one setting.
    auto bare = validFile({{"a", 1}});
    bare.erase("app");
    bare["exported"] = "yesterday";
    auto bareParsed = SettingsBackup::parse(settingsFile(bare));
    EXPECT_EQ(std::get<SettingsBackup::Contents>(bareParsed).preview, (SettingsBackup::Preview{1, "?", std::nullopt}));
    // A date no calendar holds (a binary list can carry one) is no date.
    for (double exported : {1e20, -1e20, std::nan("")}) {
        // Written as binary because that form stores a date as a floating-point number, whereas
        // XML spells it out as calendar text. The file must stay importable: only the date is
        // dropped, while the app and the count survive.
        auto far = validFile({{"a", 1}});
        far["exported"] = PlistValue::Date::fromUnixSeconds(exported);
        auto farParsed = SettingsBackup::parse(PlistValue(far).toBinary());
        ASSERT_TRUE(std::holds_alternative<SettingsBackup::Contents>(farParsed)) << exported;
        EXPECT_EQ(std::get<SettingsBackup::Contents>(farParsed).preview, (SettingsBackup::Preview{1, "1.2.0", std::nullopt}))
            << exported;
    }
}

// Runs the backup against the simulated platform's defaults. Both helpers ask the section model
// for its objects, so these tests use the same domain and the same safety copy folder as the card
// does.
class SettingsBackupStoreTest : public testing::PlatformTest {
protected:
    SettingsBackup backup() { return SettingsBackupSectionModel::backup(); }
    std::filesystem::path folder() { return SettingsBackupSectionModel::safetyCopyFolder(); }
    // Lists the folder's file names in sorted order, because a directory iterator promises no
    // order and the tests compare exact sequences. The folder must exist, or the iterator throws.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& item : std::filesystem::directory_iterator(folder())) out.push_back(item.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(SettingsBackupStoreTest, ExportWritesTheDomainsExportableSettingsAndImportReplacesThem) {
    // Six settings are stored and three of them are excluded: "panelX", "setupCompleted" and
    // "legacyMigration.v1.done". That leaves the three expected in the exported dictionary.
    defaults().set("showMenuBarIcon", false);
    defaults().set("keyboard.assignments.v2", PlistValue::Data{1, 2, 3});
    defaults().set("widgetTransparency", 0.3);
    defaults().set("panelX", 10.0);
    defaults().set("setupCompleted", true);
    defaults().set("legacyMigration.v1.done", true);
    auto bytes = backup().exportData("1.0.0", kMay1);
    ASSERT_TRUE(bytes);
    auto root = PlistValue::parse(*bytes);
    ASSERT_TRUE(root && root->dictionaryValue());
    const auto& file = *root->dictionaryValue();
    EXPECT_EQ(file.at("format"), PlistValue("Kestrune Settings"));
    EXPECT_EQ(file.at("version"), PlistValue(1));
    EXPECT_EQ(file.at("app"), PlistValue("1.0.0"));
    EXPECT_EQ(file.at("exported"), PlistValue(PlistValue::Date::fromUnixSeconds(kMay1)));
    EXPECT_EQ(file.at("settings").dictionaryValue()->size(), 3u);

    // Another Mac: different values, an extra key, and excluded keys of its own.
    defaults().set("showMenuBarIcon", true);
    // An import replaces the exportable settings rather than merging into them. A key the file
    // lacks has to disappear, or the result would be a mixture of two configurations.
    defaults().set("onlyHere", "gone after the import");
    defaults().set("panelX", 99.0);
    // These bytes are not valid UTF-8 text, so they also show that the value stays raw data. The
    // keys are excluded, which has to protect them from the removal that "onlyHere" undergoes.
    const PlistValue::Data kept{0xFF, 0xFE, 0x00};
    for (const char* key : {"keyboard.assignments.unreadable.v1", "keyboard.presets.unreadable.v1",
                            "syncExclusionPresets.unreadable"}) {
        defaults().set(key, kept);
    }
    auto parsed = SettingsBackup::parse(*bytes);
    // apply takes the filtered map from parse, not the file itself. Excluded keys are left alone
    // in both directions: they are neither set from the map nor removed for being absent from it.
    backup().apply(std::get<SettingsBackup::Contents>(parsed).settings);
    EXPECT_FALSE(defaults().boolean("showMenuBarIcon"));
    EXPECT_FALSE(defaults().contains("onlyHere"));
    EXPECT_DOUBLE_EQ(defaults().real("widgetTransparency"), 0.3);
    EXPECT_EQ(defaults().data("keyboard.assignments.v2"), (PlistValue::Data{1, 2, 3}));
    // The value is still the 99.0 set after the export, neither the 10.0 from before it nor
    // missing.
    EXPECT_DOUBLE_EQ(defaults().real("panelX"), 99.0);
    EXPECT_TRUE(defaults().boolean("setupCompleted"));
    EXPECT_TRUE(defaults().boolean("legacyMigration.v1.done"));
    for (const char* key : {"keyboard.assignments.unreadable.v1", "keyboard.presets.unreadable.v1",
                            "syncExclusionPresets.unreadable"}) {
        EXPECT_EQ(defaults().data(key), kept) << key << " is kept by an import that lacks it";
    }
    // An entry with an excluded key in the map is skipped.
    backup().apply({{"panelX", 1.0}, {"fresh", true}});
    EXPECT_DOUBLE_EQ(defaults().real("panelX"), 99.0);
    EXPECT_TRUE(defaults().boolean("fresh"));

    // A domain without settings exports an empty dictionary, which is nothing to import.
    SimulatedPlatform empty;
    // The backup is requested again once the new platform exists, so that it works on the empty
    // domain. The export itself succeeds; the refusal comes only when the result is parsed.
    auto nothing = SettingsBackupSectionModel::backup().exportData("1.0.0", kMay1);
    EXPECT_EQ(backupFailureOf(*nothing), "The file contains no settings to import.");
}

TEST_F(SettingsBackupStoreTest, TheUpdateFrameworksOwnSettingsNeitherLeaveNorGetReplaced) {
    using namespace UpdateFrameworkKeys;
    const PlistValue::Dictionary framework{
        {kSkippedVersion, "2.0"},
        {kSkippedMajorVersion, "3.0"},
        {kSkippedMajorSubreleaseVersion, "3.1"},
        {kLastCheckTime, PlistValue::Date::fromUnixSeconds(kMay1)},
        {kEnableAutomaticChecks, false},
        {kAutomaticallyUpdate, true},
    };
    // The keys come from the framework's own constants, so this test follows the names the
    // framework really uses, while the key test above spells them out as text.
    defaults().setMany(framework);
    defaults().set("showMenuBarIcon", false);
    auto bytes = backup().exportData("1.0.0", kMay1);
    ASSERT_TRUE(bytes);
    auto root = PlistValue::parse(*bytes);
    ASSERT_TRUE(root && root->dictionaryValue());
    // Comparing the whole dictionary, not just looking up one key, proves that none of the six
    // framework entries came along.
    EXPECT_EQ(root->dictionaryValue()->at("settings"), PlistValue(PlistValue::Dictionary{{"showMenuBarIcon", false}}));

    // Another Mac's framework settings in a file are not taken.
    auto other = SettingsBackup::parse(settingsFile(
        validFile({{"showMenuBarIcon", true}, {kSkippedVersion, "9.9"}, {kEnableAutomaticChecks, true}})));
    ASSERT_TRUE(std::holds_alternative<SettingsBackup::Contents>(other));
    // The filtering happens in parse already, so a foreign file cannot bring such keys as far as
    // the preview: three entries were written and the count is 1.
    EXPECT_EQ(std::get<SettingsBackup::Contents>(other).settings, (PlistValue::Dictionary{{"showMenuBarIcon", true}}));
    EXPECT_EQ(std::get<SettingsBackup::Contents>(other).preview.count, 1);

    // An import of a file holding only "showMenuBarIcon" leaves them as they were.
    auto only = SettingsBackup::parse(settingsFile(validFile({{"showMenuBarIcon", true}})));
    backup().apply(std::get<SettingsBackup::Contents>(only).settings);
    EXPECT_TRUE(defaults().boolean("showMenuBarIcon"));
    // Each entry must still hold its original value, not merely exist, after an import that
    // mentions none of them.
    for (const auto& [key, value] : framework) EXPECT_EQ(defaults().object(key), value) << key;
}

TEST_F(SettingsBackupStoreTest, SafetyCopiesKeepTheFiveNewestAndAlwaysTheOneJustWritten) {
    // Gives the safety copy something to hold. Without an exportable setting, the parse check
    // further down would answer that there is nothing to import instead of "ok".
    defaults().set("showMenuBarIcon", false);
    std::filesystem::create_directories(folder());
    // Six older copies, from April 1 to April 6. Their names begin alike and carry the date from
    // year to second, so sorting by name is sorting by age.
    for (int day = 1; day <= 6; ++day) {
        Files::writeAtomically(folder() / ("before-import-2024-04-0" + std::to_string(day) + "T00-00-00Z.kestrunesettings"), "old");
    }
    Files::writeAtomically(folder() / "my notes.txt", "mine");
    // With the new copy there are seven and five may stay, so April 1 and April 2 are deleted. The
    // notes file does not match the naming of the copies, so it is neither counted nor deleted.
    auto written = backup().saveSafetyCopy(folder(), "1.0.0", kMay1, 5, FileManager::standard());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->filename(), "before-import-2024-05-01T10-20-30Z.kestrunesettings");
    EXPECT_THAT(names(), ElementsAre("before-import-2024-04-03T00-00-00Z.kestrunesettings",
                                     "before-import-2024-04-04T00-00-00Z.kestrunesettings",
                                     "before-import-2024-04-05T00-00-00Z.kestrunesettings",
                                     "before-import-2024-04-06T00-00-00Z.kestrunesettings",
                                     "before-import-2024-05-01T10-20-30Z.kestrunesettings", "my notes.txt"));
    auto copy = Files::readRegularFile(*written, 1 << 20);
    ASSERT_TRUE(copy);
    EXPECT_EQ(backupFailureOf(*copy), "ok");
    // Only the owner may read or write the copy, as it holds the user's settings.
    EXPECT_EQ(Files::permissions(*written), 0600u);

    // A clock set back gives the new copy the oldest name: it stays all the same.
    auto early = backup().saveSafetyCopy(folder(), "1.0.0", kMay1 - 400 * 86400, 5, FileManager::standard());
    ASSERT_TRUE(early);
    EXPECT_TRUE(std::filesystem::exists(*early));
    EXPECT_THAT(names(), ElementsAre("before-import-2023-03-28T10-20-30Z.kestrunesettings",
                                     "before-import-2024-04-04T00-00-00Z.kestrunesettings",
                                     "before-import-2024-04-05T00-00-00Z.kestrunesettings",
                                     "before-import-2024-04-06T00-00-00Z.kestrunesettings",
                                     "before-import-2024-05-01T10-20-30Z.kestrunesettings", "my notes.txt"));
}

TEST_F(SettingsBackupStoreTest, ASafetyCopyFailsWhereAFileStandsForItsFolder) {
    // The parent is created first so that the blocking file can be written. The folder can then
    // not be created at that path, and saveSafetyCopy reports this with an empty result, on which
    // the import relies to stop.
    Files::createDirectory(folder().parent_path());
    Files::writeAtomically(folder(), "a file, not a folder");
    EXPECT_FALSE(backup().saveSafetyCopy(folder(), "1.0.0", kMay1, 5, FileManager::standard()));
}

TEST(AppRelauncherTest, TheCommandQuotesThePathsForTheShell) {
    EXPECT_EQ(AppRelauncher::command("/Applications/Kestrune.app", "/usr/bin/open"),
              "sleep 1; '/usr/bin/open' -n '/Applications/Kestrune.app'");
    // Within single quotes a POSIX shell has no escape for a single quote. Each one is therefore
    // written as a closing quote, an escaped quote and an opening quote, so o'brien becomes
    // 'o'\''brien'.
    EXPECT_EQ(AppRelauncher::command("/Users/o'brien/Kestrune's.app", "/usr/bin/open"),
              "sleep 1; '/usr/bin/open' -n '/Users/o'\\''brien/Kestrune'\\''s.app'");
    // The command really opens such a path with such a tool: the shell sees each as one word,
    // quotes and all.
    const testing::TemporaryFolder temporary("kestrune-relaunch");
    const std::filesystem::path& folder = temporary.path();
    Files::createDirectory(folder / "o'brien's $HOME");
    auto tool = folder / "o'brien's $HOME" / "open";
    auto seen = folder / "seen";
    Files::writeAtomically(tool, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + seen.string() + "'\n", 0755);
    std::string command = AppRelauncher::command("/tmp/it's here/$HOME `x`.app", tool.string());
    auto script = folder / "relaunch.sh";
    // The leading pause is cut off to keep the test fast. The rest goes into a script file, so
    // that no further layer of quoting comes between the command and the shell that reads it.
    Files::writeAtomically(script, command.substr(std::string("sleep 1; ").size()) + "\n");
    ASSERT_EQ(std::system(("/bin/sh " + script.string()).c_str()), 0);
    // $HOME and the backquotes come through literally, so the shell neither expanded the variable
    // nor ran the text as a command.
    EXPECT_EQ(Files::readRegularFile(seen, 1000), "-n\n/tmp/it's here/$HOME `x`.app\n");
}

// Starts with two stored settings that the import tests tell apart: "showMenuBarIcon" is false so
// that an import can turn it on, and "widgetHidden" is missing from the imported files and so
// should vanish. The model's initializer runs before the constructor body, so the model is created
// before either value is stored.
class SettingsBackupCardTest : public testing::PlatformTest {
protected:
    SettingsBackupCardTest() {
        defaults().set("showMenuBarIcon", false);
        defaults().set("widgetHidden", true);
    }
    std::shared_ptr<SettingsBackupSectionModel> model = std::make_shared<SettingsBackupSectionModel>();
    // Gives a path only. Each test creates the file itself, by export or by writing it.
    std::filesystem::path exported() { return sim().root() / "Kestrune Settings.kestrunesettings"; }
};

TEST_F(SettingsBackupCardTest, ExportAsksForAPlaceAndSaysHowItWent) {
    SettingsBackupSection card(model);
    ASSERT_NE(card.exportButton(), nullptr);
    EXPECT_EQ(card.exportButton()->text().toStdString(), "Export\u2026");
    EXPECT_EQ(card.importButton()->text().toStdString(), "Import\u2026");
    EXPECT_EQ(card.resetButton(), nullptr) << "no reset row without onReset";
    // isVisibleTo asks whether the label would be visible if the card were, which works here
    // although the card is never shown.
    EXPECT_FALSE(card.statusLabel()->isVisibleTo(&card));

    // Fixes the date in the suggested file name, which would otherwise change with the day of the
    // run.
    sim().clock().setNow(kMay1);
    card.exportButton()->click();
    auto request = sim().filePanels().pendingSave();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->suggestedName, "Kestrune Settings 2024-05-01.kestrunesettings");
    EXPECT_TRUE(request->canCreateDirectories);
    ASSERT_EQ(request->allowedContentTypes.size(), 1u);
    EXPECT_EQ(request->allowedContentTypes[0].extensions, std::vector<std::string>{"kestrunesettings"});
    EXPECT_TRUE(sim().filePanels().answerSave(std::nullopt));
    EXPECT_EQ(std::string(model->message), "") << "cancelling changes nothing";

    card.exportButton()->click();
    sim().filePanels().answerSave(exported());
    EXPECT_EQ(std::string(model->message), "Settings exported.");
    EXPECT_EQ(backupFailureOf(*Files::readRegularFile(exported(), 1 << 20)), "ok");
    // The model's message is checked right after the answer, but the label only after settling,
    // when the card has had its turn to take up the change.
    sim().settle();
    EXPECT_TRUE(card.statusLabel()->isVisibleTo(&card));
    EXPECT_EQ(card.statusLabel()->text().toStdString(), "Settings exported.");

    card.exportButton()->click();
    // The parent folder does not exist, so the write fails. The failure has to replace the earlier
    // success message, or the user would believe the file was saved.
    sim().filePanels().answerSave(sim().root() / "no such folder" / "x.kestrunesettings");
    EXPECT_EQ(std::string(model->message), "Could not save the file.");
}

TEST_F(SettingsBackupCardTest, AnImportIsConfirmedSavedAsideAppliedAndRestarts) {
    // The file holds two settings, which is the count the dialog shows. It lacks "widgetHidden",
    // and the excluded "setupCompleted" set below must outlive the import.
    Files::writeAtomically(exported(), settingsFile(validFile({{"showMenuBarIcon", true}, {"widgetTransparency", 0.5}})));
    defaults().set("setupCompleted", true);
    SettingsBackupSection card(model);
    card.importButton()->click();
    auto request = sim().filePanels().pendingOpen();
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->allowsMultipleSelection);
    EXPECT_FALSE(request->canChooseDirectories);
    // The order matters to the check below: the property list type comes second. Accepting it lets
    // the user pick a settings file that lacks the app's own extension.
    ASSERT_EQ(request->allowedContentTypes.size(), 2u);
    EXPECT_EQ(request->allowedContentTypes[1], FileContentType::propertyList());
    sim().filePanels().answerOpen({exported()});

    const auto& dialog = model->confirmation.get();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title, "Import these settings?");
    // The sentence is assembled from the preview: the count 2, the app "1.2.0" and kMay1 written
    // as a calendar date.
    EXPECT_EQ(dialog->detail, "2 settings from Kestrune 1.2.0, exported May 1, 2024. They replace your current settings "
                              "and shortcuts; the current ones are saved first. Kestrune restarts to apply them.");
    EXPECT_EQ(dialog->confirmLabel, "Import");
    EXPECT_EQ(dialog->cancelLabel, "Cancel");
    EXPECT_FALSE(dialog->destructive);
    EXPECT_TRUE(dialog->keys.empty());
    EXPECT_FALSE(defaults().boolean("showMenuBarIcon")) << "nothing before the confirmation";
    sim().settle();
    ASSERT_TRUE(card.dialogHost()->content());
    EXPECT_TRUE(card.dialogHost()->sheet()->isVisible());
    EXPECT_EQ(card.dialogHost()->content()->titleLabel()->text().toStdString(), "Import these settings?");

    // The click carries out the whole import before it returns, so the checks below need no
    // settling. It also clears the confirmation, which is why the dialog is not read again after
    // this point.
    card.dialogHost()->content()->button(ShortcutDialog::Button::Role::confirm)->click();
    EXPECT_FALSE(model->confirmation.get());
    EXPECT_TRUE(defaults().boolean("showMenuBarIcon"));
    EXPECT_FALSE(defaults().contains("widgetHidden"));
    EXPECT_TRUE(defaults().boolean("setupCompleted"));
    auto copies = FileManager::standard().contents(SettingsBackupSectionModel::safetyCopyFolder());
    ASSERT_TRUE(copies);
    ASSERT_EQ(copies->size(), 1u);
    auto copy = SettingsBackup::parse(*Files::readRegularFile(copies->front(), 1 << 20));
    // "widgetHidden" is gone from the defaults by now but present in the copy, which proves that
    // the copy was written before the settings were replaced.
    EXPECT_EQ(std::get<SettingsBackup::Contents>(copy).settings.at("widgetHidden"), PlistValue(true))
        << "the replaced settings are in the copy";
    // Exactly one helper is started. It waits a second before opening the bundle, which gives the
    // running instance, asked to terminate below, time to leave.
    auto launches = sim().processes().launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].executable, "/bin/sh");
    EXPECT_EQ(launches[0].arguments,
              (std::vector<std::string>{"-c", "sleep 1; '/usr/bin/open' -n '" + platform().mainBundle.bundlePath().string() + "'"}));
    EXPECT_TRUE(sim().session().terminationRequested());
}

TEST_F(SettingsBackupCardTest, ARelaunchThatCannotStartKeepsKestruneRunningAndSaysWhen) {
    Files::writeAtomically(exported(), settingsFile(validFile({{"showMenuBarIcon", true}})));
    sim().processes().succeed = false;
    // Enters the import with a path, without the file panel; from here on it is the same path as
    // after choosing a file.
    model->importSettings(exported());
    ASSERT_TRUE(model->confirmation.get());
    // The action is copied out before the confirmation is cleared, because clearing it destroys
    // the dialog that holds the action.
    auto confirm = model->confirmation.get()->confirm;
    model->confirmation = std::nullopt;
    confirm();
    // The import is not undone when the helper fails to start. Termination must not be requested
    // in that case, or the app would quit with nothing to bring it back.
    EXPECT_TRUE(defaults().boolean("showMenuBarIcon"));
    EXPECT_FALSE(sim().session().terminationRequested());
    EXPECT_EQ(std::string(model->message), "Settings imported. They apply the next time Kestrune starts.");
    EXPECT_TRUE(sim().logged("relaunch: the helper did not start; Kestrune keeps running"));
}

TEST_F(SettingsBackupCardTest, BadFilesAndAFailedSafetyCopyChangeNothing) {
    // The file is made by a function, not in advance, because two cases write to the same exported
    // path. Each has to be created just before it is imported, or the later one would overwrite
    // the earlier.
    struct Case {
        std::function<std::filesystem::path()> make;
        std::string message;
    };
    auto root = sim().root();
    const Case cases[] = {
        {[&] { return root / "missing.kestrunesettings"; }, "This is not a Kestrune settings file."},
        {[&] {
             std::filesystem::create_directory(root / "folder.kestrunesettings");
             return root / "folder.kestrunesettings";
         },
         "This is not a Kestrune settings file."},
        {[&] {
             auto big = root / "big.kestrunesettings";
             Files::writeAtomically(big, std::string(8388609, ' '));
             return big;
         },
         "This is not a Kestrune settings file."},
        {[&] {
             auto link = root / "link.kestrunesettings";
             Files::writeAtomically(exported(), settingsFile(validFile({{"showMenuBarIcon", true}})));
             // The link leads to a perfectly valid settings file, so the refusal can only come
             // from its being a link rather than a regular file.
             std::filesystem::create_symlink(exported(), link);
             return link;
         },
         "This is not a Kestrune settings file."},
        {[&] {
             auto newer = validFile({{"showMenuBarIcon", true}});
             newer["version"] = 7;
             Files::writeAtomically(exported(), settingsFile(newer));
             return exported();
         },
         "This file comes from a newer version of Kestrune. Update Kestrune and try again."},
    };
    // A bad file is turned away before the dialog stage: the message is set and there is no
    // confirmation that could still be accepted.
    for (const auto& c : cases) {
        model->importSettings(c.make());
        EXPECT_EQ(std::string(model->message), c.message);
        EXPECT_FALSE(model->confirmation.get());
    }

    Files::writeAtomically(exported(), settingsFile(validFile({{"showMenuBarIcon", true}})));
    // A plain file takes the place of the safety copy folder, so the copy fails although the
    // chosen file is good and the user confirms.
    Files::createDirectory(SettingsBackupSectionModel::safetyCopyFolder().parent_path());
    Files::writeAtomically(SettingsBackupSectionModel::safetyCopyFolder(), "in the way");
    model->importSettings(exported());
    ASSERT_TRUE(model->confirmation.get());
    model->confirmation.get()->confirm();
    EXPECT_EQ(std::string(model->message), "Could not save a copy of the current settings, so nothing was imported.");
    // Without a copy the import stops before touching the defaults, so the old value stands and no
    // relaunch is started.
    EXPECT_FALSE(defaults().boolean("showMenuBarIcon"));
    EXPECT_TRUE(sim().processes().launches().empty());

    // Cancelling the dialog leaves everything as it was.
    std::filesystem::remove(SettingsBackupSectionModel::safetyCopyFolder());
    SettingsBackupSection card(model);
    model->importSettings(exported());
    card.dialogHost()->content()->button(ShortcutDialog::Button::Role::cancel)->click();
    EXPECT_FALSE(model->confirmation.get());
    EXPECT_FALSE(defaults().boolean("showMenuBarIcon"));
}

// Bytes this process has read from files and other sources since it started (the kernel's count).
std::optional<std::uint64_t> bytesReadSoFar() {
    // The kernel lists one name and one number per line, so the loop reads pairs until it meets
    // "rchar:", which counts the bytes passed to read calls, cached or not. Where the file does
    // not exist, the loop never runs and the result is empty.
    std::ifstream io("/proc/self/io");
    std::string field;
    std::uint64_t value = 0;
    while (io >> field >> value) {
        if (field == "rchar:") return value;
    }
    return std::nullopt;
}

TEST_F(SettingsBackupCardTest, AFileOverEightMebibytesIsRefusedBeforeAnyOfItIsRead) {
    // A sparse file: its size says 8 MiB and one byte, and reading it all would count them.
    auto sparse = sim().root() / "sparse.kestrunesettings";
    Files::writeAtomically(sparse, "");
    // Growing the file this way writes no data, so preparing it costs no disk space for the
    // 8388609 bytes its size claims.
    std::filesystem::resize_file(sparse, SettingsBackup::kMaximumFileSize + 1);
    // Taken after the file is set up, so that little more than the import lies between the two
    // readings.
    const auto before = bytesReadSoFar();
    ASSERT_TRUE(before) << "the kernel's count of bytes read is not available";
    model->importSettings(sparse);
    const auto after = bytesReadSoFar();
    ASSERT_TRUE(after);
    EXPECT_EQ(std::string(model->message), "This is not a Kestrune settings file.");
    EXPECT_FALSE(model->confirmation.get());
    // The allowance of 1 MiB covers small reads that have nothing to do with the file, such as
    // reading the counter itself. Reading the whole file would add more than 8 MiB and exceed it
    // clearly.
    EXPECT_LT(*after - *before, std::uint64_t{1} << 20) << "refused from its size, not after reading it";
}

TEST_F(SettingsBackupCardTest, TheResetRowAppearsWhenThePageGivesAReset) {
    int resets = 0;
    // The handler has to be set before the card is built, since the card is expected to have its
    // reset button right after construction. Without a handler there is no button, as the export
    // test checks.
    model->onReset = [&] { ++resets; };
    SettingsBackupSection card(model);
    ASSERT_NE(card.resetButton(), nullptr);
    EXPECT_EQ(card.resetButton()->text().toStdString(), "Reset settings\u2026");
    card.resetButton()->click();
    // One click calls the page's handler once and directly; any question to the user beforehand
    // would be up to that handler.
    EXPECT_EQ(resets, 1);
}

}  // namespace
}  // namespace kestrune
