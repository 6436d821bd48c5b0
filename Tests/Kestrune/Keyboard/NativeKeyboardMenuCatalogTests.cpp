/*
 * Drives the shared menu catalog against a simulated Lightroom and checks what it keeps, what it
 * saves and what it reports. Module observations, refreshes and Lightroom coming forward start
 * scans, but a scan's result arrives only once sim().settle() runs the queued work, so the tests
 * look at the started state before settling and at the result after it. The catalog holds two
 * lists: the saved entries, which outlive a process, and the active menus, which belong to one
 * process and module. The module also reaches it through a file in the plug-in exchange folder,
 * separately from observeModule. The last tests press menu items and collect the outcomes through
 * a callback.
 */
#include "Kestrune/Keyboard/NativeKeyboardMenuCatalog.hpp"

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Keyboard/AdobeKeyboardCatalog.hpp"
#include "Kestrune/Commands/KeyboardActionController.hpp"
#include "Platform/Files.hpp"
#include "Support/PlatformTest.hpp"

#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

using testing::PlatformTest;
using Path = std::vector<std::string>;
// Goes into both the generation file and the second line of the context record, so that the two
// agree.
constexpr const char* kMenuCatalogGeneration = "5B0E1C55-9C1B-4D7A-8C6E-2F4A1D3B7E90";
constexpr std::uint64_t kCommandBits = RecordedShortcut::kCommand;

// Throws on an unknown id, because a default command would let the checks for an empty menu list
// pass for the wrong reason.
KeyboardCommand catalogCommand(const std::string& id) {
    for (const auto& command : AdobeKeyboardCatalog::commands()) {
        if (command.id == id) return command;
    }
    throw std::out_of_range(id);
}

class NativeKeyboardMenuCatalogTest : public PlatformTest {
protected:
    // The module is set before any test starts Lightroom, so the first menus read are those of
    // Develop. Lightroom is only installed here, and each test decides when it starts and whether
    // it is in front.
    NativeKeyboardMenuCatalogTest() {
        sim().session().setTrusted(true, false);
        FrontmostTracker::shared();
        lightroom().install();
        lightroom().setModule("develop");
    }
    SimulatedLightroom& lightroom() { return sim().lightroom(); }
    NativeKeyboardMenuCatalog& catalog() { return NativeKeyboardMenuCatalog::shared(); }
    // Call this before the first use of catalog() in a test: the catalog takes its starting
    // entries from these defaults.
    void storeEntries(const nlohmann::json& json) {
        std::string text = json.dump();
        defaults().set(NativeKeyboardMenuEntry::kSavedKey, PlistValue(PlistValue::Data(text.begin(), text.end())));
    }
    // The plug-in's keyboard-context record for a module; readers see it once their 0.1 s cache passed.
    void reportModule(const std::string& module) {
        auto folder = sim().home().pluginExchange();
        Files::createDirectory(folder);
        Files::writeAtomically(folder / "Kestrune.tracked-generation", kMenuCatalogGeneration);
        // The record has four lines: format tag, generation, time and module. The time is taken
        // before the clock moves on, so the record is 0.11 s old when the test goes on.
        Files::writeAtomically(folder / "Kestrune.tracked-keyboard-context",
                               "keyboard-context-v1\n" + std::string(kMenuCatalogGeneration) + "\n" +
                                   KeyboardActionController::timeText(sim().clock().now()) + "\n" + module + "\n");
        sim().clock().advanceBy(0.11);
    }
    // Hands the module straight to the catalog and writes no exchange file, so a test that needs
    // the reported module as well must call reportModule too.
    void observe(const std::string& module) { catalog().observeModule(lightroom().pid(), module); }
    static bool has(const std::vector<NativeKeyboardMenuEntry>& entries, const Path& path) {
        return std::any_of(entries.begin(), entries.end(), [&](const NativeKeyboardMenuEntry& entry) { return entry.path == path; });
    }
};

