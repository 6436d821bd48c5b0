/*
 * Tests the animation of the tour from its curves up to the widget. TourTime shapes a moment into
 * a value, LoopingSceneClock turns the current time into a frame with a story time, an opacity and
 * a form, and LoopingScene asks for that frame and hands its time to the drawing function. The
 * form decides whether a timer is needed: running needs one, fixed and still do not. The widget
 * tests move the simulated clock, so their timings do not depend on the speed of the machine.
 */
#include "Kestrune/Tour/LoopingScene.hpp"
#include "Kestrune/Tour/LoopingSceneClock.hpp"
#include "Kestrune/Tour/TourTime.hpp"
#include "Support/PlatformTest.hpp"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <optional>

namespace kestrune {
namespace {

using testing::PlatformTest;
using Form = LoopingSceneClock::Form;

TEST(TourTimeTest, RampAndBumpFollowTheirCurvesAndEdges) {
    struct Case {
        double t, a, b, ramp;
    };
    // The ramp is the smooth curve u * u * (3 - 2u), with u the progress from a to b. At 1.25
    // between 1 and 2, u is 0.25 and the value is 0.0625 * 2.5 = 0.15625. Outside the range it
    // stays at 0 or 1. When b is not after a there is no range to divide by, which is why those
    // cases are listed separately.
    const Case ramps[] = {
        {0.0, 1, 2, 0},       {1.0, 1, 2, 0},    {1.25, 1, 2, 0.15625}, {1.5, 1, 2, 0.5},
        {2.0, 1, 2, 1},       {5.0, 1, 2, 1},    {0.99, 1, 1, 0},       {1.0, 1, 1, 1},  // b = a: a step at b
        {0.9, 2, 1, 0},       {1.2, 2, 1, 1},                                          // b < a: a step at b
    };
    for (const Case& c : ramps) {
        EXPECT_NEAR(TourTime{c.t}.ramp(c.a, c.b), c.ramp, 1e-12) << "ramp(" << c.a << ", " << c.b << ") at " << c.t;
    }
    struct Bump {
        double t, a, d, value;
    };
    // The bump is half a sine wave that starts at a and lasts d: a quarter of the way in, it is
    // sin(pi / 4), about 0.707. It is 0 at both ends and before the start.
    const Bump bumps[] = {{1.0, 1, 1, 0}, {1.5, 1, 1, 1}, {1.25, 1, 1, std::sin(M_PI / 4)}, {2.0, 1, 1, 0}, {0.5, 1, 1, 0}};
    for (const Bump& b : bumps) {
        EXPECT_NEAR(TourTime{b.t}.bump(b.a, b.d), b.value, 1e-12) << "bump(" << b.a << ", " << b.d << ") at " << b.t;
    }
}

TEST(LoopingSceneClockTest, FramesFollowTheThreeForms) {
    struct Case {
        const char* what;
        double duration;
        bool loops;
        std::optional<double> at;
        bool reduceMotion;
        double elapsed;
        LoopingSceneClock::Frame expected;
    };
    // A loop fades over 0.4 s at both ends of a pass: at 0.2 s, and again 0.2 s before the end,
    // the opacity is 0.5. A loop of 0.6 s has no time to fade in fully and peaks at 0.3 / 0.4 =
    // 0.75. Elapsed time wraps at the duration, so 7.5 s of a 5 s loop is 2.5. A fixed time wins
    // over reduce motion, and a length of zero or less gives the first frame.
    const Case cases[] = {
        {"fixed at 0 whatever the motion", 7.4, true, 0.0, true, 3, {0, 1, Form::fixed}},
        {"fixed, not looping", 3, false, 1.5, false, 9, {1.5, 1, Form::fixed}},
        {"reduce motion shows the last frame of a loop", 7.4, true, std::nullopt, true, 1, {7.4, 1, Form::still}},
        {"a pass starts transparent", 5, true, std::nullopt, false, 0, {0, 0, Form::running}},
        {"fading in", 5, true, std::nullopt, false, 0.2, {0.2, 0.5, Form::running}},
        {"fully shown", 5, true, std::nullopt, false, 2.5, {2.5, 1, Form::running}},
        {"fading out", 5, true, std::nullopt, false, 4.8, {4.8, 0.5, Form::running}},
        {"the second pass", 5, true, std::nullopt, false, 7.5, {2.5, 1, Form::running}},
        {"a short loop peaks at duration / 0.8", 0.6, true, std::nullopt, false, 0.3, {0.3, 0.75, Form::running}},
        {"a story once, running", 3, false, std::nullopt, false, 2.5, {2.5, 1, Form::running}},
        {"a story once, at its end", 3, false, std::nullopt, false, 3, {3, 1, Form::still}},
        {"no length: the first frame, still", 0, true, std::nullopt, false, 2, {0, 1, Form::still}},
        {"negative length: the first frame, still", -1, false, std::nullopt, true, 2, {0, 1, Form::still}},
    };
    for (const Case& c : cases) {
        // The clock starts at 100, not at 0, so a frame computed from the absolute time instead of
        // the time since the start would fail.
        LoopingSceneClock clock(c.duration, c.loops, c.at, 100);
        const auto frame = clock.frame(100 + c.elapsed, c.reduceMotion);
        EXPECT_NEAR(frame.t, c.expected.t, 1e-9) << c.what;
        EXPECT_NEAR(frame.opacity, c.expected.opacity, 1e-9) << c.what;
        EXPECT_EQ(frame.form, c.expected.form) << c.what;
    }
}

TEST(LoopingSceneClockTest, AFinishedStoryStaysOnItsLastFrameAndALoopResumesFromItsStart) {
    LoopingSceneClock once(3, false, std::nullopt, 0);
    EXPECT_TRUE(once.needsClock(false));
    // Asking for a frame past the end also marks the story as finished. That mark is kept, which
    // is why the earlier time asked for below still gives the last frame.
    EXPECT_EQ(once.frame(3.2, false).form, Form::still);
    EXPECT_TRUE(once.finished());
    EXPECT_FALSE(once.needsClock(false));
    EXPECT_EQ(once.frame(1.0, false), (LoopingSceneClock::Frame{3, 1, Form::still}));  // never runs again

    LoopingSceneClock loop(7.4, true, std::nullopt, 0);
    // Reduce motion stops the clock of a loop without finishing it. The start time is kept, so 9.4
    // s later falls into the second pass at 9.4 - 7.4 = 2.
    EXPECT_EQ(loop.frame(2, true).form, Form::still);
    EXPECT_FALSE(loop.needsClock(true));
    // Reduce motion off again: the story continues where elapsed time has reached.
    EXPECT_NEAR(loop.frame(9.4, false).t, 2, 1e-9);
}

class LoopingSceneTest : public PlatformTest {
protected:
    // A scene that records the moments it was drawn at.
    TourScene recording(double duration, bool loops, std::optional<double> at = std::nullopt) {
        // The drawing function captures the fixture, so a scene must not outlive it; the tests
        // keep their scenes as locals. All scenes of one test write to the same list.
        return TourScene{duration, loops, at, [this](QPainter&, double t) { drawn.push_back(t); }};
    }
    void paint(LoopingScene& scene) {
        QImage image(288, 124, QImage::Format_ARGB32_Premultiplied);
        // render() paints at once into the image, so the moment is in the list when this returns
        // and no visible window is needed.
        scene.render(&image);
    }
    std::vector<double> drawn;
};

TEST_F(LoopingSceneTest, RedrawsAtMostTwentyTimesASecondAndStopsWhenAStoryEnds) {
    LoopingScene loop(recording(5, true));
    LoopingScene once(recording(3, false));
    EXPECT_TRUE(loop.isClockRunning());
    sim().advance(1.0);
    // Twenty ticks is the limit for one second. The lower bound leaves room for one tick that
    // falls just outside it.
    EXPECT_GE(loop.ticks(), 19);
    EXPECT_LE(loop.ticks(), 20);
    sim().advance(2.5);
    // By now 3.5 s have passed, beyond the 3 s story but within the first pass of the loop.
    EXPECT_FALSE(once.isClockRunning());  // ended at 3 s
    const int ticksAtEnd = once.ticks();
    sim().advance(2);
    EXPECT_EQ(once.ticks(), ticksAtEnd);
    EXPECT_TRUE(loop.isClockRunning());
    paint(once);
    ASSERT_FALSE(drawn.empty());
    EXPECT_DOUBLE_EQ(drawn.back(), 3);
    // Emptied so that the next count covers the loop alone.
    drawn.clear();
    paint(loop);  // 5.5 s in: the second pass at 0.5 s
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NEAR(drawn.back(), 0.5, 1e-9);
}

TEST_F(LoopingSceneTest, ReduceMotionFreezesOnTheLastFrameAndSwitchingItOffResumesTheClock) {
    LoopingScene loop(recording(7.4, true));
    sim().advance(1.0);
    sim().systemSettings().setReduceMotion(true);
    // A little time has to pass after the setting changes before the scene is checked. The same
    // holds when it is switched off again below.
    sim().advance(0.1);
    EXPECT_FALSE(loop.isClockRunning());
    EXPECT_EQ(loop.currentFrame(), (LoopingSceneClock::Frame{7.4, 1, Form::still}));
    const int frozen = loop.ticks();
    sim().advance(2);
    EXPECT_EQ(loop.ticks(), frozen);

    sim().systemSettings().setReduceMotion(false);
    sim().advance(0.05);
    EXPECT_TRUE(loop.isClockRunning());
    // The time spent frozen counts too: 1.0 + 0.1 + 2 + 0.05 = 3.15.
    EXPECT_NEAR(loop.currentFrame().t, 3.15, 1e-6);  // from the same start, not from 0
}

TEST_F(LoopingSceneTest, AFixedTimeRunsNoClockAndANewSceneStartsAtZero) {
    LoopingScene fixed(recording(8.5, true, 2.4));
    EXPECT_FALSE(fixed.isClockRunning());
    paint(fixed);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_DOUBLE_EQ(drawn[0], 2.4);

    // Time passes before the second scene exists. It still begins at 0 and fully transparent,
    // because its start is the moment it was made.
    sim().advance(3);
    LoopingScene later(recording(8.5, true));
    EXPECT_EQ(later.currentFrame(), (LoopingSceneClock::Frame{0, 0, Form::running}));
}

}  // namespace
}  // namespace kestrune
