/*
 * Checks the trace of a relative gesture from single field to file: fields are reduced to known
 * words, well-formed ids and modifier bits, rows are folded and capped in memory, and the result
 * is encoded as compact JSON. The fixture's tests then go through the monitor, where traceRelative
 * only hands a sample on and the file appears once the simulated clock advances. Rows stay in
 * memory between writes, so a later write carries the earlier ones too.
 */
#include "Kestrune/EventMonitor/RelativeClientTrace.hpp"
#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"
#include "Kestrune/Widget/TrackedEditsTest.hpp"

#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

using nlohmann::json;
using Phase = RelativeClientPhase;
using Writer = RelativeClientTrace::Writer;

constexpr const char* kTraceSessionID = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";

// The parameters cover what the store tests vary. The state is a protocol word from the start, and
// a test that needs another one changes it on the returned copy.
RelativeClientSample traceSample(Phase phase, double timestamp = 0, bool commandPending = false, std::string session = kTraceSessionID) {
    RelativeClientSample row;
    row.timestamp = timestamp;
    row.phase = phase;
    row.session = std::move(session);
    row.state = "ready";
    row.commandPending = commandPending;
    return row;
}

TEST(RelativeClientSampleTest, OnlyProtocolWordsAndWellFormedIdsAreKept) {
    EXPECT_EQ(RelativeClientSample::sessionOf(kTraceSessionID), kTraceSessionID);
    EXPECT_EQ(RelativeClientSample::sessionOf(""), "");
    EXPECT_EQ(RelativeClientSample::sessionOf("not-an-id"), "");
    for (const char* word : {"idle", "preparing", "suspendingAutoSync", "applying", "ready", "done", "historyDone"}) {
        EXPECT_EQ(RelativeClientSample::stateOf(word), word);
    }
    // Matching is exact: the capital in "Ready" and the space after "ready " are enough to make
    // the state unavailable, just as a message for the user does.
    for (const char* message : {"Open a photo in Develop", "", "Ready", "ready ", ShiftClickSyncMonitor::kReloadPlugin}) {
        EXPECT_EQ(RelativeClientSample::stateOf(message), "unavailable") << message;
    }
    // Control and Caps Lock: only the four modifier bits are kept.
    EXPECT_EQ(RelativeClientSample::modifiersOf(0x40000 | 0x10000), std::optional<std::uint64_t>(262144));
    // Absent flags stay absent instead of turning into 0, which would be a reading with no
    // modifier down.
    EXPECT_EQ(RelativeClientSample::modifiersOf(std::nullopt), std::nullopt);
}

TEST(RelativeClientTraceWriterTest, ABusyCommandHoldAddsOneRowAndTheRowsStopAt64) {
    std::vector<RelativeClientSample> rows;
    EXPECT_TRUE(Writer::store(rows, traceSample(Phase::requestArm)));
    // Ten busy ticks with the same session, state and pending flag fold into one row, so the count
    // goes from 1 to 2. Without this a long hold would push the other rows out of the capped
    // trace.
    for (int tick = 0; tick < 10; ++tick) Writer::store(rows, traceSample(Phase::commandBusy, tick));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].timestamp, 0) << "the first busy tick is the one kept";
    // From here each row differs from the one before in a single field besides its time: the
    // pending flag, then the session, then the state. Each is stored, which gives 2 + 3 = 5 rows.
    EXPECT_TRUE(Writer::store(rows, traceSample(Phase::commandBusy, 10, true))) << "a change of the pending press";
    EXPECT_TRUE(Writer::store(rows, traceSample(Phase::commandBusy, 11, true, ""))) << "another gesture";
    auto otherState = traceSample(Phase::commandBusy, 12, true, "");
    otherState.state = "applying";
    EXPECT_TRUE(Writer::store(rows, otherState));
    EXPECT_EQ(rows.size(), 5u);

    rows.clear();
    // Replies are not folded, so 65 of them pass the limit of 64 by one: timestamp 0 is dropped
    // and 1 to 64 remain.
    for (int index = 0; index < 65; ++index) Writer::store(rows, traceSample(Phase::reply, index));
    ASSERT_EQ(rows.size(), RelativeClientTrace::kRowLimit);
    EXPECT_EQ(rows.front().timestamp, 1) << "the first sample went";
    EXPECT_EQ(rows.back().timestamp, 64);
}

TEST(RelativeClientTraceWriterTest, TheFileIsCompactJsonWithTheModifiersOnlyWhenGiven) {
    auto first = traceSample(Phase::mouseAccepted, 1800000000.25);
    first.eventModifiers = 262144;
    first.held = true;
    first.dragging = true;
    first.leaseOwned = true;
    auto second = traceSample(Phase::timeout, 1800000001.5, false, "");
    second.state = "unavailable";
    second.commandOwned = true;
    const std::string text = Writer::encode({first, second});
    // This works as a test for compactness because none of the sample's own strings contains a
    // space or a line break.
    EXPECT_EQ(text.find_first_of(" \n"), std::string::npos) << text;
    // Comparing parsed JSON leaves the key order open. The second sample must have no
    // eventModifiers key at all, not one holding null.
    const json file = json::parse(text);
    EXPECT_EQ(file, json::parse(R"({"schema":1,"samples":[
        {"timestamp":1800000000.25,"phase":"mouseAccepted","session":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",
         "state":"ready","eventModifiers":262144,"held":true,"dragging":true,"commandOwned":false,
         "commandPending":false,"leaseOwned":true},
        {"timestamp":1800000001.5,"phase":"timeout","session":"","state":"unavailable","held":false,
         "dragging":false,"commandOwned":true,"commandPending":false,"leaseOwned":false}]})"));
    // Here the raw text is compared, which also fixes the order of the keys.
    EXPECT_EQ(Writer::encode({}), R"({"samples":[],"schema":1})");
}