TEST_F(NativeKeyboardMenuCatalogTest, StartsFromTheSavedEntriesAndDropsThoseThatAreNoLongerLightroomPaths) {
    storeEntries(nlohmann::json::array({{{"path", {"Apple", "About This Mac"}}, {"enabled", true}},
                                        {{"path", {"File", "Export..."}}, {"enabled", true}},
                                        {{"path", {"Edit", "Undo Crop"}}, {"enabled", false}}}));
    // Three entries go in and two stay. "Undo Crop" is disabled and still kept, so the enabled
    // flag plays no part in the filtering.
    EXPECT_EQ(catalog().entries->size(), 2u);
    EXPECT_EQ(catalog().commands().size(), 2u);
    EXPECT_EQ(NativeKeyboardMenuEntry::saved(defaults()).size(), 2u);
    // Parses the raw data because saved() filters while reading and would give 2 even if the Apple
    // entry were still stored.
    auto data = defaults().data(NativeKeyboardMenuEntry::kSavedKey);
    EXPECT_EQ(nlohmann::json::parse(data->begin(), data->end()).size(), 2u) << "stored again without the Apple entry";
}

TEST_F(NativeKeyboardMenuCatalogTest, UndecodableStoredDataReadsEmptyAndStaysUntilACompleteScan) {
    const std::string broken = R"([{"path": ["File", "Export..."]}])";  // no "enabled"
    defaults().set(NativeKeyboardMenuEntry::kSavedKey, PlistValue(PlistValue::Data(broken.begin(), broken.end())));
    EXPECT_TRUE(catalog().entries->empty());
    auto data = defaults().data(NativeKeyboardMenuEntry::kSavedKey);
    // Compares the bytes, since a reader that stored its empty result would wipe data it merely
    // failed to decode.
    EXPECT_EQ(std::string(data->begin(), data->end()), broken);

    lightroom().start(true);
    observe("develop");
    sim().settle();
    EXPECT_FALSE(catalog().entries->empty());
    EXPECT_EQ(NativeKeyboardMenuEntry::saved(defaults()).size(), catalog().entries->size());
}

TEST_F(NativeKeyboardMenuCatalogTest, StoredEntriesReadBackExactly) {
    // The entries cover what JSON has to escape (quotes, backslash, control characters), text
    // outside ASCII including an emoji, a missing shortcut, and the largest values: key code 65535
    // and all 64 modifier bits, which a signed or floating-point number would not carry through.
    const std::vector<NativeKeyboardMenuEntry> entries = {
        {{"File", "Say \"hi\" \\ back\n\t\x01\x7f"}, RecordedShortcut{0, kCommandBits, "\"A\""}, false},
        {{"Правка", "Отменить Обрезка…"}, std::nullopt, true},
        {{"Édition", "Ünïcödé 🎞"}, RecordedShortcut{65535, 0xFFFFFFFFFFFFFFFFull, "Key 65535"}, true},
    };
    ASSERT_TRUE(NativeKeyboardMenuCatalog::store(entries, defaults()));
    EXPECT_EQ(NativeKeyboardMenuEntry::saved(defaults()), entries);
    auto data = defaults().data(NativeKeyboardMenuEntry::kSavedKey);
    auto json = nlohmann::json::parse(data->begin(), data->end());
    EXPECT_FALSE(json[1].contains("shortcut")) << "left out when absent";

    // Text that is not UTF-8 cannot be stored as JSON: nothing is written.
    EXPECT_FALSE(NativeKeyboardMenuCatalog::store({{{"File", "bad \xff byte"}, std::nullopt, true}}, defaults()));
    // The earlier list is still there, so a failed store leaves the saved data as it was.
    EXPECT_EQ(NativeKeyboardMenuEntry::saved(defaults()), entries);
}

TEST_F(NativeKeyboardMenuCatalogTest, RefreshWithoutLightroomOnlyTellsTheUser) {
    // Lightroom is installed but not running, so there is no process to scan and the scan count
    // stays at 0.
    catalog().refresh(false);
    EXPECT_EQ(catalog().message.get(), NativeKeyboardMenuCatalog::kOpenLightroomMessage);
    EXPECT_FALSE(catalog().scanning);
    EXPECT_EQ(catalog().scansStarted(), 0);
}

