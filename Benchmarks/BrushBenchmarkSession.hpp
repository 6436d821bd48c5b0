#pragma once

// The session the brush benchmarks run in: Lightroom Classic in front in Develop with the masking
// brush's panel, answering Accessibility at once, this process trusted, the plug-in's
// keyboard-context record fresh, both brush scrubs switched on and started behind the shared tap.
// The session's home lies in the build folder, on the disk the build is on (not a memory file
// system), so that what the callback reads of it costs what it costs on a user's disk. Log lines
// go where the application writes them, to its log file in that home, written on the main loop's
// next turn as the application writes them (not kept in memory).

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Commands/KeyboardActionController.hpp"
#include "Kestrune/Corrections/BrushSizeScrubController.hpp"
#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"
#include "Kestrune/Observation/KeyboardHostContext.hpp"
#include "Kestrune/Widget/LightroomMenuService.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Platform/Files.hpp"
#include "Platform/Logger.hpp"
#include "Platform/Platform.hpp"
#include "Simulator/SimulatedPlatform.hpp"
#include "Simulator/SimulatedRecordSwitches.hpp"

#include "BenchmarkPaths.hpp"
#include "BenchmarkSupport.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sys/vfs.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrune {

class BrushBenchmarkSession {
public:
    static constexpr const char* kGeneration = "5B0E1C55-9C1B-4D7A-8C6E-2F4A1D3B7E90";

    explicit BrushBenchmarkSession(const std::string& tool = "masking") : tool_(tool) {
        // (`onBuildDisk_` was made first, so the simulated home is in the build folder.)
        Platform::current().log.addSink(LogRouter::fileSink(
            sim.home().logs() / "Kestrune.log", [](std::function<void()> job) { Platform::current().mainLoop.async(std::move(job)); }));
        sim.session().setTrusted(true, false);
        FrontmostTracker::shared();
        auto& lightroom = sim.lightroom();
        lightroom.install();
        lightroom.setModule("develop");
        lightroom.setTool(tool);
        lightroom.start(true);
        sim.defaults().set("brushSizeScrubEnabled", PlistValue(true));
        sim.defaults().set("brushFeatherScrubEnabled", PlistValue(true));
        const Rect main = lightroom.mainWindowFrame();
        canvas = Point{main.minX() + 600, main.minY() + 400};
        sim.windowServer().setPointerLocation(canvas);
        writeContext();
        monitor = ShiftClickSyncMonitor::make(service, tracked);
        monitor->start();
        BrushSizeScrubController::shared().start();
        BrushSizeScrubController::feather().start();
        advance(0.5);
    }

    // Time passes with the plug-in's record kept fresh: written as the step begins, as the plug-in
    // writes it on its own cadence, not at the instant of the next key. In the application a step
    // is real time, in which the exchange folder's watch takes the new record well before the next
    // key; here it takes microseconds, so the step ends once the watch holds the files (waited
    // for, not timed; given up after 0.2 s, when the callback reads the files as it would).
    void advance(double seconds) {
        writeContext();
        sim.advance(seconds);
        auto& files = KeyboardHostContext::files();
        for (int wait = 0; wait < 4000 && !files.watchHoldsTheFiles(); ++wait) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    // The kind of file system the session's files are on: "ext4", "tmpfs", or its magic number.
    std::string fileSystem() {
        struct statfs info {};
        if (::statfs(sim.home().pluginExchange().c_str(), &info) != 0) return "unknown";
        switch (static_cast<unsigned long>(info.f_type)) {
        case 0xEF53: return "ext4";
        case 0x01021994: return "tmpfs";
        case 0x9123683E: return "btrfs";
        case 0x58465342: return "xfs";
        default: return std::to_string(static_cast<unsigned long>(info.f_type));
        }
    }
    // The two files as the simulated plug-in writes them: the generation only when the file does
    // not hold it already (once a run), the record replaced whole each round through the plug-in's
    // own writer, never flushed to the disk.
    void writeContext() {
        auto exchange = sim.home().pluginExchange();
        Files::createDirectory(exchange);
        const auto generation = exchange / "Kestrune.tracked-generation";
        if (Files::readRegularFile(generation, 64) != std::optional<std::string>(kGeneration)) {
            writeRecordFile(exchange, generation, kGeneration);
        }
        writeRecordFile(exchange, exchange / "Kestrune.tracked-keyboard-context",
                        "keyboard-context-v1\n" + std::string(kGeneration) + "\n" +
                            KeyboardActionController::timeText(sim.clock().now()) + "\ndevelop\n" + tool_);
    }
    // A key event through the shared tap; true when it was swallowed.
    bool key(std::uint16_t code, bool down) {
        SessionEvent event = SessionEvent::keyboard(code, down);
        sim.eventStream().setKeyState(code, down, down);
        return monitor->tapCallback(down ? SessionEventType::keyDown : SessionEventType::keyUp, event) == TapVerdict::swallow;
    }

private:
    // Points the temporary folder at the build folder before the platform makes its home there.
    struct OnBuildDisk {
        OnBuildDisk() { setenv("TMPDIR", bench::buildFolder(), 1); }
    } onBuildDisk_;
    static SimulatedPlatform::Options withoutLogCapture() {
        SimulatedPlatform::Options options;
        options.captureLog = false;
        return options;
    }

public:
    SimulatedPlatform sim{withoutLogCapture()};
    Point canvas;
    LightroomMenuService service;
    TrackedEditsService tracked;
    std::shared_ptr<ShiftClickSyncMonitor> monitor;

private:
    std::string tool_;
};

}  // namespace kestrune