// The monitor's steps, written by the writer's queue into the exchange folder.
class RelativeClientTraceTest : public testing::TrackedEditsTest {
protected:
    RelativeClientTraceTest() { monitor = ShiftClickSyncMonitor::make(service, tracked()); }
    // Gives a null value when no regular file can be read. phases() needs the file to exist, since
    // value() throws on JSON that is not an object.
    json file() {
        auto text = Files::readRegularFile(exchange() / RelativeClientTrace::kFileName, 1 << 20);
        return text ? json::parse(*text) : json();
    }
    std::vector<std::string> phases() {
        std::vector<std::string> names;
        for (const auto& row : file().value("samples", json::array())) names.push_back(row.at("phase"));
        return names;
    }
    LightroomMenuService service;
    std::shared_ptr<ShiftClickSyncMonitor> monitor;
};

TEST_F(RelativeClientTraceTest, StepsAreWrittenOffTheMainThreadWhileLightroomIsInFrontOrAGestureRuns) {
    monitor->relativeID = kTraceSessionID;
    // A message instead of a protocol word, so the stored row has to say unavailable.
    monitor->relativeState = "Open a photo in Develop";
    monitor->traceRelative(Phase::reply, std::nullopt);
    EXPECT_FALSE(exists(RelativeClientTrace::kFileName)) << "the queue writes it";
    sim().advance(0.01);
    const json first = file();
    ASSERT_EQ(first.value("samples", json::array()).size(), 1u);
    const json& row = first["samples"][0];
    EXPECT_EQ(row["session"], kTraceSessionID);
    EXPECT_EQ(row["state"], "unavailable");
    EXPECT_FALSE(row.contains("eventModifiers"));
    // The sample is stamped at the call and not at the write, which came 0.01 s later; the
    // subtraction undoes that advance.
    EXPECT_NEAR(row["timestamp"].get<double>(), sim().clock().now() - 0.01, 1e-6);
    EXPECT_EQ(Files::permissions(exchange() / RelativeClientTrace::kFileName), std::optional<mode_t>(0600));

    // In the background: nothing, unless Control is held for a gesture or a drag runs.
    sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier));
    sim().advance(0.01);
    // Dropped although its flags contain Control: in the background the monitor's own relativeHeld
    // or relativeParameter decides, not the flags passed in. Hence only the two samples after it
    // reach the file.
    monitor->traceRelative(Phase::modifier, 0x40000);
    monitor->relativeHeld = true;
    monitor->traceRelative(Phase::armAttempt, std::nullopt);
    monitor->relativeHeld = false;
    // A set parameter is what makes a drag count as running. It keeps the trace on by itself here,
    // and the row's dragging flag follows from it.
    monitor->relativeParameter = "detect";
    monitor->traceRelative(Phase::mouseFinished, 0);
    sim().advance(0.01);
    EXPECT_EQ(phases(), (std::vector<std::string>{"reply", "armAttempt", "mouseFinished"}));
    // Flags of 0 are written as 0; only nullopt leaves the key out.
    EXPECT_EQ(file()["samples"][2]["eventModifiers"], 0);
    EXPECT_EQ(file()["samples"][2]["dragging"], true);
}

TEST_F(RelativeClientTraceTest, AFailedWriteLosesOnlyThatUpdate) {
    const auto path = exchange() / RelativeClientTrace::kFileName;
    std::filesystem::create_directory(path);  // something in the file's place
    monitor->traceRelative(Phase::armAttempt, std::nullopt);
    sim().advance(0.01);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    std::filesystem::remove(path);
    // The link's target does not exist, so a writer that followed the link would create it. Its
    // absence afterwards shows that nothing was written through the link.
    std::filesystem::create_symlink(sim().home().temporary / "elsewhere.json", path);
    monitor->traceRelative(Phase::requestArm, std::nullopt);
    sim().advance(0.01);
    EXPECT_FALSE(std::filesystem::exists(sim().home().temporary / "elsewhere.json")) << "a link is not followed";
    std::filesystem::remove(path);
    // The first write to succeed brings all three rows, because a failed write leaves the stored
    // rows in place.
    monitor->traceRelative(Phase::requestFailed, std::nullopt);
    sim().advance(0.01);
    EXPECT_EQ(phases(), (std::vector<std::string>{"armAttempt", "requestArm", "requestFailed"}));
}

}  // namespace
}  // namespace kestrune
