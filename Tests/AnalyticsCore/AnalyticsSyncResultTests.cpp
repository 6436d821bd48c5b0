/*
 * Checks the parser for a sync result record of six text lines: tag, generation, operation, time,
 * outcome and count. A record yields a result only if it belongs to the expected generation and
 * operation, is recent enough and has valid fields; otherwise parse returns nothing. The tests
 * start from a valid record, change one part and look at the verdict.
 */
#include "AnalyticsCore/AnalyticsSyncResult.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

namespace kestrune {
namespace {

constexpr double kNow = 1773144000;
const std::string kGeneration = "6F9619FF-8B86-4011-B42D-00C04FC964FF";
const std::string kOperation = "0E984725-C51C-4BF4-9960-E1C80E27ABA0";

// The defaults form a valid record whose time equals kNow, so a test has to set only the field it
// is about. The text has no line end after the count.
struct Lines {
    std::string tag = "v1";
    std::string generation = kGeneration;
    std::string operation = kOperation;
    std::string time = "1773144000";
    std::string outcome = "completed";
    std::string count = "7";
    std::string text() const { return tag + "\n" + generation + "\n" + operation + "\n" + time + "\n" + outcome + "\n" + count; }
};

// Operation and current time are fixed, so a test can make them disagree only through the record.
// The generation may be passed as absent.
std::optional<AnalyticsSyncResult> parse(const std::string& text, std::optional<std::string> generation = kGeneration) {
    return AnalyticsSyncResult::parse(text, generation, *Uuid::parse(kOperation), kNow);
}

TEST(AnalyticsSyncResultTest, AValidRecordGivesTheOperationAndItsOutcome) {
    // The record has its own words for outcomes: "completed" maps to succeeded, and the
    // enumerator's own name is refused in the table below.
    for (auto [word, outcome] : std::initializer_list<std::pair<const char*, AnalyticsOutcome>>{
             {"completed", AnalyticsOutcome::succeeded},
             {"partial", AnalyticsOutcome::partial},
             {"unconfirmed", AnalyticsOutcome::unconfirmed}}) {
        Lines lines;
        lines.outcome = word;
        EXPECT_EQ(parse(lines.text()), (AnalyticsSyncResult{*Uuid::parse(kOperation), outcome})) << word;
    }
}

TEST(AnalyticsSyncResultTest, EachLineIsCheckedAsWritten) {
    std::string lowerGeneration = kGeneration;
    for (char& c : lowerGeneration) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string lowerOperation = kOperation;
    for (char& c : lowerOperation) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    struct Case {
        const char* name;
        std::function<void(Lines&)> change;
        bool accepted;
    };
    // The generation must match as written, while the operation is compared as a UUID and may be
    // in lower case. Times from 180 seconds behind to 2 seconds ahead pass, both ends included,
    // and fractions count, so 180.5 behind fails. The count is a whole number from 1 to 100000
    // with an optional plus sign. The text 1e999 exceeds the range of a double and is refused.
    const Case cases[] = {
        {"tag v2", [](Lines& l) { l.tag = "v2"; }, false},
        {"generation in lower case", [&](Lines& l) { l.generation = lowerGeneration; }, false},
        {"generation not a UUID", [](Lines& l) { l.generation = "generation"; }, false},
        {"operation in lower case", [&](Lines& l) { l.operation = lowerOperation; }, true},
        {"another operation", [](Lines& l) { l.operation = "11111111-2222-4333-8444-555555555555"; }, false},
        {"2 s ahead", [](Lines& l) { l.time = "1773144002"; }, true},
        {"180 s behind", [](Lines& l) { l.time = "1773143820"; }, true},
        {"2.5 s ahead", [](Lines& l) { l.time = "1773144002.5"; }, false},
        {"180.5 s behind", [](Lines& l) { l.time = "1773143819.5"; }, false},
        {"a fraction", [](Lines& l) { l.time = "1773143999.25"; }, true},
        {"time not a number", [](Lines& l) { l.time = "soon"; }, false},
        {"infinite time", [](Lines& l) { l.time = "1e999"; }, false},
        {"time with a space", [](Lines& l) { l.time = " 1773144000"; }, false},
        {"count +7", [](Lines& l) { l.count = "+7"; }, true},
        {"count 100000", [](Lines& l) { l.count = "100000"; }, true},
        {"count 0", [](Lines& l) { l.count = "0"; }, false},
        {"count 100001", [](Lines& l) { l.count = "100001"; }, false},
        {"count -5", [](Lines& l) { l.count = "-5"; }, false},
        {"count empty", [](Lines& l) { l.count = ""; }, false},
        {"count with a space", [](Lines& l) { l.count = " 7"; }, false},
        {"count 7.0", [](Lines& l) { l.count = "7.0"; }, false},
        {"Completed", [](Lines& l) { l.outcome = "Completed"; }, false},
        {"empty outcome", [](Lines& l) { l.outcome = ""; }, false},
        {"failed", [](Lines& l) { l.outcome = "failed"; }, false},
        {"succeeded", [](Lines& l) { l.outcome = "succeeded"; }, false},
    };
    for (const auto& c : cases) {
        Lines lines;
        c.change(lines);
        EXPECT_EQ(parse(lines.text()).has_value(), c.accepted) << c.name;
    }
}

TEST(AnalyticsSyncResultTest, LineEndsSizeAndAMissingGenerationRejectTheRecord) {
    const std::string valid = Lines().text();
    ASSERT_TRUE(parse(valid));
    EXPECT_FALSE(parse(valid + "\n"));
    std::string crlf;
    // Both branches build a std::string so that the conditional has one type. The result has CRLF
    // line ends, which the parser does not accept in place of a plain newline.
    for (char c : valid) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_FALSE(parse(crlf));
    EXPECT_FALSE(parse(valid, std::nullopt));

    // Padded with digits of the fraction: 512 bytes pass, 513 do not.
    Lines padded;
    padded.time = "1773144000.";
    std::string text = padded.text();
    // With the trailing dot in the time the record is 100 bytes long, so 412 zeros are added to
    // reach 512. Zeros after the point leave the time's value unchanged.
    padded.time += std::string(512 - text.size(), '0');
    ASSERT_EQ(padded.text().size(), 512u);
    EXPECT_TRUE(parse(padded.text()));
    // One more zero changes nothing but the length, so the refusal comes from the size limit.
    padded.time += "0";
    EXPECT_FALSE(parse(padded.text()));
}

}  // namespace
}  // namespace kestrune
