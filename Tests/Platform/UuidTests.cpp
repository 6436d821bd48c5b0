/*
 * Checks that parsing takes only the hyphenated 8-4-4-4-12 form, that printing gives upper case,
 * and that random identifiers are marked as version 4.
 */
#include "Platform/Uuid.hpp"

#include <gtest/gtest.h>

#include <set>

namespace kestrune {
namespace {

TEST(UuidTest, TextFormIsUpperCaseInFiveGroups) {
    auto parsed = Uuid::parse("0f8e4c2a-1b3d-4e5f-8a9b-0c1d2e3f4a5b");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->string(), "0F8E4C2A-1B3D-4E5F-8A9B-0C1D2E3F4A5B");
    EXPECT_EQ(Uuid::parse(parsed->string()), parsed);
}

TEST(UuidTest, RefusesAnythingButTheStandardForm) {
    // The braced case has two digits too few, so its 36 characters match the standard length and
    // the length alone cannot refuse it.
    const char* cases[] = {
        "", "0F8E4C2A1B3D4E5F8A9B0C1D2E3F4A5B", "0F8E4C2A-1B3D-4E5F-8A9B-0C1D2E3F4A5", "0F8E4C2A-1B3D-4E5F-8A9B-0C1D2E3F4A5BB",
        "0F8E4C2A-1B3D-4E5F-8A9B_0C1D2E3F4A5B", "0F8E4C2A-1B3D-4E5F-8A9B-0C1D2E3F4A5G", "{0F8E4C2A-1B3D-4E5F-8A9B-0C1D2E3F4A}",
    };
    for (const char* text : cases) EXPECT_FALSE(Uuid::parse(text)) << text;
}

TEST(UuidTest, RandomIdentifiersAreVersionFourAndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        auto text = Uuid::random().string();
        // Index 14 opens the third group (8+1+4+1), index 19 the fourth.
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace kestrune
