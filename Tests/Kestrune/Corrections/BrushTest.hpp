#pragma once

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Commands/KeyboardActionController.hpp"
#include "Kestrune/Corrections/BrushSizeControl.hpp"
#include "Kestrune/Observation/LightroomLabels.hpp"
#include "Platform/Files.hpp"
#include "Support/PlatformTest.hpp"

#include <string>
#include <vector>

namespace kestrune::testing {

// Lightroom in front in Develop with a brush tool, this process trusted, and the plug-in's
// keyboard-context record naming the tool. The brush panel lies at the top of the right-hand
// panels' scroll area; the photo area is left of it.
class BrushTest : public PlatformTest {
protected:
    static constexpr const char* kGeneration = "5B0E1C55-9C1B-4D7A-8C6E-2F4A1D3B7E90";

    explicit BrushTest(const std::string& tool = "masking", const std::string& language = "en") {
        sim().session().setTrusted(true, false);
        FrontmostTracker::shared();
        lightroom().install("14.1", {"en", "de"});
        lightroom().setAppleLanguages(std::vector<std::string>{language});
        lightroom().setModule("develop");
        lightroom().setTool(tool);
        lightroom().start(true);
        writeContext(tool);
        sim().settle();
    }

    SimulatedLightroom& lightroom() { return sim().lightroom(); }
    SimulatedLightroomBrushPanel& panel() { return lightroom().brushPanel(); }
    AXElementRef app() { return platform().accessibilityElements.createApplication(lightroom().pid()); }
    AXElementRef element(const SimulatedAXNode::Ptr& node) { return sim().accessibility().elementFor(node); }
    AXElementRef slider(const std::string& row) { return element(panel().sliderNode(row)); }
    AXElementRef caption(const std::string& row) { return element(panel().captionNode(row)); }
    AXElementRef mainWindow() { return element(lightroom().mainWindowNode()); }
    // The right-hand panels' scroll area, the one probe area of Lightroom's window.
    std::vector<Rect> areas() {
        Rect main = lightroom().mainWindowFrame();
        return {Rect(main.maxX() - 300, main.minY() + 40, 300, main.height() - 90)};
    }
    std::vector<AXElementRef> windows() {
        AXValue value;
        app()->copyAttributeValue(AXAttribute::windows, value);
        return value.elements() ? *value.elements() : std::vector<AXElementRef>{};
    }
    LightroomLabels labels() { return LightroomLabels::current(); }
    // A point of the photo area.
    Point canvasPoint() {
        Rect main = lightroom().mainWindowFrame();
        return Point{main.minX() + 600, main.minY() + 400};
    }
    double deadline(double seconds = 0.25) { return sim().clock().uptime() + seconds; }

    // The plug-in's record of Lightroom's module and tool, written now; readers see a change once
    // their 0.1 s cache has passed.
    void writeContext(const std::string& tool, const std::string& module = "develop", double age = 0) {
        auto exchange = sim().home().pluginExchange();
        Files::createDirectory(exchange);
        Files::writeAtomically(exchange / "Kestrune.tracked-generation", kGeneration);
        Files::writeAtomically(exchange / "Kestrune.tracked-keyboard-context",
                               "keyboard-context-v1\n" + std::string(kGeneration) + "\n" +
                                   KeyboardActionController::timeText(sim().clock().now() - age) + "\n" + module + "\n" +
                                   tool);
    }
    void removeContext() { std::filesystem::remove(sim().home().pluginExchange() / "Kestrune.tracked-keyboard-context"); }
    // Lightroom changes its tool and the plug-in says so.
    void changeTool(const std::string& tool) {
        lightroom().setTool(tool);
        writeContext(tool);
        sim().advance(0.11);
    }
};

}  // namespace kestrune::testing