TEST_F(NativeKeyboardMenuCatalogTest, ModuleReportsReadTheMenusOncePerModuleAndProcess) {
    // The two saved entries test both sides of the merge: "Find" is missing from the Develop
    // menus, while "Crop" is there but saved as disabled and without a shortcut, so its new state
    // can only come from the scan.
    storeEntries(nlohmann::json::array({{{"path", {"Library", "Find"}}, {"enabled", true}},
                                        {{"path", {"Tools", "Crop"}}, {"enabled", false}}}));
    lightroom().start(true);
    observe("develop");
    EXPECT_TRUE(catalog().scanning);
    sim().settle();
    EXPECT_FALSE(catalog().scanning);
    EXPECT_EQ(catalog().activeModule(), "develop");
    EXPECT_TRUE(has(catalog().activeEntries(), {"Tools", "Crop"}));
    EXPECT_FALSE(has(catalog().activeEntries(), {"Library", "Find"}));
    // The saved list grows: the saved-only entry stays, the scanned one takes today's state.
    EXPECT_TRUE(has(catalog().entries, {"Library", "Find"}));
    auto crop = std::find_if(catalog().entries->begin(), catalog().entries->end(),
                             [](const NativeKeyboardMenuEntry& entry) { return entry.path == Path{"Tools", "Crop"}; });
    ASSERT_NE(crop, catalog().entries->end());
    EXPECT_TRUE(crop->enabled);
    EXPECT_EQ(crop->shortcut, (RecordedShortcut{15, 0, "R"}));
    // The merged list is ordered by path, not by position in the menus.
    EXPECT_TRUE(std::is_sorted(catalog().entries->begin(), catalog().entries->end(),
                               [](const auto& a, const auto& b) { return a.path < b.path; }));
    EXPECT_EQ(NativeKeyboardMenuEntry::saved(defaults()), catalog().entries.get());
    EXPECT_EQ(catalog().message.get(), "");

    // Neither the same module again nor "unknown" starts a scan, so the count stays at 1, and
    // "library" takes it to 2.
    observe("develop");
    observe("unknown");
    EXPECT_EQ(catalog().scansStarted(), 1);
    observe("library");
    EXPECT_EQ(catalog().scansStarted(), 2);
    sim().settle();

    // Another process forgets the active menus but not the saved commands.
    const auto saved = catalog().commands().size();
    // A pid one higher stands for a different process. The active menus go with the old one, while
    // commands() keeps its size because it rests on the saved entries.
    catalog().observeModule(lightroom().pid() + 1, std::nullopt);
    EXPECT_TRUE(catalog().activeEntries().empty());
    EXPECT_EQ(catalog().commands().size(), saved);
    EXPECT_TRUE(catalog().menuForCommand(catalogCommand("adobe.fd4d5520605065fe3b36")).empty());
}

TEST_F(NativeKeyboardMenuCatalogTest, RefreshesDuringAScanLeadToOneMoreScanWhoseResultIsTaken) {
    lightroom().start(true);
    observe("develop");
    // One scan is already running, so the three refreshes fold into a single pending one: two
    // scans in total, not four.
    for (int i = 0; i < 3; ++i) catalog().refresh(false);
    EXPECT_TRUE(catalog().refreshPending());
    // The first scan's menus are replaced before the coalesced scan runs.
    lightroom().setModule("library");
    sim().settle();
    EXPECT_EQ(catalog().scansStarted(), 2);
    EXPECT_TRUE(has(catalog().activeEntries(), {"Library", "Find"}));
    EXPECT_FALSE(has(catalog().activeEntries(), {"Tools", "Crop"}));
}

TEST_F(NativeKeyboardMenuCatalogTest, AScanOfAProcessNoLongerObservedChangesNothing) {
    lightroom().start(true);
    observe("develop");
    catalog().observeModule(lightroom().pid() + 1, std::string("develop"));  // Lightroom restarted meanwhile
    // The scan begun for the first pid ends here, after the observed process has changed. Its
    // result reaches neither the active menus nor the saved list.
    sim().settle();
    EXPECT_TRUE(catalog().activeEntries().empty());
    EXPECT_TRUE(catalog().entries->empty());
}

