/*
 * Clicks on the simulated filmstrip and module picker through injected mouse events, then checks
 * which photos are selected, which one is current and which module is shown. The fixture adds a
 * fourth photo, so a selection reads as four characters. Clicks take their positions from the
 * frames the filmstrip reports, and the result is read back from the filmstrip and Develop
 * together. State carries over from click to click within a test.
 */
#include "Support/PlatformTest.hpp"

#include <algorithm>

namespace kestrune {
namespace {

class SimulatedLightroomFilmstripTest : public testing::PlatformTest {
protected:
    SimulatedLightroomFilmstripTest() {
        lightroom().install();
        lightroom().start();
        lightroom().setModule("develop");
        lightroom().develop().photos().push_back({"4714"});
    }
    SimulatedLightroom& lightroom() { return sim().lightroom(); }
    SimulatedLightroomFilmstrip& filmstrip() { return lightroom().filmstrip(); }
    // Presses and releases 5 points in from the frame's top left corner; the release copies the
    // press, so both carry the same modifier flags.
    void click(Rect frame, std::uint64_t flags = 0) {
        SessionEvent down = SessionEvent::mouse(SessionEventType::leftMouseDown, Point{frame.minX() + 5, frame.minY() + 5});
        down.setFlags(flags);
        sim().eventStream().inject(down);
        SessionEvent up = down;
        up.setType(SessionEventType::leftMouseUp);
        sim().eventStream().inject(up);
    }
    // A current photo that is not selected shows as '.', so C stands for both facts at once.
    std::string selection() {
        std::string marks;
        for (std::size_t photo = 0; photo < lightroom().develop().photos().size(); ++photo) {
            marks += filmstrip().isSelected(photo) ? (photo == lightroom().develop().index() ? 'C' : 'x') : '.';
        }
        return marks;
    }
};

TEST_F(SimulatedLightroomFilmstripTest, ClicksShiftClicksAndCommandClicksSelectPhotos) {
    struct Step {
        std::size_t photo;
        std::uint64_t flags;
        const char* selection;  // C: current and selected, x: selected, .: not selected
    };
    // Each step starts from the selection the one before left. Shift selects the run between the
    // current and the clicked photo and drops the rest: with photo 1 current, a Shift-click on 0
    // turns "xC.x" into "xC..". Command toggles one photo, and neither moves the current one.
    const Step steps[] = {
        {1, 0, ".C.."},
        {3, SessionEventFlags::shift, ".Cxx"},
        {2, SessionEventFlags::command, ".C.x"},
        {0, SessionEventFlags::command, "xC.x"},
        {1, SessionEventFlags::command, "xC.x"},  // the current photo stays selected
        {0, SessionEventFlags::shift, "xC.."},
        {3, 0, "...C"},
    };
    for (const auto& step : steps) {
        click(filmstrip().cellFrame(step.photo), step.flags);
        EXPECT_EQ(selection(), step.selection) << "photo " << step.photo << " flags " << step.flags;
        EXPECT_EQ(lightroom().selectedPhotos(), std::count_if(step.selection, step.selection + 4, [](char c) { return c != '.'; }));
    }
    // Three photos selected by a Shift-click enable Develop's Sync Settings.
    click(filmstrip().cellFrame(1));
    click(filmstrip().cellFrame(3), SessionEventFlags::shift);
    EXPECT_TRUE(lightroom().syncSettingsEnabled());
    // A count set from elsewhere reads as the run from the current photo.
    lightroom().setSelectedPhotos(2);
    // Photo 1 is still current, so a count of 2 covers photos 1 and 2, and photo 3 drops out.
    EXPECT_EQ(selection(), ".Cx.");
}

TEST_F(SimulatedLightroomFilmstripTest, TheModulePickerSwitchesModulesAndClicksElsewhereOrInTheBackgroundDoNothing) {
    click(filmstrip().moduleFrame(0));
    EXPECT_EQ(lightroom().module(), "library");
    EXPECT_NE(lightroom().catalogWindowTitle().find("Library"), std::string::npos);
    click(filmstrip().moduleFrame(1));
    EXPECT_EQ(lightroom().module(), "develop");

    // Between the cells, or with another application in front, nothing changes.
    const Rect first = filmstrip().cellFrame(0);
    // The click lands 6 points right of the first cell's edge: 1 from this frame and 5 from
    // click().
    click(Rect(first.maxX() + 1, first.minY(), 5, 5));
    EXPECT_EQ(selection(), "C...");
    // With Finder in front, the same kinds of frames that answered before must ignore clicks;
    // otherwise the selection would read "..C." and the module library.
    sim().session().launchApplication(std::string("com.apple.finder"), "Finder");
    click(filmstrip().cellFrame(2));
    click(filmstrip().moduleFrame(0));
    EXPECT_EQ(selection(), "C...");
    EXPECT_EQ(lightroom().module(), "develop");
}

}  // namespace
}  // namespace kestrune
