#include "Platform/FreedMemory.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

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

// The executable mapping of this program that holds `code`, from the system's list of mappings.
std::pair<std::uintptr_t, std::uintptr_t> codeMapping(const void* code) {
    const auto address = reinterpret_cast<std::uintptr_t>(code);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, permissions;
        fields >> range >> permissions;
        const auto dash = range.find('-');
        const std::uintptr_t start = std::stoull(range.substr(0, dash), nullptr, 16);
        const std::uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (address >= start && address < end && permissions.find('x') != std::string::npos) return {start, end};
    }
    return {0, 0};
}

int square(int value) { return value * value; }

TEST(FreedMemoryTest, CodeLetGoIsReadAgainWhenItRuns) {
#if defined(__GLIBC__)
    const auto [start, end] = codeMapping(reinterpret_cast<const void*>(&square));
    ASSERT_NE(start, 0u);
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    ASSERT_GT(end - start, 4 * page);
    // Nearly all of this program's code, the test running now among it.
    const std::size_t given =
        giveBackCode(reinterpret_cast<const void*>(start + page), reinterpret_cast<const void*>(end - page));
    EXPECT_GT(given, 0u);
    EXPECT_EQ(given % page, 0u);
    EXPECT_EQ(square(12), 144);
    std::unique_ptr<Shape> shape = std::make_unique<Circle>();
    EXPECT_EQ(shape->name(), "circle");
    EXPECT_STREQ(kWords[1], "pointers");
#endif
}

TEST(FreedMemoryTest, NothingButCodeIsLetGo) {
    // Memory the program wrote would read back as zeros if it were let go.
    const std::size_t size = 4 * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<char> written(size, 'k');
    static char kept[4 * 65536];
    std::memset(kept, 'k', sizeof kept);
    const auto* code = reinterpret_cast<const char*>(&square);
    struct Case {
        const char* what;
        const void* begin;
        const void* end;
    };
    const Case cases[] = {
        {"written memory", written.data(), written.data() + size},
        {"the program's own data", kept, kept + sizeof kept},
        {"a range that ends before it begins", code + 8192, code},
        {"a range from this program's code into a library's", code,
         reinterpret_cast<const void*>(&::getpid)},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(giveBackCode(each.begin, each.end), 0u);
    }
    EXPECT_EQ(std::string(written.data(), size), std::string(size, 'k'));
    EXPECT_EQ(std::string(kept, sizeof kept), std::string(sizeof kept, 'k'));
    EXPECT_EQ(square(5), 25);
}

}  // namespace
}  // namespace kestrune
