// The readers of the plug-in's records and the values built from them: whole numbers, the visual
// selection, the recorded list with its exclusions, the clear request, the copy dispatch and the
// heartbeat threshold.

#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Kestrune/Sync/SyncExclusionCatalog.hpp"
#include "Kestrune/Widget/PluginHeartbeat.hpp"
#include "Kestrune/Widget/RecordedEditsClearRequest.hpp"
#include "Kestrune/Widget/RecordedEditsProjection.hpp"
#include "Kestrune/Widget/RecordedSyncDispatch.hpp"
#include "Kestrune/Widget/VisualSelectionSnapshot.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/Uuid.hpp"
#include "Kestrune/Widget/TrackedEditsTest.hpp"
#include "Support/BuildPaths.hpp"

#include <gmock/gmock.h>

namespace kestrune {
namespace {

// Stands for the plug-in run in all record tests. It has to be a UUID in text form, because the
// readers refuse other generations even when both sides agree on them.
constexpr const char* kRecordsGeneration = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
// The same text as a std::string, so that it can be joined to string literals with +.
const std::string kRecordsGenerationText = kRecordsGeneration;

// A current 13-line state record: heartbeat `time`, 3 selected, `count` recorded, idle, the owner.
std::string recordsState(double time, int count = 2, const std::string& owner = "photo-1", const std::string& work = "idle",
                  const std::string& error = "") {
    return "v1\n" + std::to_string(time) + "\n3\n" + std::to_string(count) + "\nrecording\n" + work + "\n" + error +
           "\nv3\n" + owner + "\ndispatch-v1\n\n\n";
}

TEST(TrackedRecordsTest, WholeNumbersTakeASignAndDigitsOnly) {
    // The rows at the ends of the 64-bit range make sure that a number one step beyond is refused
    // and does not wrap or stick at the limit. Blanks are not trimmed, and a sign alone is no
    // number.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"0", 0},          {"+2", 2},  {"-2", -2},        {"", std::nullopt}, {"+", std::nullopt},
        {"12a", std::nullopt}, {" 1", std::nullopt}, {"1.0", std::nullopt},
        {"9223372036854775807", INT64_MAX}, {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", INT64_MIN}, {"-9223372036854775809", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(LightroomPlugin::integer(text), value) << "'" << text << "'";
}

TEST(TrackedRecordsTest, AVisualSelectionIsFiveLinesOfThisRunWrittenWithinTheLastSixTenthsOfASecond) {
    // The defaults make a valid record, so a case names just what it changes. The parameters are
    // ordered by how often cases vary them, not by their place in the record.
    auto text = [](std::string time, std::string selected = "3", std::string owner = "photo-1", std::string tag = "visual-selection-v1",
                   std::string generation = kRecordsGeneration) {
        return tag + "\n" + generation + "\n" + time + "\n" + selected + "\n" + owner;
    };
    // Times chosen so that the differences are exact in binary: 1.0 − 0.4 is the double 0.6.
    const double now = 1.0;
    struct Case {
        std::string text;
        std::optional<VisualSelectionSnapshot> snapshot;
    };
    // The accepted age runs from 0 to 0.6 s inclusive, and a record from the future is refused
    // too. The selected count may carry a plus sign but has to be at least 1, and the owner may
    // not be empty.
    const Case cases[] = {
        {text("0.75"), VisualSelectionSnapshot{3, "photo-1"}},
        {text("0.4"), VisualSelectionSnapshot{3, "photo-1"}},  // exactly 0.6 s old
        {text("0.39"), std::nullopt},                           // 0.61 s old
        {text("1.01"), std::nullopt},                           // ahead of now
        {text("soon"), std::nullopt},
        {text("0.75", "+2"), VisualSelectionSnapshot{2, "photo-1"}},
        {text("0.75", "0"), std::nullopt},
        {text("0.75", "-2"), std::nullopt},
        {text("0.75", "two"), std::nullopt},
        {text("0.75", "3", ""), std::nullopt},
        {text("0.75") + "\n", std::nullopt},  // a sixth, empty part
        {"visual-selection-v1\n" + kRecordsGenerationText + "\n0.75\n3", std::nullopt},
        {text("0.75", "3", "photo-1", "visual-selection-v2"), std::nullopt},
        {text("0.75", "3", "photo-1", "visual-selection-v1", "7D444840-9DC0-11D1-B245-5FFDCE74FAD2"), std::nullopt},
    };
    // Comparing the whole optional checks the refusals and the values read with one expectation.
    for (const auto& c : cases) EXPECT_EQ(VisualSelectionSnapshot::parse(c.text, kRecordsGeneration, now), c.snapshot) << c.text;
    EXPECT_FALSE(VisualSelectionSnapshot::parse(text("0.75"), kRecordsGenerationText + "\n", now)) << "the generation must be a UUID text";
    // Here the record and the caller agree on "run-1", so a plain comparison would pass; the UUID
    // check has to refuse it.
    EXPECT_FALSE(VisualSelectionSnapshot::parse(text("0.75", "3", "photo-1", "visual-selection-v1", "run-1"), "run-1", now));
}

TEST(TrackedRecordsTest, TheRecordedListMustMatchTheStateRecordsOwnerAndCount) {
    // Each row holds an id, a name and a value between tabs. The blank line in the middle and the
    // line feed at the end are no entries, so the list has two, which matches the count in the
    // state record. The escapes %3A and %20 decode to a colon and a space.
    const std::string good = "v1\nphoto-1\nExposure2012\tExposure2012\t0.5\n\nmask%3A1\tMask%201\tchanged\n";
    auto entries = RecordedEditEntry::parse(good, recordsState(10, 2));
    ASSERT_TRUE(entries);
    EXPECT_EQ(*entries, (std::vector<RecordedEditEntry>{{"Exposure2012", "Exposure2012", "0.5"}, {"mask:1", "Mask 1", "changed"}}));
    EXPECT_TRUE((*entries)[1].isMask());

    struct Case {
        const char* why;
        std::string list;
        std::string state;
    };
    // Apart from the one named fault, list and state are kept in agreement where possible. The
    // repeated id, for example, comes with count 2 and two rows, so the count cannot be what
    // refuses it.
    const Case refused[] = {
        {"another photo's list", "v1\nphoto-2\nExposure2012\tExposure2012\t0.5", recordsState(10, 1)},
        {"four fields", "v1\nphoto-1\nExposure2012\tExposure2012\t0.5\tmore", recordsState(10, 1)},
        {"count 3 with two entries", "v1\nphoto-1\nA\ta\t1\nB\tb\t2", recordsState(10, 3)},
        {"an id twice", "v1\nphoto-1\nA\ta\t1\nA\ta\t2", recordsState(10, 2)},
        {"no owner line", "v1", recordsState(10, 0)},
        {"another format", "v2\nphoto-1", recordsState(10, 0)},
        {"a state of 8 lines", "v1\nphoto-1", "v1\n10\n3\n0\nrecording\nidle\n\nv3"},
        {"a count that is no number", "v1\nphoto-1", "v1\n10\n3\nmany\nrecording\nidle\n\nv3\nphoto-1\n"},
    };
    for (const auto& c : refused) EXPECT_FALSE(RecordedEditEntry::parse(c.list, c.state)) << c.why;
    // With count 0, a list of nothing but its two header lines is valid and gives an empty vector,
    // which callers must tell apart from the nullopt of a refused list.
    EXPECT_EQ(RecordedEditEntry::parse("v1\nphoto-1", recordsState(10, 0)), std::vector<RecordedEditEntry>{});
}

TEST(TrackedRecordsTest, FieldsArePercentDecodedAndABrokenEscapeStaysAsWritten) {
    // The row with %09 fixes the order of work: fields are split at tabs first and decoded
    // afterwards. Decoding first would turn that row into four fields, and such a list is refused.
    // If the decoded bytes are not valid UTF-8, the field keeps its escapes.
    const std::pair<const char*, const char*> cases[] = {
        {"50%25", "50%"}, {"a%09b", "a\tb"}, {"%zz", "%zz"}, {"100%", "100%"}, {"%4", "%4"}, {"%C3%A9", "\xC3\xA9"},
        {"%FF", "%FF"},  // decodes to a byte that is not UTF-8
    };
    for (const auto& [field, shown] : cases) {
        // The escape sits in the last of three fields, and the state counts one entry to match.
        auto entries = RecordedEditEntry::parse(std::string("v1\nphoto-1\nid\tname\t") + field, recordsState(10, 1));
        ASSERT_TRUE(entries) << field;
        EXPECT_EQ((*entries)[0].value, shown) << field;
    }
}

TEST(TrackedRecordsTest, TitlesPlainAndSpaced) {
    // The result depends on the id as well as the name: ParametricShadows2012 loses its year and
    // gains a space, but the same kind of name under the id mask:1 is shown untouched. HSLAdjust,
    // with its run of capitals, is not split.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"Exposure2012", "Exposure2012", "Exposure"},
        {"Clarity2012", "Clarity 2012 raw", "Clarity"},
        {"PostCropVignetteAmount", "PostCropVignetteAmount", "Post Crop Vignette Amount"},
        {"ParametricShadows2012", "ParametricShadows2012", "Parametric Shadows"},
        {"mask:1", "MaskNumber2012", "MaskNumber2012"},
        {"HSL", "HSLAdjust", "HSLAdjust"},
    };
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    for (const auto& [id, name, title] : cases) EXPECT_EQ((RecordedEditEntry{id, name, ""}.title()), title) << id;
}

TEST(TrackedRecordsTest, ValuesShowInTheUsersLocale) {
    SimulatedPlatform sim;
    // Numbers are grouped and rounded for display, 12.345678 to 12.3457 for example. The texts
    // "nan" and "inf" must stay as they are, although common number parsers accept them. Words
    // outside the known ones, such as a profile name, and the empty value pass through unchanged.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"en_US", "0.5", "0.5"},       {"en_US", "12.345678", "12.3457"}, {"en_US", "100", "100"},
        {"en_US", "12345.5", "12,345.5"}, {"en_US", "-0.25", "-0.25"},  {"de_DE", "12345.5", "12.345,5"},
        {"de_DE", "0.5", "0,5"},       {"en_US", "true", "On"},          {"en_US", "false", "Off"},
        {"en_US", "changed", "Changed"}, {"en_US", "removed", "Removed"}, {"en_US", "nan", "nan"},
        {"en_US", "inf", "inf"},       {"en_US", "Adobe Color", "Adobe Color"}, {"en_US", "", ""},
    };
    for (const auto& [locale, value, shown] : cases) {
        // All rows share one platform, so the locale has to be set before each one; otherwise a
        // row would be shown in the locale of the row before it.
        sim.systemSettings().setLocaleIdentifier(locale);
        EXPECT_EQ((RecordedEditEntry{"Exposure2012", "Exposure2012", value}.displayValue(sim.platform().text)), shown)
            << locale << " " << value;
    }
}

// GoogleTest wants one fixture class for all tests of a suite, so the tests that use this fixture
// cannot join the plain TrackedRecordsTest suite.
class RecordedEditsProjectionTest : public testing::BundledPlatformTest {};

TEST_F(RecordedEditsProjectionTest, ExclusionsHideWhatACopyWouldNotCarry) {
    struct Case {
        std::set<std::string> excluded;
        const char* id;
        bool hidden;
    };
    // White balance is one recorded id that covers two options, so excluding either temperature or
    // tint hides it. The row with an empty set shows that nothing is hidden without an exclusion.
    const Case cases[] = {
        {{"transform"}, "PerspectiveVertical", true}, {{"transform"}, "UprightVersion", true},
        {{}, "PerspectiveVertical", false},           {{"crop"}, "CropTop", true},
        {{"crop"}, "HasCrop", true},                  {{"crop"}, "Orientation", true},
        {{"crop"}, "Exposure2012", false},            {{"remove"}, "RetouchInfo", true},
        {{"remove"}, "EnableSpotRemoval", true},      {{"remove"}, "RemoveDistractionsInfo", true},
        {{"temperature"}, "WhiteBalance", true},      {{"tint"}, "WhiteBalance", true},
        {{"exposure"}, "WhiteBalance", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordedEditsExclusions(c.excluded).excludes(c.id), c.hidden) << c.id;
    }
    // Other ids through the catalog's field patterns.
    const auto& catalog = SyncExclusionCatalog::shared();
    // Checked first, because at() throws for a missing id, and the failure would then not say what
    // is absent.
    ASSERT_TRUE(catalog.byID().count("exposure"));
    // Taken from the catalog so that the test does not repeat a field name. The option must list
    // at least one field for front() to be valid.
    const std::string exposureField = catalog.byID().at("exposure").fields.front();
    EXPECT_TRUE(RecordedEditsExclusions({"exposure"}).excludes(exposureField));
    EXPECT_FALSE(RecordedEditsExclusions({}).excludes(exposureField));
}

TEST_F(RecordedEditsProjectionTest, TheCurveNameGoesWithVisibleCurvePoints) {
    // Two rows that belong together: the name of the curve and its points.
    const std::string both = "v1\nphoto-1\nToneCurveName2012\tCurve\tLinear\nToneCurvePV2012\tCurve\tchanged";
    auto shown = RecordedEditsProjection::make(recordsState(10, 2), both, RecordedEditsExclusions({}));
    ASSERT_TRUE(shown);
    // The recorded count is taken before hiding, so it stays 2 while one entry is visible. The
    // name is dropped because the points beside it already stand for the curve.
    EXPECT_EQ(shown->recorded, 2u);
    ASSERT_EQ(shown->visible.size(), 1u);
    EXPECT_EQ(shown->visible[0].id, "ToneCurvePV2012");
    // Without visible points the name stays.
    auto nameOnly = RecordedEditsProjection::make(recordsState(10, 1), "v1\nphoto-1\nToneCurveName2012\tCurve\tLinear",
                                                  RecordedEditsExclusions({}));
    ASSERT_TRUE(nameOnly);
    // Hiding the name here as well would leave a recorded change with nothing to show for it.
    EXPECT_EQ(nameOnly->visible.size(), 1u);
    // The curve excluded: everything recorded is hidden, and still counted as recorded.
    auto excluded = RecordedEditsProjection::make(recordsState(10, 2), both, RecordedEditsExclusions({"curve"}));
    ASSERT_TRUE(excluded);
    EXPECT_EQ(excluded->recorded, 2u);
    EXPECT_TRUE(excluded->visible.empty());
    // A record without the "v3" extension has no list.
    EXPECT_FALSE(RecordedEditsProjection::make("v1\n10\n3\n2\nrecording\nidle\n\nv2\nphoto-1", both, RecordedEditsExclusions({})));
}

TEST(TrackedRecordsTest, AClearRequestNeedsAFreshIdleRecordOfThatPhoto) {
    const double now = 1000;
    // The record is 1 s old. The command joins its verb, the generation and the owner with colons.
    EXPECT_EQ(RecordedEditsClearRequest::make(recordsState(999, 2), kRecordsGeneration, "photo-1", now),
              RecordedEditsClearRequest{"resetCurrent:" + kRecordsGenerationText + ":photo-1"});
    struct Case {
        const char* why;
        std::string state;
        std::string generation;
        std::string owner;
    };
    // Each row breaks one condition of the accepted request above. For the empty owner and the
    // owner with a tab, the record and the argument agree, so the match between them is not enough
    // and the owner's own text has to be checked. The age may be neither negative, as with 1000.5
    // against 1000, nor more than 4 s.
    const Case refused[] = {
        {"5 s old", recordsState(995, 2), kRecordsGeneration, "photo-1"},
        {"ahead of now", recordsState(1000.5, 2), kRecordsGeneration, "photo-1"},
        {"nothing recorded", recordsState(999, 0), kRecordsGeneration, "photo-1"},
        {"busy", recordsState(999, 2, "photo-1", "busy"), kRecordsGeneration, "photo-1"},
        {"an error", recordsState(999, 2, "photo-1", "idle", "Lightroom said no"), kRecordsGeneration, "photo-1"},
        {"another photo", recordsState(999, 2, "photo-2"), kRecordsGeneration, "photo-1"},
        {"no owner", recordsState(999, 2, ""), kRecordsGeneration, ""},
        {"an owner with a tab", recordsState(999, 2, "photo\t1"), kRecordsGeneration, "photo\t1"},
        {"a generation with a line break", recordsState(999, 2), kRecordsGenerationText + "\n", "photo-1"},
        {"a generation with other characters", recordsState(999, 2), "run_1", "photo-1"},
        {"no generation", recordsState(999, 2), "", "photo-1"},
        {"8 lines", "v1\n999\n3\n2\nrecording\nidle\n\nv3", kRecordsGeneration, "photo-1"},
    };
    for (const auto& c : refused) EXPECT_FALSE(RecordedEditsClearRequest::make(c.state, c.generation, c.owner, now)) << c.why;
    // The limit belongs to the accepted range: 1000 - 996 = 4 passes, while the 5 s above does
    // not.
    EXPECT_EQ(RecordedEditsClearRequest::make(recordsState(996, 2), kRecordsGeneration, "photo-1", now)->command, "resetCurrent:" + kRecordsGenerationText + ":photo-1")
        << "exactly 4 s old";
}

TEST(TrackedRecordsTest, ACopyCommandIsCheckedBeforeItFillsTheSlot) {
    SimulatedPlatform::Options options;
    // The options are read by the constructor in the next line, so the bundle has to be set before
    // it.
    options.bundle = kestrune::testing::builtBundle();
    SimulatedPlatform sim(options);
    // The form is a verb, three flags of 0 or 1, an optional fourth flag and an optional list of
    // options. The list may be left out but not left empty: "sync|0|0|0|0|" is refused. Unknown or
    // repeated options and a field after the list are refused too.
    const std::pair<const char*, bool> commands[] = {
        {"sync|0|0|0", true},          {"syncAll|0|1|0|1", true},      {"sync|0|0|0|0|grain", true},
        {"sync|1|1|1|1|grain,texture", true}, {"sync|0|0", false},      {"copy|0|0|0", false},
        {"sync|0|2|0", false},         {"sync|0|0|0|0|crop", false},   {"sync|0|0|0|0|grain,grain", false},
        {"sync|0|0|0|0|", false},      {"sync|0|0|0|0|ghost", false},  {"sync|0|0|0|0|grain|x", false},
    };
    for (const auto& [command, accepted] : commands) {
        // A new object for each command, because an accepted one fills the slot and would make the
        // next command fail for the wrong reason.
        RecordedSyncDispatch dispatch;
        auto message = dispatch.begin(command, kRecordsGeneration, 700);
        EXPECT_EQ(message.has_value(), accepted) << command;
        if (!message) continue;
        ASSERT_TRUE(dispatch.nonce);
        // The message has four lines: format, nonce, generation and the command unchanged. The
        // plug-in later writes that nonce back into its state record, which ties the answer to
        // this request.
        EXPECT_EQ(*message, "dispatch-v1\n" + *dispatch.nonce + "\n" + kRecordsGenerationText + "\n" + command);
        // Parsing and printing gives the canonical spelling, so equality shows that the nonce was
        // already written that way.
        EXPECT_EQ(Uuid::parse(*dispatch.nonce)->string(), *dispatch.nonce) << "upper case";
        // The same command was accepted a moment ago, so only the filled slot can refuse it now.
        EXPECT_FALSE(dispatch.begin(command, kRecordsGeneration, 700)) << "one request at a time";
    }
    RecordedSyncDispatch dispatch;
    EXPECT_FALSE(dispatch.begin("sync|0|0|0", "run-1", 700)) << "a generation that is not a UUID";
    // A refused request must leave nothing behind, or the slot would be blocked with no answer to
    // wait for.
    EXPECT_TRUE(dispatch.isEmpty());
}

TEST(TrackedRecordsTest, TheSlotIsFreedByAFreshAnswerAnotherProcessOrAnotherRun) {
    const double now = 1000;
    // The line argument is a zero-based index into the 13 lines: 10 is a request taken up, 11
    // completed, 12 rejected.
    auto answered = [](const std::string& nonce, int line, double time) {
        std::string lines[13] = {"v1", std::to_string(time), "3", "2", "recording", "idle", "", "v3", "photo-1", "dispatch-v1", "", "", ""};
        lines[line] = nonce;
        // Starting with the first line and putting a line feed before each later one leaves no
        // line feed at the end. One there would add a fourteenth, empty line, which a case below
        // shows is not accepted as an answer.
        std::string text = lines[0];
        for (int i = 1; i < 13; ++i) text += "\n" + lines[i];
        return text;
    };
    struct Case {
        const char* why;
        // A function and not a text, because the nonce is created by begin() and is not known when
        // the table is written.
        std::function<std::string(const std::string&)> state;
        std::optional<std::string> generation;
        std::optional<int> host;
        bool freed;
    };
    // In the rows with an empty state, the changed process or generation has to free the slot by
    // itself. An unreadable or malformed generation is not taken for another run, and even a
    // matching, fresh answer does not count then, so the request is kept.
    const Case cases[] = {
        {"completed", [&](const std::string& n) { return answered(n, 11, 999); }, kRecordsGenerationText, 700, true},
        {"rejected", [&](const std::string& n) { return answered(n, 12, 999); }, kRecordsGenerationText, 700, true},
        {"only taken up", [&](const std::string& n) { return answered(n, 10, 999); }, kRecordsGenerationText, 700, false},
        {"an answer 5 s old", [&](const std::string& n) { return answered(n, 11, 995); }, kRecordsGenerationText, 700, false},
        {"an answer from the future", [&](const std::string& n) { return answered(n, 11, 1001); }, kRecordsGenerationText, 700, false},
        {"an answer with a line break after it", [&](const std::string& n) { return answered(n, 11, 999) + "\n"; }, kRecordsGenerationText, 700, false},
        {"another Lightroom process", [](const std::string&) { return std::string(); }, kRecordsGenerationText, 701, true},
        {"Lightroom quit", [](const std::string&) { return std::string(); }, kRecordsGenerationText, std::nullopt, true},
        {"another run", [](const std::string&) { return std::string(); }, std::string("7D444840-9DC0-11D1-B245-5FFDCE74FAD2"), 700, true},
        {"the generation unreadable", [&](const std::string& n) { return answered(n, 11, 999); }, std::nullopt, 700, false},
        {"the generation no UUID", [&](const std::string& n) { return answered(n, 11, 999); }, std::string("run-2"), 700, false},
    };
    for (const auto& c : cases) {
        RecordedSyncDispatch dispatch;
        // Begun at 50 and observed at 1000. That the merely taken-up request survives shows that
        // observe() does not give up by age; this is left to expire().
        ASSERT_TRUE(dispatch.begin("sync|0|0|0", kRecordsGeneration, 700, 50));
        dispatch.observe(c.state(*dispatch.nonce), c.generation, c.host, now);
        EXPECT_EQ(dispatch.isEmpty(), c.freed) << c.why;
    }
}

TEST(TrackedRecordsTest, AnUnansweredRequestIsGivenUpWhenThePluginIsSilentOrNeverTookIt) {
    RecordedSyncDispatch dispatch;
    ASSERT_TRUE(dispatch.begin("sync|0|0|0", kRecordsGeneration, 700, 100));
    // 14.9 s after the start the request is kept, and at exactly 15 s it is given up. The first
    // argument says whether the heartbeat is overdue.
    EXPECT_EQ(dispatch.expire(false, 114.9), RecordedSyncDispatch::Release::none);
    EXPECT_EQ(dispatch.expire(false, 115), RecordedSyncDispatch::Release::unanswered);
    EXPECT_TRUE(dispatch.isEmpty());

    // The same object takes a new request, because giving up the last one emptied the slot.
    ASSERT_TRUE(dispatch.begin("sync|0|0|0", kRecordsGeneration, 700, 100));
    // Set directly in place of an observed record, to test the waiting rule alone.
    dispatch.acknowledged = true;  // a fresh record showed it taken up: a long copy may go on
    EXPECT_EQ(dispatch.expire(false, 500), RecordedSyncDispatch::Release::none);
    // Being taken up protects against the 15 s limit but not against a silent plug-in, which could
    // never report the end.
    EXPECT_EQ(dispatch.expire(true, 500), RecordedSyncDispatch::Release::heartbeatStale);
    EXPECT_TRUE(dispatch.isEmpty());
    EXPECT_EQ(dispatch.expire(true, 500), RecordedSyncDispatch::Release::none) << "nothing to give up";
}

TEST(TrackedRecordsTest, TheRecoveryThresholdGrowsWithTheSelection) {
    auto lines = [](const std::string& text) { return Unicode::splitAtLineFeeds(text); };
    // Written at 990 and read at 1000, so this selection is far older than the 0.6 s allowed for
    // showing it. It still counts here, since it only has to tell how large the selection was.
    const std::string visual1000 = "visual-selection-v1\n" + kRecordsGenerationText + "\n990\n1000\nphoto-1";
    struct Case {
        std::string state;
        std::string visual;
        double age;
        double threshold;
    };
    // Up to the 100 photos of the first row the threshold is 15 s; with 1000 it is 50 s. At an age
    // of 20 s the plug-in is therefore overdue in the first case and not in the second. The larger
    // count may come from either record, and an unreadable one falls back to 15 s.
    const Case cases[] = {
        {"v1\n980\n100\n2", "", 20, 15},
        {"v1\n980\n1000\n2", "", 20, 50},
        {"v1\n980\n3\n2", visual1000, 20, 50},
        {"v1\n980\nmany\n2", "", 20, 15},
        {"v1\nnoon\n3\n2", "", 1000, 15},  // a malformed heartbeat counts as time 0
        {"", "", 1000, 15},
    };
    for (const auto& c : cases) {
        auto heartbeat = PluginHeartbeat::read(lines(c.state), c.visual, 1000);
        EXPECT_DOUBLE_EQ(heartbeat.age, c.age) << c.state;
        EXPECT_DOUBLE_EQ(heartbeat.threshold, c.threshold) << c.state;
    }
    // The comparison is strict: an age equal to the threshold is not yet overdue.
    EXPECT_TRUE((PluginHeartbeat{20, 15}.overdue()));
    EXPECT_FALSE((PluginHeartbeat{15, 15}.overdue()));
}

}  // namespace
}  // namespace kestrune
