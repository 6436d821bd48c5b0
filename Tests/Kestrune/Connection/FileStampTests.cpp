#include "Kestrune/Connection/FileStamp.hpp"

#include "Platform/Files.hpp"
#include "Support/PlatformTest.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace kestrune {
namespace {

namespace fs = std::filesystem;

class StampedAnswerTest : public testing::PlatformTest {
protected:
    StampedAnswerTest() : folder(sim().home().home / "stamped"), path((folder / "file").native()) {
        fs::create_directories(folder);
    }
    // The answer: the file's bytes, with the computation counted and told whether the read
    // succeeded.
    std::string get() {
        return answer.get(path, [&](bool& read) {
            ++computed;
            read = readable;
            return Files::readRegularFile(path, 1 << 16).value_or("<none>");
        });
    }
    void write(const std::string& text) { ASSERT_TRUE(Files::writeAtomically(path, text)); }
    // A rewrite of the same size: the old file stays linked beside it, so the new one cannot reuse
    // its inode, and the platform gives both the same modification time.
    void rewriteKeepingTheOld(const std::string& text) {
        fs::create_hard_link(path, path + ".old" + std::to_string(++kept));
        write(text);
    }

    fs::path folder;
    std::string path;
    StampedAnswer<std::string> answer;
    bool readable = true;
    int computed = 0;
    int kept = 0;
};

TEST_F(StampedAnswerTest, AnAnswerStandsOnlyWhileItsFileStaysAsItWas) {
    // Every stamp counts as settled at once: only the stamps decide.
    const FileStamp::SettleTime trustAtOnce(0);
    struct Step {
        const char* name;
        std::function<void()> change;
        std::string answer;
        bool computed;
    };
    const std::vector<Step> steps = {
        {"the first question", [&] { write("one"); }, "one", true},
        {"asked again", [] {}, "one", false},
        {"rewritten with as many bytes", [&] { rewriteKeepingTheOld("two"); }, "two", true},
        {"asked again", [] {}, "two", false},
        {"written in place, longer", [&] { std::ofstream(path, std::ios::trunc) << "three"; }, "three", true},
        {"its permissions changed", [&] { fs::permissions(path, fs::perms::owner_read); }, "three", true},
        {"asked again", [] {}, "three", false},
        {"removed", [&] { fs::remove(path); }, "<none>", true},
        {"still missing: the absence is kept", [] {}, "<none>", false},
        {"its folder replaced by a file", [&] {
             fs::remove_all(folder);
             std::ofstream(folder) << "x";
         },
         "<none>", true},
        {"still no folder", [] {}, "<none>", false},
        {"back", [&] {
             fs::remove(folder);
             fs::create_directories(folder);
             write("four");
         },
         "four", true},
        {"a read that failed", [&] {
             rewriteKeepingTheOld("five");
             readable = false;
         },
         "five", true},
        {"is tried again", [] {}, "five", true},
        {"until it succeeds", [&] { readable = true; }, "five", true},
        {"which is kept", [] {}, "five", false},
    };
    for (const auto& step : steps) {
        step.change();
        const int before = computed;
        EXPECT_EQ(get(), step.answer) << step.name;
        EXPECT_EQ(computed != before, step.computed) << step.name;
    }
}

TEST_F(StampedAnswerTest, AFileChangedTooRecentlyIsReadEveryTime) {
    write("one");
    {
        // A change younger than an hour may still be followed by one within its timestamp.
        const FileStamp::SettleTime anHour(3600);
        EXPECT_EQ(get(), "one");
        EXPECT_EQ(get(), "one");
        EXPECT_EQ(computed, 2);
        EXPECT_FALSE(FileStamp::of(path.c_str()).settled(3600));
    }
    const FileStamp::SettleTime trustAtOnce(0);
    EXPECT_EQ(get(), "one");
    EXPECT_EQ(get(), "one");
    EXPECT_EQ(computed, 3) << "settled: kept";
    EXPECT_TRUE(FileStamp::of(path.c_str()).settled(0));
    EXPECT_FALSE(FileStamp::of((path + ".missing").c_str()).settled(0)) << "what is not there has no age";
    EXPECT_TRUE(FileStamp::of((path + ".missing").c_str()).missing());
}

}  // namespace
}  // namespace kestrune
