/*
 * Exercises the simulated brush panel, whose sliders depend on the chosen tool. Values go in
 * through the accessibility value attribute, as a client would write them, and are compared with
 * the slider nodes, the stored values and the write log. Changes to switches() are followed by
 * rebuild() before the panel is examined.
 */
#include "Support/PlatformTest.hpp"

namespace kestrune {
namespace {

using testing::PlatformTest;

class SimulatedBrushPanelTest : public PlatformTest {
protected:
    SimulatedBrushPanelTest() {
        lightroom().install("14.1", {"en", "de"});
        lightroom().setModule("develop");
        lightroom().start(true);
    }
    SimulatedLightroom& lightroom() { return sim().lightroom(); }
    SimulatedLightroomBrushPanel& panel() { return lightroom().brushPanel(); }
    // Looks the slider up at each call, so it still works after the tool changes or the panel is
    // rebuilt. The row must exist in the shown panel.
    AXError write(const std::string& row, double value) {
        return sim().accessibility().elementFor(panel().sliderNode(row))->setAttributeValue(AXAttribute::value, value);
    }
    // Empty both when the caption has no value attribute and when that value is not a string.
    std::optional<std::string> captionValue(const std::string& row) {
        auto value = panel().captionNode(row)->storedValue(AXAttribute::value);
        if (!value || !value->string()) return std::nullopt;
        return *value->string();
    }
};

TEST_F(SimulatedBrushPanelTest, TheToolChoosesThePanelAndLightroomKeepsItsOwnValues) {
    EXPECT_EQ(panel().shownTool(), "");
    EXPECT_FALSE(panel().groupNode());
    lightroom().setTool("masking");
    ASSERT_TRUE(panel().sliderNode("Density"));
    EXPECT_EQ(captionValue("Flow"), "Flow");
    EXPECT_EQ(panel().sliderNode("Size")->storedValue("AXMinValue")->number(), 0.001);

    // Writes are clamped to the range and kept to Lightroom's step; each is logged.
    EXPECT_EQ(write("Size", 0.333), kAXErrorSuccess);
    EXPECT_EQ(write("Feather", 1.7), kAXErrorSuccess);
    // 0.333 lands on 0.33, compared with a tolerance because it is a rounded fraction; 1.7 is cut
    // to the maximum, 1. The log keeps both the requested and the taken number.
    EXPECT_NEAR(*panel().sliderNode("Size")->storedValue(AXAttribute::value)->number(), 0.33, 1e-12);
    EXPECT_EQ(panel().value("masking", "Feather"), 1);
    ASSERT_EQ(panel().writes().size(), 2u);
    EXPECT_EQ(panel().writes()[1].requested, 1.7);
    EXPECT_EQ(panel().writes()[1].taken, 1);

    lightroom().setTool("dust");
    EXPECT_FALSE(panel().sliderNode("Flow"));
    ASSERT_TRUE(panel().sliderNode("Opacity"));
    // The dust brush has its own Size scale: 250.4 becomes 250, and the masking brush's 0.33 is
    // left alone.
    EXPECT_EQ(write("Size", 250.4), kAXErrorSuccess);
    EXPECT_EQ(panel().value("dust", "Size"), 250);
    // Back to the masking brush, and after a restart, its values are still there.
    lightroom().restart(true);
    lightroom().setTool("masking");
    EXPECT_NEAR(*panel().sliderNode("Size")->storedValue(AXAttribute::value)->number(), 0.33, 1e-12);

    // A refused or slow write.
    panel().switches().writeError = kAXErrorCannotComplete;
    panel().rebuild();
    EXPECT_EQ(write("Size", 0.5), kAXErrorCannotComplete);
    // The refused 0.5 must leave the earlier value in place.
    EXPECT_NEAR(panel().value("masking", "Size"), 0.33, 1e-12);
}

TEST_F(SimulatedBrushPanelTest, SwitchesShapeThePanel) {
    lightroom().setAppleLanguages(std::vector<std::string>{"de"});
    lightroom().restart(true);
    lightroom().setTool("dust");
    EXPECT_EQ(captionValue("Opacity"), "Deckkraft");
    panel().switches().featherHidden = true;
    panel().switches().captionText = SimulatedLightroomBrushPanel::CaptionText::title;
    panel().switches().offset = 100;
    panel().rebuild();
    EXPECT_FALSE(panel().sliderNode("Feather"));
    // In title mode the caption text moves from the value attribute to the title, so the value
    // comes back empty.
    EXPECT_FALSE(captionValue("Size"));
    EXPECT_EQ(*panel().captionNode("Size")->storedValue(AXAttribute::title)->string(), "Größe");
    // Opacity sits right below Size, 100 points further down.
    EXPECT_EQ(panel().sliderNode("Opacity")->frame()->minY() - panel().sliderNode("Size")->frame()->minY(), 30);
    // The offset supplies 100 of the 140 points. It shifts both sliders alike, so the distance of
    // 30 between them is unaffected.
    EXPECT_EQ(panel().groupNode()->frame()->minY(), lightroom().mainWindowFrame().minY() + 140);
}

}  // namespace
}  // namespace kestrune
