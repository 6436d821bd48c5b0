// Where the session's screen shows on the window system's: one mapping for every window placed by
// the session's coordinates and every point handed back to the session.
#include "Platform/SessionScreen.hpp"
#include "Support/PlatformTest.hpp"

namespace kestrune {
namespace {

class SessionScreenTest : public testing::PlatformTest {
protected:
    ~SessionScreenTest() override { SessionScreen::setMapping({}); }
    // The simulated main display is 982 points high.
    static constexpr double kHeight = 982;
};

TEST_F(SessionScreenTest, PlacesWindowsAndPointsByOneMapping) {
    ASSERT_EQ(SessionScreen::mainDisplayHeight(), kHeight);
    // A caption of 60 × 20 at (100, 200) from the top: in the session's bottom-left coordinates.
    const Rect caption(100, kHeight - 220, 60, 20);
    struct Case {
        SessionScreen::Mapping mapping;
        QRect area;
        QRect natural;
    };
    const Case cases[] = {
        {{}, QRect(100, 200, 60, 20), QRect(100, 200, 60, 20)},
        {{QPointF(300, 40), 1}, QRect(400, 240, 60, 20), QRect(400, 240, 60, 20)},
        // Drawn at half size from (10, 90): the area shrinks with it, a window of its own keeps
        // its size around the place the frame's centre shows at.
        {{QPointF(10, 90), 0.5}, QRect(60, 190, 30, 10), QRect(45, 185, 60, 20)},
    };
    for (const auto& c : cases) {
        SessionScreen::setMapping(c.mapping);
        const auto name = ::testing::PrintToString(c.mapping.scale) + " " + ::testing::PrintToString(c.mapping.origin.x());
        EXPECT_EQ(SessionScreen::windowRect(caption, SessionScreen::Sizing::area), c.area) << name;
        EXPECT_EQ(SessionScreen::windowRect(caption), c.natural) << name;
        EXPECT_EQ(SessionScreen::windowRectFromTop(Rect(100, 200, 60, 20), SessionScreen::Sizing::area), c.area) << name;
        // A point of the window system and the session's point under it come back to each other.
        const Point corner{caption.minX(), caption.maxY()};
        EXPECT_EQ(SessionScreen::globalPoint(corner), QPointF(c.area.topLeft())) << name;
        const Point back = SessionScreen::sessionPoint(SessionScreen::globalPoint(corner));
        EXPECT_DOUBLE_EQ(back.x, corner.x) << name;
        EXPECT_DOUBLE_EQ(back.y, corner.y) << name;
    }
}

TEST_F(SessionScreenTest, TellsItsObserversOfEachChangeUntilTheyStop) {
    int changes = 0;
    auto stop = SessionScreen::observe([&] { ++changes; });
    SessionScreen::setMapping({QPointF(5, 5), 0.8});
    SessionScreen::setMapping({QPointF(5, 5), 0.8});
    EXPECT_EQ(changes, 1);
    // An observer that stops another while it runs: the stopped one is not run any more.
    std::function<void()> stopSecond;
    int second = 0;
    auto stopFirst = SessionScreen::observe([&] { stopSecond(); });
    stopSecond = SessionScreen::observe([&] { ++second; });
    SessionScreen::setMapping({});
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(second, 0);
    stop();
    stopFirst();
    SessionScreen::setMapping({QPointF(1, 1), 1});
    EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace kestrune
