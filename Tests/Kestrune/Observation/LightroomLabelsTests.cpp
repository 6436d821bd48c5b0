/*
 * Checks how Lightroom's translated string tables become lookups that lead from a shown caption
 * back to its English name, and from an English name to the text to look for in menus and dialogs.
 * The first tests feed the parser, the normalizer and hand-made tables directly. The fixture tests
 * go through LightroomLabels::current(), which picks a language from the preferences and the
 * bundle, loads its table and keeps the result while Lightroom's process stays the same. A change
 * of process is noticed only once 0.5 s have passed, so tests advance the simulated clock around
 * starting and quitting.
 */
#include "ObservationTest.hpp"

#include "Kestrune/Observation/LightroomLabels.hpp"
#include "Platform/Localization.hpp"
#include "Simulator/SimulatedLightroomStrings.hpp"

namespace kestrune {
namespace {

using Path = std::vector<std::string>;

TEST(LightroomLabelsParseTest, TakesEntryLinesOnly) {
    // Key and value part at the first equals sign, so "x = y = z" stays whole. U+2028 ends a line
    // as a line feed does, which makes the two Repeated entries separate, and the later one wins.
    // Of the escapes only the quote is resolved; the backslash with n and the ^U+FF06 notation
    // pass through as written.
    const std::string text =
        "-- a comment line\n"
        "\n"
        "\"$$$/A/Plain=Plain value\"\n"
        "\"$$$/A/Equals=x = y = z\"\n"
        "\"$$$/A/Quoted=Say \\\"Hi\\\" \\n ^U+FF06\"\r\n"
        "\"$$$/A/Unclosed=missing quote\n"
        "  \t\"$$$/A/Padded=Padded\"  \t\n"
        "\"$$$/A/Repeated=first\"\u2028\"$$$/A/Repeated=second\"\n"
        "\"$$$/=\"\n"
        "\"$$$/A/Empty=\"\n"
        "\"$$$/A/NoEquals\"\n"
        "\"$$/A/Short=prefix\"\n";
    auto entries = LightroomLabels::parse(text);
    // An empty key or value is still an entry. The line without a closing quote, the one without
    // an equals sign and the one with only two dollar signs are dropped.
    const LightroomLabels::Translations expected = {
        {"A/Plain", "Plain value"},
        {"A/Equals", "x = y = z"},
        {"A/Quoted", "Say \"Hi\" \\n ^U+FF06"},
        {"A/Padded", "Padded"},
        {"A/Repeated", "second"},
        {"", ""},
        {"A/Empty", ""},
    };
    EXPECT_EQ(entries, expected);
}

TEST(LightroomLabelsNormalizeTest, MakesTheComparisonForm) {
    const std::pair<std::string, std::string> cases[] = {
        {"White\u200B Balance  :", "white balance"},
        {"\uFEFFTemperature", "temperature"},
        {"Belichtung\uFF1A", "belichtung"},
        {"  Dunst\t entfernen \n", "dunst entfernen"},
        {":: Tone ::", "tone"},
        {"Export\u2026", "export\u2026"},
        {"B&W Mix", "b&w mix"},
        {"\u00C4nderung", "\u00E4nderung"},
        {"\u0130", "i\u0307"},
        {"", ""},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(LightroomLabels::normalize(input), expected) << input;
}

TEST(LightroomLabelsTablesTest, EnglishNeedsNoTable) {
    // For English the built-in names take the place of a table. The same empty map with "de"
    // yields no labels at all, as the end of the next test shows.
    LightroomLabels labels({}, "en");
    EXPECT_EQ(labels.nativeLabels().at("Synchronize"), "Synchronize");
    EXPECT_EQ(labels.nativeLabels().size(), 21u);
    EXPECT_EQ(labels.canonical("Temperature:"), "Temp");
    EXPECT_EQ(labels.canonical("White Balance"), "WB");
    EXPECT_EQ(labels.canonical(" exposure "), "Exposure");
    EXPECT_EQ(labels.canonical("Belichtung"), std::nullopt);
    EXPECT_TRUE(labels.resourceMatches("reset:", "AgDevelop/Panel/ResetButton", "Reset"));
    EXPECT_EQ(labels.toolToggleMenuPath(KeyboardToolToggle::redEye), (Path{"Tools", "Red Eye"}));
    EXPECT_EQ(labels.resetCropMenuPath(), (Path{"Settings", "Reset Crop"}));
    EXPECT_TRUE(labels.isToolToggleMenuPath({"Tools", "Remove…"}));
    EXPECT_TRUE(labels.isResetCropMenuPath({"settings", "Reset  Crop"}));
    // The whole path has to match; a right beginning with a further level is refused.
    EXPECT_FALSE(labels.isResetCropMenuPath({"Settings", "Reset Crop", "More"}));
    // The ampersand may stand between spaces, be full-width or be written as ^U+FF06, and either
    // the short or the long English caption will do.
    for (const char* title : {"B&W Mix", "b & w mix:", "Black & White Mix", "B\uFF06W Mix", "B^U+FF06W Mix"}) {
        EXPECT_TRUE(labels.matchesSyncGrayscaleMixer(title)) << title;
    }
    EXPECT_FALSE(labels.matchesSyncGrayscaleMixer("B&W"));
}

TEST(LightroomLabelsTablesTest, TranslationsBuildAliasesAndNativeLabels) {
    // Contrast and Highlights are given "Wert" and "wert:", which normalize to the same "wert" and
    // so make that caption ambiguous. The leading ampersands of the menu entries are dropped from
    // the labels, while the one written as ^U + FF06, here with spaces inside the notation,
    // belongs to the caption and stays.
    LightroomLabels labels({{"AgCameraRawUI/Exposure", "Belichtung"},
                            {"AgCameraRawUI/Contrast", "Wert"},
                            {"AgCameraRawUI/Highlights", "wert:"},
                            {"AgDevelop/Menu/Settings", "&Einstellungen"},
                            {"AgDevelop/Menu/Tools", "&Werkzeuge"},
                            {"AgDevelop/Menu/View/MaskGroup", "&Maskieren"},
                            {"AgDevelop/Menu/View/Crop", "Freistellen"},
                            {"AgCameraRawNamedSettings/SaveNamedDialog/GrayscaleMix", "S^U + FF06W-Mischung"},
                            {"AgDevelop/Panel/ResetButton", "Zurücksetzen"}},
                           "de");
    EXPECT_EQ(labels.canonical("  BELICHTUNG: "), "Exposure");
    // English is no fallback under another language: once the table says Belichtung, the English
    // caption finds nothing.
    EXPECT_EQ(labels.canonical("Exposure"), std::nullopt);
    EXPECT_EQ(labels.canonical("Wert"), std::nullopt) << "two English names share the label";
    EXPECT_EQ(labels.aliases().at("wert"), (std::set<std::string>{"Contrast", "Highlights"}));
    EXPECT_EQ(labels.aliases().count("temperature"), 0u);
    // Untranslated names are left out of the map, not filled in with English, so a caller must be
    // ready for a missing entry.
    EXPECT_EQ(labels.nativeLabels(), (LightroomLabels::Labels{{"Settings", "Einstellungen"}}));
    EXPECT_TRUE(labels.resourceMatches("zurücksetzen", "AgDevelop/Panel/ResetButton", "Reset"));
    EXPECT_FALSE(labels.resourceMatches("Reset", "AgDevelop/Panel/ResetButton", "Reset"));
    // The English argument does not stand in for a missing key either.
    EXPECT_FALSE(labels.resourceMatches("Reset", "AgDevelop/Panel/Missing", "Reset"));
    EXPECT_EQ(labels.toolToggleMenuPath(KeyboardToolToggle::masking), (Path{"Werkzeuge", "Maskieren"}));
    // One untranslated part voids the path: the Tools menu has a label here, the remove item has
    // none. The same goes for Reset Crop below, although Settings is translated.
    EXPECT_EQ(labels.toolToggleMenuPath(KeyboardToolToggle::remove), std::nullopt);
    // The table has plain "Freistellen"; three dots at the end of a menu title do not prevent the
    // match.
    EXPECT_TRUE(labels.isToolToggleMenuPath({"Werkzeuge", "Freistellen..."}));
    EXPECT_FALSE(labels.isToolToggleMenuPath({"Tools", "Crop"}));
    EXPECT_EQ(labels.resetCropMenuPath(), std::nullopt);
    EXPECT_FALSE(labels.isResetCropMenuPath({"Settings", "Reset Crop"}));
    EXPECT_TRUE(labels.matchesSyncGrayscaleMixer("S\uFF06W-Mischung"));
    EXPECT_TRUE(labels.matchesSyncGrayscaleMixer("s&w-mischung:"));
    EXPECT_FALSE(labels.matchesSyncGrayscaleMixer("B&W Mix"));
    EXPECT_FALSE(labels.matchesSyncGrayscaleMixer("Black & White Mix"));

    LightroomLabels empty({}, "de");
    EXPECT_TRUE(empty.aliases().empty());
    EXPECT_TRUE(empty.nativeLabels().empty());
    EXPECT_FALSE(empty.matchesSyncGrayscaleMixer("B&W Mix"));
    EXPECT_EQ(empty.toolToggleMenuPath(KeyboardToolToggle::crop), std::nullopt);
}

class LightroomLabelsTest : public testing::ObservationTest {
protected:
    LightroomLabels current() { return LightroomLabels::current(); }
};

TEST_F(LightroomLabelsTest, ReadsTheTableOfTheLanguageLightroomShows) {
    // The region is no obstacle: de-DE is served by the de localization.
    lightroom().setAppleLanguages(std::vector<std::string>{"de-DE"});
    lightroom().start();
    auto labels = current();
    EXPECT_EQ(labels.language(), "de");
    EXPECT_EQ(labels.canonical("Temp."), "Temp");
    EXPECT_EQ(labels.nativeLabels().at("Check All"), "Alle markieren");
    EXPECT_EQ(labels.toolToggleMenuPath(KeyboardToolToggle::redEye), (Path{"Werkzeuge", "Rote-Augen-Korrektur"}));
    EXPECT_EQ(labels.resetCropMenuPath(), (Path{"Einstellungen", "Freistellung zurücksetzen"}));
    // The simulated Lightroom titles its Reset button with the same table.
    auto reset = sim().accessibility().elementFor(lightroom().resetButtonNode());
    EXPECT_TRUE(labels.resourceMatches(*copyAttribute(*reset, AXAttribute::title).value.string(),
                                       "AgDevelop/Panel/ResetButton", "Reset"));
}

// In every language the simulated Lightroom comes in, each caption the application turns back
// into English is found under the text Lightroom shows for it, and each text it looks for in
// menus and dialogs has a label, the one Lightroom shows.
TEST_F(LightroomLabelsTest, EveryLanguageOfLightroomGivesEveryCaptionAndNativeText) {
    lightroom().install("14.1", SimulatedLightroomStrings::languages());
    for (const auto& language : SimulatedLightroomStrings::languages()) {
        SCOPED_TRACE(language);
        lightroom().setAppleLanguages(std::vector<std::string>{language});
        lightroom().start();
        // Moves past the 0.5 s for which current() lets its value stand; otherwise the labels of
        // an earlier round could be the ones checked.
        sim().advance(0.6);
        const auto labels = current();
        // A wrong language would make each caption below fail, so the test ends here instead.
        ASSERT_EQ(labels.language(), language);
        for (const auto& [name, key] : LightroomLabels::keys()) {
            // This also demands that no two English names share a caption in any of these
            // languages, because canonical() gives no value for a shared one.
            EXPECT_EQ(labels.canonical(SimulatedLightroomStrings::label(language, key)), name) << key;
        }
        for (const auto& [name, key] : LightroomLabels::nativeKeys()) {
            const auto found = labels.nativeLabels().find(name);
            ASSERT_NE(found, labels.nativeLabels().end()) << key;
            EXPECT_EQ(found->second, SimulatedLightroomStrings::label(language, key)) << key;
        }
        lightroom().quit();
        sim().advance(0.6);
    }
}

TEST_F(LightroomLabelsTest, EnglishReadsNoFile) {
    // The en-GB entry is served by built-in English, so the de behind it is not reached. Lightroom
    // is not started here, and the installed bundle is enough to decide.
    lightroom().setAppleLanguages(std::vector<std::string>{"en-GB", "de"});
    auto labels = current();
    EXPECT_EQ(labels.language(), "en");
    EXPECT_TRUE(labels.translations().empty());
    EXPECT_EQ(labels.nativeLabels().at("Synchronize"), "Synchronize");
}

TEST_F(LightroomLabelsTest, ChoosesTheLanguageFromPreferencesAndTheBundle) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string language;
    };
    // Raw bytes allow contents that setAppleLanguages, which takes a list of texts, cannot
    // express.
    auto preferences = [this](const std::string& bytes) {
        Files::writeAtomically(lightroom().preferencesFile(), bytes);
    };
    // The order matters, since the settings outlast a case. The third case stores de-AT as the
    // system's language and the fourth removes it again, so the "en" there comes from the mixed
    // list being refused as a whole, although its first element is a valid "de".
    const Case cases[] = {
        {"a language without localization", [&] { lightroom().setAppleLanguages(std::vector<std::string>{"ja"}); }, "en"},
        {"the first language served", [&] { lightroom().setAppleLanguages(std::vector<std::string>{"ja", "de"}); }, "de"},
        {"no preference: the system's languages",
         [&] {
             lightroom().setAppleLanguages(std::nullopt);
             sim().defaultsStorage().suite(kGlobalPreferencesDomain).set("AppleLanguages", PlistValue::Array{"de-AT"});
         },
         "de"},
        {"a preference that is not a list of texts",
         [&] {
             preferences(PlistValue(PlistValue::Dictionary{{"AppleLanguages", PlistValue::Array{"de", 7}}}).toXml());
             sim().defaultsStorage().suite(kGlobalPreferencesDomain).remove("AppleLanguages");
         },
         "en"},
        {"unreadable preferences", [&] { preferences("not a property list"); }, "en"},
    };
    // Each case starts a new Lightroom process, so the labels load afresh.
    for (const auto& c : cases) {
        c.arrange();
        lightroom().start();
        sim().advance(0.6);
        EXPECT_EQ(current().language(), c.language) << c.name;
        lightroom().quit();
        sim().advance(0.6);
    }
}

TEST_F(LightroomLabelsTest, FailuresGiveUsableValues) {
    lightroom().setAppleLanguages(std::vector<std::string>{"de"});
    // A single byte that is not UTF-8 costs the whole table, not just its entry, while the
    // language is still reported.
    lightroom().writeTranslatedStrings("de", "\"$$$/AgCameraRawUI/Exposure=Belichtung\xFF\"\n");
    auto notUtf8 = current();
    EXPECT_EQ(notUtf8.language(), "de");
    EXPECT_TRUE(notUtf8.translations().empty());
    EXPECT_EQ(notUtf8.canonical("Belichtung"), std::nullopt);

    lightroom().writeTranslatedStrings("de", "\"$$$/AgCameraRawUI/Exposure=Belichtung\"\n");
    // The new process, together with the 0.6 s that follow, is what makes current() read the
    // repaired table.
    lightroom().start();
    sim().advance(0.6);
    EXPECT_EQ(current().canonical("Belichtung"), "Exposure");
    // The same table grown past any sensible size is refused before it is read.
    std::filesystem::resize_file(lightroom().translatedStringsPath("de"), LightroomLabels::kMaximumStringsFileSize + 1);
    // Quitting counts as a change of process too, so the next call loads again and meets the
    // oversized file.
    lightroom().quit();
    sim().advance(0.6);
    auto oversized = current();
    EXPECT_EQ(oversized.language(), "de");
    EXPECT_TRUE(oversized.translations().empty());

    lightroom().uninstall();
    sim().advance(0.6);
    lightroom().start();
    sim().advance(0.6);
    auto unavailable = current();
    // Lightroom runs but has no bundle to inspect. The language is then this fixed word, and
    // unlike under "en" even the English default of resourceMatches is refused.
    EXPECT_EQ(unavailable.language(), "unavailable");
    EXPECT_TRUE(unavailable.aliases().empty());
    EXPECT_TRUE(unavailable.nativeLabels().empty());
    EXPECT_FALSE(unavailable.resourceMatches("Reset", "AgDevelop/Panel/ResetButton", "Reset"));
}

TEST_F(LightroomLabelsTest, ReloadsOnlyWhenLightroomsProcessChanges) {
    lightroom().setAppleLanguages(std::vector<std::string>{"de"});
    auto table = [this](const std::string& exposure) {
        lightroom().writeTranslatedStrings("de", "\"$$$/AgCameraRawUI/Exposure=" + exposure + "\"\n");
    };
    table("Belichtung");
    EXPECT_EQ(current().canonical("Belichtung"), "Exposure") << "installed, not running";

    table("Lichtmenge");
    lightroom().start();
    EXPECT_EQ(current().canonical("Belichtung"), "Exposure") << "within 0.5 s the value stands";
    sim().advance(0.5);
    EXPECT_EQ(current().canonical("Lichtmenge"), "Exposure") << "Lightroom started";

    table("Belichtungswert");
    lightroom().setAppleLanguages(std::vector<std::string>{"en"});
    // Four times the 0.5 s pass with both the table and the preferred language changed on disk,
    // yet neither is looked at while the process stays the same.
    sim().advance(2.0);
    EXPECT_EQ(current().canonical("Lichtmenge"), "Exposure") << "same process, same value";

    lightroom().quit();
    sim().advance(0.5);
    EXPECT_EQ(current().language(), "en") << "Lightroom quit: the installed bundle again";
    lightroom().setAppleLanguages(std::vector<std::string>{"de"});
    lightroom().start();
    sim().advance(0.5);
    // This table was written before Lightroom quit, but only the relaunch with German preferred
    // brings it into use.
    EXPECT_EQ(current().canonical("Belichtungswert"), "Exposure") << "relaunched";
}

}  // namespace
}  // namespace kestrune
