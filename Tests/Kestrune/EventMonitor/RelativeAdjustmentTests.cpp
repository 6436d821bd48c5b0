/*
 * Checks the two ends of a relative adjustment: reading a preview text into a change with its
 * decimals, and writing the arm request. The first test feeds each text to a fresh hint; the
 * second drives a monitor over the simulated plug-in and reads the request file back. Both hinge
 * on the gesture's id, which a preview has to carry in its first line.
 */
#include "Kestrune/EventMonitor/RelativeHint.hpp"
#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"
#include "Kestrune/Widget/TrackedEditsTest.hpp"

namespace kestrune {
namespace {

constexpr const char* kRequestID = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";

TEST(RelativeHintTest, APreviewIsTakenForThisGestureWithAFiniteChange) {
    struct Case {
        std::string preview;
        bool taken;
        double value;
        int decimals;
    };
    // A preview holds the id, a field these cases keep at x, the change and, optionally, the
    // setting's name. The name picks the decimals: Exposure gives 2, Temperature and Tint give 0.
    const std::string id = kRequestID;
    const Case cases[] = {
        {id + "\nx\n0.354\nExposure", true, 0.354, 2},
        {id + "\nx\n350\nTemperature", true, 350, 0},
        {id + "\nx\n-12\nTint\n", true, -12, 0},
        {id + "\nx\n1.5", true, 1.5, 2},  // no setting's name: two decimals
        {id + "\nx\ninf\nExposure", false, 0, 0},
        {id + "\nx\nnan", false, 0, 0},
        {id + "\nx\n1,5", false, 0, 0},  // a comma is no decimal point here
        {id + "\nx", false, 0, 0},
        {"another-id\nx\n0.5\nExposure", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preview);
        RelativeHint hint;
        EXPECT_EQ(hint.update(c.preview, id), c.taken);
        if (!c.taken) {
            EXPECT_FALSE(hint.value);
            continue;
        }
        EXPECT_EQ(hint.value, std::optional<double>(c.value));
        EXPECT_EQ(hint.decimals, c.decimals);
        EXPECT_FALSE(hint.update(c.preview, id)) << "the same text again changes nothing";
    }
}

class RelativeRequestTest : public testing::TrackedEditsTest {
protected:
    LightroomMenuService service;
};

TEST_F(RelativeRequestTest, AnArmWritesThreeLinesAndAnUnwritableRequestSaysSo) {
    auto monitor = ShiftClickSyncMonitor::make(service, tracked());
    plugin().writeSelection(std::string("3"));
    monitor->armRelative();
    EXPECT_EQ(monitor->relativeState, "preparing");
    EXPECT_EQ(read(ShiftClickSyncMonitor::kRequestFile), "arm\n" + monitor->relativeID + "\n\n");
    const double started = monitor->relativeStarted;
    EXPECT_EQ(started, sim().clock().uptime());

    // The clock has to move on first. Otherwise a failed arm that restamped relativeStarted would
    // go unnoticed, because both readings would be equal.
    sim().advance(1);
    monitor->relativeDirectory = sim().home().temporary / "missing" / "folder";
    monitor->armRelative();
    EXPECT_EQ(monitor->relativeState, ShiftClickSyncMonitor::kCannotContactPlugin);
    EXPECT_EQ(monitor->relativeStarted, started) << "kept from the last request written";
}

}  // namespace
}  // namespace kestrune
