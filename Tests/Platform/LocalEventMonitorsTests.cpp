/*
 * Runs three events through a set of monitors and records which of them saw each one. An event
 * goes to the monitors in the order they were added, skips those whose mask lacks its type, and
 * stops at the first that returns true, which dispatch then reports. A monitor lives as long as
 * its handle, and a handle may be reset from inside a callback during dispatch.
 */
#include "Platform/LocalEvents.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(LocalEventMonitorsTest, MasksOrderSwallowingAndRemovalWhileDispatching) {
    LocalEventMonitors monitors;
    std::vector<std::string> seen;
    ObserverHandle keys = monitors.add(SessionEventType::maskBit(SessionEventType::keyDown), [&](LocalEvent& event) {
        seen.push_back("keys " + std::to_string(event.keyCode));
        return event.keyCode == 53;
    });
    // Declared before the monitor that resets it, because that callback captures the variable by
    // reference; the handle is filled in only afterwards.
    ObserverHandle second;
    ObserverHandle all = monitors.add(SessionEventType::maskBit(SessionEventType::keyDown) |
                                          SessionEventType::maskBit(SessionEventType::leftMouseDown),
                                      [&](LocalEvent& event) {
                                          seen.push_back("all " + std::to_string(event.type));
                                          // Runs again for the later click, when the handle is
                                          // already empty, so a repeated reset has to be harmless.
                                          second.reset();  // removing another monitor while an event goes round
                                          return false;
                                      });
    second = monitors.add(SessionEventType::maskBit(SessionEventType::keyDown), [&](LocalEvent&) {
        seen.push_back("second");
        return false;
    });

    auto k = LocalEvent::keyDown(40, 0, "k", "k", nullptr);
    EXPECT_FALSE(monitors.dispatch(k));
    EXPECT_EQ(seen, (std::vector<std::string>{"keys 40", "all 10"})) << "a monitor removed meanwhile sees nothing";
    seen.clear();
    auto escape = LocalEvent::keyDown(53, 0, "", "", nullptr);
    EXPECT_TRUE(monitors.dispatch(escape));
    EXPECT_EQ(seen, std::vector<std::string>{"keys 53"}) << "a swallowed event goes no further";
    seen.clear();
    auto click = LocalEvent::leftMouseDown({1, 2}, nullptr);
    EXPECT_FALSE(monitors.dispatch(click));
    EXPECT_EQ(seen, std::vector<std::string>{"all 1"});
    // Two remain because the first key press removed the third.
    EXPECT_EQ(monitors.count(), 2u);
    keys.reset();
    all.reset();
    EXPECT_EQ(monitors.count(), 0u);
}

}  // namespace
}  // namespace kestrune
