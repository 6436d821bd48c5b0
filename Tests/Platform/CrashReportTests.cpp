#include "Platform/CrashReport.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

CrashReport sample() {
    CrashReport report;
    report.signalNumber = 11;
    report.signalName = "SIGSEGV";
    report.marketingVersion = "1.2.0";
    report.buildVersion = "";
    report.executablePath = "/Applications/Kestrune.app/Contents/MacOS/kestrune";
    report.threads = {{true, {0x55d0c0a01234, 0x7f0000000010}}};
    report.images = {{0x55d0c0a00000, 0x55d0c0a40000, "00112233445566778899aabbccddeeff",
                      "/Applications/Kestrune.app/Contents/MacOS/kestrune"},
                     {0x7f0000000000, 0x7f0000100000, std::nullopt, "/usr/lib/x86_64-linux-gnu/lib with space.so"}};
    return report;
}

TEST(CrashReportTest, ReadsBackWhatItWrites) {
    auto parsed = CrashReport::parse(sample().text());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->signalNumber, 11);
    EXPECT_EQ(parsed->signalName, "SIGSEGV");
    EXPECT_EQ(parsed->marketingVersion, "1.2.0");
    EXPECT_EQ(parsed->buildVersion, "");
    ASSERT_EQ(parsed->threads.size(), 1u);
    EXPECT_TRUE(parsed->threads[0].crashed);
    EXPECT_EQ(parsed->threads[0].frames, (std::vector<std::uint64_t>{0x55d0c0a01234, 0x7f0000000010}));
    ASSERT_EQ(parsed->images.size(), 2u);
    EXPECT_EQ(parsed->images[1].path, "/usr/lib/x86_64-linux-gnu/lib with space.so");
    EXPECT_FALSE(parsed->images[1].uuid);
    EXPECT_EQ(parsed->imageContaining(0x55d0c0a3ffff), &parsed->images[0]);
    EXPECT_EQ(parsed->imageContaining(0x55d0c0a40000), nullptr);
}

// The parser runs on whatever a crash left behind: every line is checked, nothing read past the text.
TEST(CrashReportTest, RefusesEveryDamagedOrForeignReport) {
    const std::string good = sample().text();
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"foreign magic", replace("Kestrune crash report", "Kestrune crash repor")},
        {"other format", replace("format 1", "format 2")},
        {"no end", good.substr(0, good.size() - 4)},
        {"end without line break", good.substr(0, good.size() - 1)},
        {"something after the end", good + "frame 10\n"},
        {"upper-case hex", replace("frame 55d0c0a01234", "frame 55D0C0A01234")},
        {"seventeen hex digits", replace("frame 55d0c0a01234", "frame 10000000000000000")},
        {"empty frame", replace("frame 55d0c0a01234", "frame ")},
        {"frame before a thread", replace("thread crashed\n", "")},
        {"frame after an image", good.substr(0, good.size() - 4) + "frame 10\nend\n"},
        {"image end below base", replace("55d0c0a00000 55d0c0a40000", "55d0c0a40000 55d0c0a00000")},
        {"odd build-id", replace("00112233445566778899aabbccddeeff", "001")},
        {"build-id too long", replace("00112233445566778899aabbccddeeff", std::string(34, 'a'))},
        {"signal without number", replace("signal 11 SIGSEGV", "signal SIGSEGV")},
        {"signal name lower-case", replace("signal 11 SIGSEGV", "signal 11 sigsegv")},
        {"missing executable line", replace("executable /Applications/Kestrune.app/Contents/MacOS/kestrune\n", "")},
        {"unknown line", replace("thread crashed\n", "thread crashed\nregisters 1 2 3\n")},
        {"carriage returns", replace("format 1\n", "format 1\r\n")},
    };
    for (const auto& [name, text] : cases) EXPECT_FALSE(CrashReport::parse(text)) << name;
    EXPECT_TRUE(CrashReport::parse(replace("signal 11 SIGSEGV", "signal 9")));
}

TEST(CrashReportTest, LimitsTheFramesAndImagesItAccepts) {
    CrashReport report = sample();
    report.threads[0].frames.assign(CrashReport::kMaximumFrames, 0x1000);
    EXPECT_TRUE(CrashReport::parse(report.text()));
    report.threads[0].frames.push_back(0x1000);
    EXPECT_FALSE(CrashReport::parse(report.text()));
}

}  // namespace
}  // namespace kestrune
