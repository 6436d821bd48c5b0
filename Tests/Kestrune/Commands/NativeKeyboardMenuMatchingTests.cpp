/*
 * Compares menu titles with the two forms the matcher derives from them. The id form keeps case
 * and words, but cuts undo and redo titles down to their verb, spells the ellipsis as three dots
 * and collapses white space. The comparison form goes further and drops case, accents, spaces and
 * punctuation. It is memoized, so the tests also ask twice and from several threads at once.
 */
#include "Kestrune/Commands/NativeKeyboardMenuMatching.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace kestrune {
namespace {

TEST(NativeKeyboardMenuMatchingTest, IdFormsOfTitles) {
    // The verb must match in case and as a whole word: "undo crop" and "Undone Things" stay as
    // they are.
    const std::pair<std::string, std::string> cases[] = {
        {"Undo Crop", "Undo"},
        {"Undo  Crop", "Undo"},
        {" Undo Exposure", "Undo"},
        {"Undo", "Undo"},
        {"undo crop", "undo crop"},
        {"Redo Straighten", "Redo"},
        {"Отменить Кадрирование", "Отменить"},
        {"Повторить Экспозиция", "Повторить"},
        {"Rückgängig Freistellen", "Rückgängig"},
        {"Wiederholen Belichtung", "Wiederholen"},
        {"Export…", "Export..."},
        {"Export...", "Export..."},
        {"Copy\tSettings", "Copy Settings"},
        {"Copy\u00A0Settings", "Copy Settings"},
        {"  Copy \n Settings  ", "Copy Settings"},
        {"Undone Things", "Undone Things"},
        {"", ""},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(NativeKeyboardMenuMatching::idForm(input), expected) << input;
}

TEST(NativeKeyboardMenuMatchingTest, ComparisonFormsOfTitles) {
    // "Undo Crop Angle" gives "undo" and not "undocropangle", so the cut to the verb comes before
    // the spaces go. A title of punctuation alone becomes empty.
    const std::pair<std::string, std::string> cases[] = {
        {"Copy Settings…", "copysettings"},
        {"Copy Settings...", "copysettings"},
        {"copy  settings", "copysettings"},
        {"Sync Settings (No Dialog)", "syncsettingsnodialog"},
        {"Undo Crop Angle", "undo"},
        {"Rückgängig", "ruckgangig"},
        {"Toggle between Loupe and 1:1 Zoom preview", "togglebetweenloupeand11zoompreview"},
        {"...", ""},
        {"Отменить Кадрирование", "отменить"},
        {"Belichtung Ä", "belichtunga"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(NativeKeyboardMenuMatching::normalized(input), expected) << input;
        // A second call is served from the memo and must agree.
        EXPECT_EQ(NativeKeyboardMenuMatching::normalized(input), expected) << input;
    }
}

TEST(NativeKeyboardMenuMatchingTest, ConcurrentCallersAgree) {
    std::vector<std::thread> threads;
    // Sized before the threads start and written at one index per thread, so the results need no
    // lock.
    std::vector<std::string> results(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &results] {
            std::string last;
            // 50 titles asked for 40 times each mix first computations with memo hits. The last
            // round has i = 1999, and 1999 % 50 is 49, hence "title49a" below.
            for (int i = 0; i < 2000; ++i) last = NativeKeyboardMenuMatching::normalized("Title " + std::to_string(i % 50) + " Ä");
            results[static_cast<std::size_t>(t)] = last;
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& result : results) EXPECT_EQ(result, "title49a");
}

}  // namespace
}  // namespace kestrune