TEST_F(NativeKeyboardMenuCatalogTest, AnIncompleteFirstScanIsRetriedOnceAfterHalfASecond) {
    // With this many extra items the scan cannot finish. A partial list must not replace anything,
    // so both lists stay empty and only the message and the retry time are set.
    lightroom().menus().switches().fillerItems = 5100;
    lightroom().start(true);
    observe("develop");
    sim().settle();
    EXPECT_EQ(catalog().message.get(), NativeKeyboardMenuCatalog::kIncompleteMessage);
    EXPECT_TRUE(catalog().activeEntries().empty());
    EXPECT_TRUE(catalog().entries->empty());
    ASSERT_TRUE(catalog().retryAfter());

    // 0.4 s falls short of the half second, so observing again starts nothing. At 0.4 + 0.2 = 0.6
    // s the same call starts scan 2.
    sim().advance(0.4);
    observe("develop");
    EXPECT_EQ(catalog().scansStarted(), 1);
    sim().advance(0.2);
    observe("develop");
    EXPECT_EQ(catalog().scansStarted(), 2);
    sim().settle();
    EXPECT_FALSE(catalog().retryAfter()) << "an incomplete retry allows none";
    sim().advance(1.0);
    observe("develop");
    EXPECT_EQ(catalog().scansStarted(), 2);
    // A new module reads the menus whatever the retry window says.
    observe("library");
    EXPECT_EQ(catalog().scansStarted(), 3);
}

// The menus carry the module they were read in, and lookups compare it with the module reported in
// the exchange file. Both are "develop" at first, so the queries answer.
TEST_F(NativeKeyboardMenuCatalogTest, TheActiveMenusAnswerOnlyInTheModuleTheyWereReadIn) {
    lightroom().start(true);
    reportModule("develop");
    observe("develop");
    sim().settle();
    const auto copySettings = catalogCommand("adobe.fd4d5520605065fe3b36");
    const auto newFolder = catalogCommand("adobe.4c9344101c7e1bef111a");  // ⇧⌘N is held by New Preset...
    EXPECT_EQ(catalog().menuForCommand(copySettings).size(), 1u);
    EXPECT_TRUE(catalog().hasConflictingShortcut(newFolder));
    EXPECT_FALSE(catalog().presentationIndex().empty());

    // Only the report changes here, with no observe and no new scan, so the empty answers come
    // from the mismatch alone. The missing conflict means there are no menus to compare with, not
    // that the shortcut is free.
    reportModule("library");
    EXPECT_TRUE(catalog().menuForCommand(copySettings).empty());
    EXPECT_FALSE(catalog().hasConflictingShortcut(newFolder));
    EXPECT_TRUE(catalog().presentationIndex().empty());
}

TEST_F(NativeKeyboardMenuCatalogTest, WithoutAnyModuleTheActiveMenusStillAnswer) {
    lightroom().start(true);
    catalog().refresh(false);  // Lightroom came to the front; no module reported
    sim().settle();
    EXPECT_FALSE(catalog().activeModule());
    EXPECT_EQ(catalog().menuForCommand(catalogCommand("adobe.fd4d5520605065fe3b36")).size(), 1u);
}

TEST_F(NativeKeyboardMenuCatalogTest, LightroomComingToTheFrontReadsItsMenus) {
    // Started in the background, Lightroom causes no scan. Bringing it forward does, without any
    // call to observe or refresh.
    lightroom().start(false);
    EXPECT_EQ(catalog().scansStarted(), 0);
    lightroom().bringForward();
    EXPECT_EQ(catalog().scansStarted(), 1);
}

// Starts Lightroom and reports Develop before each test, since a press is checked against the
// reported module. In execute, the first flag allows a second press after a retryable failure, and
// the second lets a press go ahead when no module is reported.
class CatalogExecuteTest : public NativeKeyboardMenuCatalogTest {
protected:
    CatalogExecuteTest() {
        lightroom().start(true);
        reportModule("develop");
    }
    std::vector<std::string> outcomes;
    // The callback captures the fixture, so a test that queues a press must settle before it ends.
    std::function<void(const std::string&)> report() {
        return [this](const std::string& outcome) { outcomes.push_back(outcome); };
    }
};

