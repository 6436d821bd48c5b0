#include "Platform/Logger.hpp"

#include "Support/PlatformTest.hpp"

namespace kestrune {
namespace {

TEST(LoggerFormatTest, PublicValuesShowAndPrivateOnesAreHidden) {
    struct Case {
        const char* format;
        std::vector<LogArg> args;
        const char* expected;
    };
    const Case cases[] = {
        {"Accessibility prompt requested by %{public}s: trusted=%{bool,public}d", {"setup-button", false},
         "Accessibility prompt requested by setup-button: trusted=false"},
        {"trusted=%{bool,public}d", {true}, "trusted=true"},
        {"path %{private}s", {"/Users/someone/secret"}, "path <private>"},
        {"unmarked text %s", {"hidden"}, "unmarked text <private>"},
        {"count %d of %ld", {3, 7L}, "count 3 of 7"},
        {"private number %{private}d", {42}, "private number <private>"},
        {"ratio %.2f", {0.256}, "ratio 0.26"},
        {"mean=%.*f gap=%.*f", {1, 2.26, 3, 0.0204}, "mean=2.3 gap=0.020"},
        {"precision from a text %.*f", {"x", 1.5}, "precision from a text <private>"},
        {"100%% sure", {}, "100% sure"},
        {"missing %{public}s", {}, "missing <missing>"},
        {"trailing %", {}, "trailing %"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatLogMessage(c.format, c.args), c.expected) << c.format;
}

using testing::PlatformTest;

TEST_F(PlatformTest, LoggedLinesCarryTheirSubsystemCategoryAndLevel) {
    Logger log("com.kestrune.app", "Permissions");
    log.info("hello %{public}s", {"world"});
    auto records = sim().logRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].subsystem, "com.kestrune.app");
    EXPECT_EQ(records[0].category, "Permissions");
    EXPECT_EQ(records[0].level, LogLevel::info);
    EXPECT_EQ(records[0].message, "hello world");
    EXPECT_EQ(LogRouter::formatLine(records[0]).substr(23), " [com.kestrune.app:Permissions] info: hello world");
}

}  // namespace
}  // namespace kestrune
