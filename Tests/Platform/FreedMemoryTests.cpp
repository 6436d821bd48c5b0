#include "Platform/FreedMemory.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace kestrune {
namespace {

// Pointers that the dynamic loader fixed up at start, in the pages beside the relocation tables:
// letting go of a page of fixed-up data would bring back the file's unrelocated contents.
const char* const kWords[] = {"relocated", "pointers", "stay"};

struct Shape {
    virtual ~Shape() = default;
    virtual std::string name() const { return "shape"; }
};
struct Circle : Shape {
    std::string name() const override { return "circle"; }
};

TEST(FreedMemoryTest, RelocationTablesAreLetGoAndWhatTheyFixedUpStays) {
    const std::size_t given = giveBackRelocationTables();
#if defined(__GLIBC__)
    // This program's tables hold thousands of relocations: of its pointers, and of its virtual
    // tables' entries into the toolkit's libraries.
    EXPECT_GT(given, 0u);
#endif
    EXPECT_EQ(given % 4096, 0u);
    EXPECT_STREQ(kWords[0], "relocated");
    EXPECT_STREQ(kWords[2], "stay");
    std::unique_ptr<Shape> shape = std::make_unique<Circle>();
    EXPECT_EQ(shape->name(), "circle");
    std::function<int(int)> twice = [](int value) { return value * 2; };
    EXPECT_EQ(twice(21), 42);
    // Pages let go are read again from the file when touched; a second call finds the same.
    EXPECT_EQ(giveBackRelocationTables(), given);
}

}  // namespace
}  // namespace kestrune
