#include "ObservationTest.hpp"

#include "Kestrune/Observation/NativeDevelopPresentationReader.hpp"

namespace kestrune {
namespace {

using PresentationState = NativeDevelopPresentationSample::State;

class NativeDevelopPresentationReaderTest : public testing::ObservationTest {
protected:
    NativeDevelopPresentationReaderTest() {
        lightroom().setModule("develop");
        lightroom().start();
        plugin().start(0.5);
        reader = NativeDevelopPresentationReader::create();
        reader->didSample = [this](const NativeDevelopPresentationSample& sample) { samples.push_back(sample); };
    }
    // One request, answered; then time moves past the request interval.
    std::optional<PresentationState> sample() {
        std::size_t before = samples.size();
        reader->request(plugin().owner(), plugin().generation());
        sim().settle();
        std::optional<PresentationState> state;
        if (samples.size() > before) state = samples.back().state;
        sim().advance(0.05);
        return state;
    }
    std::vector<PresentationState> states(int count) {
        std::vector<PresentationState> list;
        for (int i = 0; i < count; ++i) list.push_back(sample().value_or(PresentationState::unknown));
        return list;
    }

    std::shared_ptr<NativeDevelopPresentationReader> reader;
    std::vector<NativeDevelopPresentationSample> samples;
};

TEST_F(NativeDevelopPresentationReaderTest, ReportsTheResetButtonsEnabledState) {
    double start = sim().clock().uptime();
    EXPECT_EQ(sample(), PresentationState::enabled);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].owner, plugin().owner());
    EXPECT_EQ(samples[0].generation, plugin().generation());
    EXPECT_EQ(samples[0].observedAt, start);
    EXPECT_TRUE(sim().logged("native-readiness=enabled"));

    lightroom().setPhotoEditable(false);
    EXPECT_EQ(sample(), PresentationState::disabled);
    EXPECT_TRUE(sim().logged("native-readiness=disabled"));

    // Steady state: the found button is reused, one attribute read per sample.
    sim().accessibility().resetCounters();
    EXPECT_EQ(sample(), PresentationState::disabled);
    EXPECT_EQ(sim().accessibility().messageCount(), 1);
    EXPECT_EQ(sim().accessibility().hitTestCount(), 0);
}

TEST_F(NativeDevelopPresentationReaderTest, DropsRequestsTooSoonWhileBusyOrWithoutContext) {
    double first = sim().clock().uptime();
    reader->request(plugin().owner(), plugin().generation());
    sim().clock().advanceBy(0.03);
    reader->request(plugin().owner(), plugin().generation());
    EXPECT_EQ(reader->lastRequest(), first) << "0.03 s after an accepted request";

    sim().clock().advanceBy(0.02);  // the first sample is still queued
    reader->request(plugin().owner(), plugin().generation());
    EXPECT_EQ(reader->lastRequest(), first + 0.05) << "dropped while busy, but counted";
    sim().settle();
    EXPECT_EQ(samples.size(), 1u);

    sim().advance(0.05);
    double before = reader->lastRequest();
    reader->request("", plugin().generation());
    reader->request(plugin().owner(), "");
    sim().session().activateApplication(std::static_pointer_cast<SimulatedApplication>(
        sim().session().runningApplications().front()));  // Finder to the front
    reader->request(plugin().owner(), plugin().generation());
    sim().settle();
    EXPECT_EQ(reader->lastRequest(), before);
    EXPECT_EQ(samples.size(), 1u);
}

TEST_F(NativeDevelopPresentationReaderTest, AnswersUnknownWhenThePluginContextDoesNotMatch) {
    EXPECT_EQ(sample(), PresentationState::enabled);
    std::string owner = plugin().owner();
    reader->request("someone else", plugin().generation());
    sim().settle();
    EXPECT_EQ(samples.back().state, PresentationState::unknown);
    sim().advance(0.05);

    plugin().switches(Record::state).staleBy = 5;
    sim().advance(0.5);
    EXPECT_EQ(sample(), PresentationState::unknown) << "heartbeat 5 s old";
    plugin().switches(Record::state).staleBy = -1;
    sim().advance(0.5);
    EXPECT_EQ(sample(), PresentationState::unknown) << "heartbeat 1 s ahead";
    plugin().switches(Record::state).staleBy = 0;
    plugin().switches(Record::state).trailingLineBreak = true;
    sim().advance(0.5);
    EXPECT_EQ(sample(), PresentationState::unknown) << "14 lines";
    plugin().switches(Record::state).trailingLineBreak = false;
    sim().advance(0.5);
    EXPECT_EQ(sample(), PresentationState::enabled);

    // The generation file with a line break after the UUID still names the same run.
    plugin().switches(Record::generation).trailingLineBreak = true;
    sim().advance(0.5);
    EXPECT_EQ(sample(), PresentationState::enabled);
    plugin().startNewRun();
    EXPECT_EQ(sample(), PresentationState::enabled) << "asked for the new run";
    reader->request(owner, "00000000-0000-0000-0000-000000000000");
    sim().settle();
    EXPECT_EQ(samples.back().state, PresentationState::unknown) << "asked for another run";
}