TEST_F(CatalogExecuteTest, PathsThatAreNoLightroomCommandsAreRefusedAtOnce) {
    catalog().execute({"Tools"}, lightroom().pid(), true, false, report());
    catalog().execute({"Apple", "About This Mac"}, lightroom().pid(), true, false, report());
    EXPECT_EQ(outcomes, (std::vector<std::string>{"unavailable", "unavailable"})) << "reported on the calling turn";
}

TEST_F(CatalogExecuteTest, PressesAndReportsOnTheMainQueue) {
    catalog().execute({"Tools", "Crop"}, lightroom().pid(), true, false, report());
    // Still empty because execute only queues the press. The changed tool then shows that the
    // press reached Lightroom, beyond the "ok" outcome.
    EXPECT_TRUE(outcomes.empty());
    sim().settle();
    EXPECT_EQ(outcomes, (std::vector<std::string>{"ok"}));
    EXPECT_EQ(lightroom().tool(), "crop");
}

TEST_F(CatalogExecuteTest, RetryableFailuresArePressedOnceMoreAfterAShortWait) {
    lightroom().menus().switches().disabled = {"Tools/Masking"};
    lightroom().menus().switches().duplicated = {"Develop/Auto Tone"};
    // Lightroom is already running, so the menus are rebuilt to take on the new switches.
    lightroom().menus().rebuild();
    const double before = sim().clock().uptime();
    catalog().execute({"Tools", "Masking"}, lightroom().pid(), true, false, report());
    sim().settle();
    // Settling moves the simulated clock only as far as waiting work needs, so the elapsed time
    // counts the retries: one delay means exactly one more press. The item stays disabled, hence
    // the final outcome "disabled".
    EXPECT_NEAR(sim().clock().uptime() - before, NativeKeyboardMenuCatalog::kPressRetryDelay, 1e-9);
    const double middle = sim().clock().uptime();
    catalog().execute({"Develop", "Auto Tone"}, lightroom().pid(), true, false, report());
    catalog().execute({"Tools", "Masking"}, lightroom().pid(), false, false, report());
    sim().settle();
    EXPECT_EQ(sim().clock().uptime(), middle) << "neither an ambiguous item nor a press without retry waits";
    EXPECT_EQ(outcomes, (std::vector<std::string>{"disabled", "ambiguous-item", "disabled"}));
}

TEST_F(CatalogExecuteTest, StaleRequestsAndAChangedModuleReportContext) {
    // Both requests allow a missing module and still fail: the flag excuses an absent report, not
    // a stale request or a different module.
    catalog().execute({"Tools", "Crop"}, lightroom().pid(), true, true, report());
    sim().clock().advanceBy(0.6);  // waited behind other presses
    sim().settle();
    catalog().execute({"Tools", "Crop"}, lightroom().pid(), true, true, report());
    // This moves the clock by only 0.11 s, a wait after which the next test still presses
    // successfully, so the refusal comes from the module change.
    reportModule("library");
    sim().settle();
    EXPECT_EQ(outcomes, (std::vector<std::string>{"context", "context"}));
    EXPECT_TRUE(lightroom().menus().presses().empty());
}

TEST_F(CatalogExecuteTest, AMissingModuleBlocksOnlyPressesThatNeedIt) {
    for (bool allowMissing : {true, false}) {
        // Written anew in each round because the round before removed the record.
        reportModule("develop");
        catalog().execute({"Tools", "Crop"}, lightroom().pid(), true, allowMissing, report());
        // Removed after the request and before the press, so the module is known when asked and
        // gone when needed. The 0.11 s that follow outlast the readers' cache, which could
        // otherwise still answer "develop".
        std::filesystem::remove(sim().home().pluginExchange() / "Kestrune.tracked-keyboard-context");
        sim().clock().advanceBy(0.11);
        sim().settle();
    }
    EXPECT_EQ(outcomes, (std::vector<std::string>{"ok", "context"}));
}

}  // namespace
}  // namespace kestrune
