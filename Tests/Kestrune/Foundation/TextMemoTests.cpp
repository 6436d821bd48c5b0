#include "Kestrune/Foundation/TextMemo.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {

// The memo holds up to its limit of entries; the entry past the limit drops all the others and
// is then the only one.
TEST(TextMemoTest, HoldsItsLimitOfEntriesAndIsDroppedWholeOnePastIt) {
    TextMemo<std::size_t> memo;
    const std::size_t limit = TextMemo<std::size_t>::kLimit;
    for (std::size_t i = 0; i < limit; ++i) memo.store("key " + std::to_string(i), i);
    for (std::size_t i : {std::size_t{0}, limit / 2, limit - 1}) EXPECT_EQ(memo.find("key " + std::to_string(i)), i);
    memo.store("one past", limit);
    EXPECT_EQ(memo.find("one past"), limit);
    for (std::size_t i : {std::size_t{0}, limit / 2, limit - 1}) EXPECT_EQ(memo.find("key " + std::to_string(i)), std::nullopt);
    EXPECT_EQ(memo.find("never stored"), std::nullopt);
}

}  // namespace
}  // namespace kestrune
