#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"

#include "Support/PlatformTest.hpp"

namespace kestrune {
namespace {

class ShiftClickSyncMonitorTest : public testing::PlatformTest {};

// Only a Boolean false keeps a Lightroom element from being pressed.
TEST_F(ShiftClickSyncMonitorTest, AnElementIsEnabledUnlessItSaysFalse) {
    auto app = sim().accessibility().application(600);
    auto item = app->addChild(AXRole::menuItem);
    auto element = sim().accessibility().elementFor(item);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool enabled;
    };
    const Case cases[] = {
        {"missing", [&] { item->remove(AXAttribute::enabled); }, true},
        {"true", [&] { item->set(AXAttribute::enabled, true); }, true},
        {"false", [&] { item->set(AXAttribute::enabled, false); }, false},
        {"the number 0", [&] { item->set(AXAttribute::enabled, 0); }, true},
        {"text", [&] { item->set(AXAttribute::enabled, "false"); }, true},
        {"unreadable", [&] { item->setError(AXAttribute::enabled, kAXErrorCannotComplete); }, true},
    };
    for (const auto& c : cases) {
        c.arrange();
        EXPECT_EQ(ShiftClickSyncMonitor::isAXElementEnabled(element), c.enabled) << c.name;
    }
}

}  // namespace
}  // namespace kestrune
