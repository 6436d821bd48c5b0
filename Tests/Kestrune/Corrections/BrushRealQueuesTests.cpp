// The brush writer and a scan at work on real queues at the same time, with the main thread
// submitting meanwhile: run under ThreadSanitizer, it finds unguarded state between them.
#include "BrushTest.hpp"

#include "Kestrune/Corrections/BrushSizeScrubController.hpp"
#include "Kestrune/Corrections/BrushSizeWriter.hpp"
#include "Platform/QtRunLoop.hpp"

namespace kestrune {
namespace {

using testing::BrushTest;
using Controller = BrushSizeScrubController;

// Drives brush size writes and control scans on worker threads while the test's thread keeps
// submitting sizes. The simulated session stays underneath; what changes is the platform's
// dispatch queues, which become real threads. The writer and the scans work on the same simulated
// panel, and the slot and cache are shared between the test's thread and the discovery queue. The
// results are read after both have been waited for.
class BrushRealQueuesTest : public BrushTest {};

TEST_F(BrushRealQueuesTest, TheWriterAndScansRunOnRealQueuesWhileTheMainThreadSubmits) {
    BrushSizeControl::Trace trace;
    auto control = BrushSizeControl::discover(app(), areas(), labels(), false, deadline(), trace);
    ASSERT_TRUE(control);

    // The same session, with worker threads for queues.
    Platform& simulated = platform();
    ThreadDispatchQueues threads(2);
    PlatformCore core{simulated.clock,      simulated.mainLoop, threads,
                      simulated.notifications, simulated.workspaceNotifications, simulated.distributedNotifications,
                      simulated.defaults,   simulated.home,     simulated.log,
                      simulated.mainBundle, simulated.launch,   simulated.processes,
                      simulated.archiveTool, simulated.https, simulated.crashReporting};
    Platform real{core,
                  simulated.workspace,
                  simulated.accessibility,
                  simulated.application,
                  simulated.eventTaps,
                  simulated.keyboardInputSources,
                  simulated.accessibilityElements,
                  simulated.windowServer,
                  simulated.systemSettings,
                  simulated.text,
                  simulated.screenCapture,
                  simulated.statusBar,
                  simulated.menus,
                  simulated.panels,
                  simulated.filePanels};
    // The inner block ends before the simulated platform is put back, so the writer and the
    // discovery queue go away while the platform they were created under is still installed.
    Platform::install(&real);
    {
        BrushSizeWriter writer(false);
        auto discovery = threads.makeSerial("Kestrune.BrushSizeDiscovery");
        auto cache = std::make_shared<Controller::Cache>();
        auto slot = std::make_shared<OneSlotSemaphore>();
        const LightroomLabels labels = LightroomLabels::current();
        int scans = 0;
        for (int i = 0; i < 200; ++i) {
            // A refused slot means the previous scan is still queued or running, so this round
            // just submits. The scan count depends on timing, but the first round finds the new
            // slot free.
            if (slot->tryAcquire()) {
                Controller::ScanInput input;
                input.anchor = canvasPoint();
                input.cache = cache;
                input.controller = Controller::shared().weak_from_this();
                input.pid = lightroom().pid();
                input.labels = labels;
                input.slot = slot;
                discovery->async([input]() mutable { Controller::scan(std::move(input)); });
                ++scans;
            }
            // The sizes rise from 0.3 to 0.3 + 0.003 * 199 = 0.897, each different, so a written
            // value tells which request it came from.
            writer.submit(BrushSizeWriter::Request{0, lightroom().pid(), canvasPoint(), lightroom().mainWindowFrame(),
                                                   *control, 0.3 + 0.003 * i, sim().clock().uptime()});
        }
        writer.flushSizeOnRelease();
        // An empty block run synchronously on the serial queue returns after the scans queued
        // before it, so the cache can be read without racing them.
        discovery->sync([] {});
        EXPECT_GE(scans, 1);
        ASSERT_FALSE(panel().writes().empty());
        EXPECT_NEAR(panel().writes().back().requested, 0.3 + 0.003 * 199, 1e-12) << "the newest request landed last";
        ASSERT_TRUE(cache->snapshot);
        EXPECT_TRUE(axEqual(cache->snapshot->control.slider, control->slider));
    }
    Platform::install(&simulated);
}

}  // namespace
}  // namespace kestrune