// Each sample tests the context twice; the state file is taken apart again only when its bytes
// changed, and what was taken from it still ages with the clock.
TEST_F(NativeDevelopPresentationReaderTest, TakesTheStateFileApartOnlyWhenItChanges) {
    EXPECT_EQ(sample(), PresentationState::enabled);
    const std::int64_t first = reader->contextDerivations();
    EXPECT_GE(first, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sample(), PresentationState::enabled);
    // Four samples within 0.2 s meet at most one new heartbeat of the plug-in (every 0.5 s).
    EXPECT_LE(reader->contextDerivations() - first, 1);

    const std::int64_t beforeBeat = reader->contextDerivations();
    sim().advance(0.5);
    EXPECT_EQ(sample(), PresentationState::enabled);
    EXPECT_GT(reader->contextDerivations(), beforeBeat) << "a new heartbeat is new content";

    // A plug-in that stops writing leaves the same bytes: their heartbeat still grows old.
    plugin().switches(Record::state).silent = true;
    sim().advance(3.0);
    EXPECT_EQ(sample(), PresentationState::enabled);
    sim().advance(1.5);
    EXPECT_EQ(sample(), PresentationState::unknown) << "heartbeat over 4 s old";
    reader->request("someone else", plugin().generation());
    sim().settle();
    EXPECT_EQ(samples.back().state, PresentationState::unknown);
}

TEST_F(NativeDevelopPresentationReaderTest, ValidatesTheButtonByItsNeighbour) {
    struct Case {
        std::optional<std::string> neighbour;
        bool labelInside;
        PresentationState expected;
    };
    const Case cases[] = {
        {"Previous", false, PresentationState::enabled},
        {"Sync", false, PresentationState::enabled},
        {"Sync...", true, PresentationState::enabled},
        {"Auto Sync", false, PresentationState::enabled},
        {std::nullopt, false, PresentationState::unsupported},
    };
    for (const auto& c : cases) {
        lightroom().quit();
        lightroom().setResetNeighbour(c.neighbour);
        lightroom().setResetLabelInside(c.labelInside);
        lightroom().start();
        EXPECT_EQ(sample(), c.expected) << c.neighbour.value_or("no neighbour");
    }
}

TEST_F(NativeDevelopPresentationReaderTest, ProbesThreeRowsOfPointsPerWindow) {
    lightroom().setResetNeighbour(std::nullopt);  // nothing validates: every point is tried
    // The main window's points, then the 18 of the right-hand panel window (300 points wide).
    const std::pair<double, int> cases[] = {{200, 0 + 18}, {220, 15 + 18}, {1440, 18 + 18}};
    for (const auto& [width, points] : cases) {
        lightroom().quit();
        lightroom().setMainWindowFrame(Rect(0, 38, width, 900));
        lightroom().start();
        sim().accessibility().resetCounters();
        EXPECT_EQ(sample(), PresentationState::unsupported);
        EXPECT_EQ(sim().accessibility().hitTestCount(), points) << width;
        // After a full pass without success no new pass starts for a second.
        sim().accessibility().resetCounters();
        EXPECT_EQ(sample(), PresentationState::unsupported);
        EXPECT_EQ(sim().accessibility().hitTestCount(), 0) << width;
    }
}

TEST_F(NativeDevelopPresentationReaderTest, ASlowLightroomSpreadsDiscoveryOverSamples) {
    // 3 ms a message: a sample's 60 ms cover planning or a few probes, not a whole pass.
    lightroom().setLatency(0.003);
    auto seen = states(12);
    EXPECT_EQ(seen.front(), PresentationState::unsupported);
    EXPECT_EQ(seen.back(), PresentationState::enabled);
    // Once found, never unsupported again in this process.
    auto found = std::find(seen.begin(), seen.end(), PresentationState::enabled);
    EXPECT_EQ(std::count(found, seen.end(), PresentationState::unsupported), 0);

    // A restarted Lightroom is a new process: unsupported until found again.
    lightroom().quit();
    lightroom().start();
    EXPECT_EQ(sample(), PresentationState::unsupported);
}

TEST_F(NativeDevelopPresentationReaderTest, AnInvalidButtonIsSoughtAgainWhileSayingUnknown) {
    EXPECT_EQ(sample(), PresentationState::enabled);
    lightroom().setResetNeighbour(std::nullopt);  // rebuilds the row; the new Reset cannot be proven
    EXPECT_EQ(sample(), PresentationState::unknown) << "invalid element";
    EXPECT_EQ(states(3), (std::vector<PresentationState>{PresentationState::unknown, PresentationState::unknown, PresentationState::unknown}));
    lightroom().setResetNeighbour(std::string("Previous"));
    sim().advance(1.0);
    EXPECT_EQ(sample(), PresentationState::enabled);
}

TEST_F(NativeDevelopPresentationReaderTest, UsesLightroomsLanguage) {
    lightroom().quit();
    lightroom().setAppleLanguages(std::vector<std::string>{"de"});
    lightroom().start();
    sim().advance(0.6);
    EXPECT_EQ(sample(), PresentationState::enabled);

    // A table without the Reset translation: no button ever validates.
    lightroom().quit();
    lightroom().writeTranslatedStrings("de", "\"$$$/AgDevelop/Panel/CopyFromPreviousButton=Vorherige\"\n");
    lightroom().start();
    sim().advance(0.6);
    EXPECT_EQ(states(3), (std::vector<PresentationState>{PresentationState::unsupported, PresentationState::unsupported, PresentationState::unsupported}));
}

TEST_F(NativeDevelopPresentationReaderTest, RefusesPointsUnderTheWidget) {
    Rect frame = lightroom().mainWindowFrame();
    sim().windowServer().addOwnWindow(OwnWindow{0, Rect(frame.maxX() - 260, frame.maxY() - 60, 260, 60), 4, false, true, 1.0, "Widget", true, false, 1, ""});
    EXPECT_EQ(sample(), PresentationState::unsupported);
    EXPECT_EQ(sim().accessibility().hitTestCount(), 0);
}

TEST_F(NativeDevelopPresentationReaderTest, SamplesFinishingAfterTheReaderIsGoneAreDropped) {
    int calls = 0;
    reader->didSample = [&calls](const NativeDevelopPresentationSample&) { ++calls; };
    reader->request(plugin().owner(), plugin().generation());
    reader.reset();
    sim().settle();
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace kestrune
