/*
 * Gives the observation tests a platform with Lightroom installed and an exchange folder that
 * exists before any plug-in or handmade record is written to it. Tests either let the simulated
 * plug-in fill the folder or put records there with writeExchange() and timeText().
 */
#pragma once

#include "Support/PlatformTest.hpp"

#include "Platform/Files.hpp"
#include "Simulator/SimulatedLightroomPlugin.hpp"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace kestrune::testing {

// A simulated platform with Lightroom installed, and helpers for the plug-in exchange folder.
class ObservationTest : public PlatformTest {
protected:
    using Record = SimulatedLightroomPlugin::Record;
    static constexpr const char* kGeneration = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

    ObservationTest() {
        sim().lightroom().install();
        Files::createDirectory(exchange());
    }

    SimulatedLightroom& lightroom() { return sim().lightroom(); }
    std::filesystem::path exchange() { return sim().home().pluginExchange(); }
    void writeExchange(const std::string& name, const std::string& text) {
        ASSERT_TRUE(Files::writeAtomically(exchange() / name, text));
    }
    double now() { return sim().clock().now(); }
    // A wall-clock time as the plug-in writes it: milliseconds, cut.
    static std::string timeText(double time) {
        // Cut, not rounded: 1.9996 becomes 1.999, where formatting alone would give 2.000, a time
        // still to come.
        char buffer[64];
        auto end = std::to_chars(buffer, buffer + sizeof buffer, std::floor(time * 1000.0) / 1000.0,
                                 std::chars_format::fixed, 3).ptr;
        return std::string(buffer, end);
    }
    SimulatedLightroomPlugin& plugin() {
        // Created on first use, so a test that never asks for the plug-in runs without one.
        if (!plugin_) {
            plugin_ = std::make_unique<SimulatedLightroomPlugin>(lightroom(), sim().home(), sim().runLoop(), sim().clock());
        }
        return *plugin_;
    }

private:
    std::unique_ptr<SimulatedLightroomPlugin> plugin_;
};

}  // namespace kestrune::testing
