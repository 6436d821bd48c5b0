/*
 * Checks the table that maps English catalog text to a Russian and a German string, in that order.
 * Fixed samples are compared word for word, then every entry is scanned to confirm that numbered
 * titles are built from their base titles. The remaining tests cover how `find` matches and how
 * far the table reaches over the catalog's titles and categories. `find` signals a missing entry
 * with a null pointer, so the tests assert on the pointer before they read through it.
 */
#include "Kestrune/Keyboard/AdobeKeyboardCatalog.hpp"
#include "Kestrune/Keyboard/AdobeKeyboardCatalogRows.hpp"
#include "Kestrune/Keyboard/AdobeKeyboardTranslations.hpp"

#include <gtest/gtest.h>

#include <set>

namespace kestrune {
namespace {

using Translation = AdobeKeyboardTranslations::Translation;

// The expected strings include typographic quotes, umlauts and punctuation, and the comparison is
// exact, so an edit to a sampled translation has to be made here too.
TEST(AdobeKeyboardTranslationsTest, TheGivenRowsStandVerbatim) {
    const std::pair<const char*, Translation> rows[] = {
        {"Undo", {"Отменить", "Rückgängig"}},
        {"Redo", {"Повторить", "Wiederholen"}},
        {"Redo (Windows only)", {"Повторить (только Windows)", "Wiederholen (nur Windows)"}},
        {"Auto tone", {"Автотон", "Automatischer Tonwert"}},
        {"Reset crop", {"Сброс обрезки", "Zuschneiden zurücksetzen"}},
        {"Open catalog", {"Открыть каталог", "Katalog öffnen"}},
        {"Zoom to 100", {"Масштаб 100", "Auf 100 zoomen"}},
        {"Set star rating", {"Присвоить рейтинг", "Bewertungssterne vergeben"}},
        {"Set star rating — 1", {"Присвоить рейтинг — 1", "Bewertungssterne vergeben — 1"}},
        {"Always show overlay / pins in Develop",
         {"Всегда отображать наложение/булавки в модуле «Разработка»", "Überlagerungen/Stecknadeln in „Entwicklung“ immer anzeigen"}},
        {"Toggle 'Use Generative AI'", {"Включить и отключить «Использовать генеративный ИИ»", "„Generative KI verwenden“ umschalten"}},
        {"Select the Crop tool (from any module)",
         {"Выбрать инструмент «Обрезка» (из любого модуля)", "Freistellungswerkzeug auswählen (alle Module)"}},
        {"Sync settings bypassing Synchronize Settings dialog box",
         {"Синхронизировать настройки в обход диалогового окна «Синхронизировать настройки»",
          "Einstellungen synchronisieren, ohne Dialogfeld „Synchronisierungseinstellungen“ zu verwenden"}},
        {"Toggle between Loupe and 1:1 Zoom preview",
         {"Переключиться между представлением «Лупа» и предварительным просмотром в масштабе 1:1",
          "Zwischen Lupe und Vorschau mit 1:1-Zoom umschalten"}},
        {"Increase/decrease brush size", {"Увеличение/уменьшение размера кисти", "Pinselgröße erhöhen/verringern"}},
        {"Keys for working with metadata and keywords in the Library module",
         {"Комбинации клавиш для работы с метаданными и ключевыми словами в модуле «Библиотека»",
          "Tastaturbefehle für die Arbeit mit Metadaten und Stichwörtern im Bibliothekmodul"}},
    };
    for (const auto& [english, translation] : rows) {
        const Translation* found = AdobeKeyboardTranslations::find(english);
        // Stops the test on a missing row, since the next line dereferences the pointer.
        ASSERT_NE(found, nullptr) << english;
        EXPECT_EQ(*found, translation) << english;
    }
}

// Derives the expected translation of each numbered title from its base row, so changing a base
// translation without its numbered variants fails here.
TEST(AdobeKeyboardTranslationsTest, NumberedTitlesFollowTheirBaseTitles) {
    const auto& entries = AdobeKeyboardTranslations::entries();
    ASSERT_EQ(entries.size(), AdobeKeyboardTranslations::kCount);
    // In UTF-8 this is five bytes: a space, three for the em dash, and a space. The position
    // arithmetic below counts bytes.
    const std::string separator = " \u2014 ";
    int numbered = 0;
    for (const auto& [english, translation] : entries) {
        EXPECT_FALSE(translation[0].empty() || translation[1].empty()) << english;
        auto at = english.rfind(separator);
        // Keeps only titles with exactly one byte after the last separator. For "Set star rating —
        // 1" the separator is at 15, and 15 + 5 + 1 equals the length of 21. The `npos` test must
        // come first, because adding to `npos` would wrap around.
        if (at == std::string::npos || at + separator.size() + 1 != english.size()) continue;
        ++numbered;
        const std::string base = english.substr(0, at);
        // Includes the separator, so " — 1" is appended unchanged to both translations: "Присвоить
        // рейтинг" becomes "Присвоить рейтинг — 1".
        const std::string suffix = english.substr(at);
        const Translation* baseTranslation = AdobeKeyboardTranslations::find(base);
        // A numbered entry needs its unnumbered title as an entry of its own; without it there is
        // nothing to derive from.
        ASSERT_NE(baseTranslation, nullptr) << english;
        EXPECT_EQ(translation, (Translation{(*baseTranslation)[0] + suffix, (*baseTranslation)[1] + suffix})) << english;
    }
    EXPECT_EQ(numbered, 46);
    // These four lookups mark the ends of numbered series: the left panels include 0, the colour
    // labels that go to the next photo include 6 but not 5, and the right panels have no 8.
    EXPECT_TRUE(AdobeKeyboardTranslations::find("Open/close left panels, top to bottom — 0"));
    EXPECT_FALSE(AdobeKeyboardTranslations::find("Assign a color label and go to next photo — 5"));
    EXPECT_TRUE(AdobeKeyboardTranslations::find("Assign a color label and go to next photo — 6"));
    EXPECT_FALSE(AdobeKeyboardTranslations::find("Open/close right panels, Slideshow, Print, and Web modules, top to bottom — 8"));
}

TEST(AdobeKeyboardTranslationsTest, LookupIsExactAndServedFromTheOneTable) {
    // The near misses differ from "Auto tone" only in case, a trailing space or a colon, apart
    // from the last. `find` must neither fold case nor trim, so callers have to pass the catalog
    // text unchanged.
    for (const char* near : {"Auto Tone", "auto tone", "Auto tone ", "Auto tone:", ""}) {
        EXPECT_EQ(AdobeKeyboardTranslations::find(near), nullptr) << near;
    }
    const Translation* found = AdobeKeyboardTranslations::find("Auto tone");
    // Compares addresses, not text: the result must point at the stored entry itself.
    EXPECT_EQ(found, &AdobeKeyboardTranslations::entries().at("Auto tone")) << "a pointer into the table, not a copy";
    EXPECT_TRUE(AdobeKeyboardTranslations::find("Keys for using Help")) << "a category name has a row of its own";
}

// The table stands by itself; compared with the catalog it covers 331 of its titles, its 16
// category names and 29 titles of the documentation that the catalog splits in two.
TEST(AdobeKeyboardTranslationsTest, CoversTheCatalogAsDocumented) {
    // A set is used because several rows can share a title. The totals below imply 331 + 44 = 375
    // distinct titles among the catalog's 388 rows.
    std::set<std::string> titles;
    for (const auto& command : AdobeKeyboardCatalog::commands()) titles.insert(command.title);
    std::set<std::string> categories(kAdobeKeyboardCatalogCategories.begin(), kAdobeKeyboardCatalogCategories.end());
    int catalogTitles = 0, categoryNames = 0, documentationTitles = 0;
    for (const auto& [english, translation] : AdobeKeyboardTranslations::entries()) {
        // Titles are tested before categories and each entry lands in one bucket, so the three
        // totals add up to the table size: 331 + 16 + 29 = 376.
        if (titles.count(english)) {
            ++catalogTitles;
        } else if (categories.count(english)) {
            ++categoryNames;
        } else {
            ++documentationTitles;
        }
    }
    int untranslated = 0;
    // Goes the other way, from catalog to table, and counts titles without a translation.
    // Translating one of them lowers 44 and raises 331 by the same amount.
    for (const auto& title : titles) untranslated += AdobeKeyboardTranslations::find(title) ? 0 : 1;
    EXPECT_EQ(catalogTitles, 331);
    EXPECT_EQ(categoryNames, 16);
    EXPECT_EQ(documentationTitles, 29);
    EXPECT_EQ(untranslated, 44);
}

}  // namespace
}  // namespace kestrune
