#pragma once

#include "Kestrune/Analytics/AnalyticsBench.hpp"
#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Keyboard/KestruneDefaultSettings.hpp"
#include "Kestrune/Interface/TopHintPanel.hpp"
#include "Kestrune/Widget/LightroomMenuService.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Platform/Files.hpp"
#include "Simulator/SimulatedLightroomPlugin.hpp"
#include "Support/PlatformTest.hpp"
#include "Support/BuildPaths.hpp"

#include <QLabel>

#include <filesystem>
#include <memory>
#include <string>

namespace kestrune::testing {

// A simulated platform over the application's own bundle (so that the exclusion catalog is the
// shipped one).
class BundledPlatformTest : public PlatformTest {
protected:
    BundledPlatformTest() : PlatformTest(options()) {}
    static SimulatedPlatform::Options options() {
        SimulatedPlatform::Options o;
        o.bundle = kestrune::testing::builtBundle();
        return o;
    }
};

// Lightroom in front in Develop with the plug-in running (a round every 0.1 s): three photos
// selected, two edits recorded on the first, the exclusion switches registered as at launch.
class TrackedEditsTest : public BundledPlatformTest {
protected:
    // Usage analytics, for the tests that run it (`analytics.run()`) to see what was reported.
    AnalyticsBench analytics{sim()};
    using Plugin = SimulatedLightroomPlugin;
    static constexpr const char* kGeneration = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

    TrackedEditsTest() {
        sim().session().setTrusted(true, false);
        FrontmostTracker::shared();
        KestruneDefaultSettings::registerExclusionDefaults(defaults());
        lightroom().install();
        lightroom().setModule("develop");
        lightroom().start(true);
        plugin().setSelectedCount(3);
        plugin().setVisualSelectedCount(3);
        plugin().setRecordedEdits({{"Exposure2012", "Exposure2012", "0.5"}, {"Contrast2012", "Contrast2012", "12"}});
        plugin().start(0.1);
    }

    SimulatedLightroom& lightroom() { return sim().lightroom(); }
    Plugin& plugin() {
        if (!plugin_) plugin_ = std::make_unique<Plugin>(lightroom(), sim().home(), sim().runLoop(), sim().clock());
        return *plugin_;
    }
    // The plug-in's exchange switches off, and its state record recording, idle and without an error.
    void calmPlugin() {
        plugin().tracking() = {};
        auto& state = plugin().trackedState();
        state.paused = state.busy = false;
        state.error.clear();
    }
    std::filesystem::path exchange() { return sim().home().pluginExchange(); }
    std::string read(const char* name) { return Files::readRegularFile(exchange() / name, 1 << 20).value_or("<none>"); }
    void write(const char* name, const std::string& text) { ASSERT_TRUE(Files::writeAtomically(exchange() / name, text)); }
    bool exists(const char* name) { return std::filesystem::exists(std::filesystem::symlink_status(exchange() / name)); }
    // The switches "transform", "crop" and "remove" all off, and no other exclusion.
    void noExclusions() {
        defaults().setMany({{"syncExcludeTransform", false}, {"syncExcludeCrop", false}, {"syncExcludeRetouch", false},
                            {"syncExclusionOptions", std::string()}});
    }
    // The service, started, after its first poll.
    TrackedEditsService& tracked() {
        if (!tracked_) {
            tracked_ = std::make_unique<TrackedEditsService>();
            tracked_->start();
            sim().advance(0.15);
        }
        return *tracked_;
    }
    // The text of the top hint on screen, or "".
    static std::string hint() {
        auto* label = TopHintPanel::shared().label();
        return label && TopHintPanel::shared().isShowing() ? label->text().toStdString() : "";
    }
    // The copy request's fourth line (the command), or "<none>".
    std::string requestedCommand() {
        std::string text = read("Kestrune.tracked-request");
        std::size_t third = 0;
        for (int i = 0; i < 3 && third != std::string::npos; ++i) third = text.find('\n', third + (i ? 1 : 0));
        return third == std::string::npos ? "<none>" : text.substr(third + 1);
    }

private:
    std::unique_ptr<Plugin> plugin_;
    std::unique_ptr<TrackedEditsService> tracked_;
};

}  // namespace kestrune::testing
