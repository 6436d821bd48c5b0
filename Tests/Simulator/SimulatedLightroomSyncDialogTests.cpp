/*
 * Opens the simulated Synchronize Settings dialog, works its controls and checks what it applied,
 * cancelled or asked. The fixture starts Lightroom in the Develop module; a test then selects at
 * least two photos and opens the dialog through the menu item or directly. Checkbox values, the
 * applied options and the mask question are read from the dialog object, while titles, enabled
 * states and links between elements are read through accessibility. Switches set before the
 * opening make single controls fail or the whole dialog come late.
 */
#include "Simulator/SimulatedLightroomPlugin.hpp"
#include "Support/PlatformTest.hpp"

namespace kestrune {
namespace {

class SimulatedLightroomSyncDialogTest : public testing::PlatformTest {
protected:
    SimulatedLightroomSyncDialogTest() {
        lightroom().install();
        lightroom().setModule("develop");
        lightroom().start(true);
    }
    SimulatedLightroom& lightroom() { return sim().lightroom(); }
    SimulatedLightroomSyncDialog& dialog() { return lightroom().syncDialog(); }
    AXRead attribute(const SimulatedAXNode::Ptr& node, const char* name) {
        return copyAttribute(*sim().accessibility().elementFor(node), name);
    }
    // False both when the item isn't there and when the press is refused.
    bool pressMenuItem() {
        auto item = lightroom().menus().item(SimulatedLightroom::kSyncSettingsMenuItem);
        return item && sim().accessibility().elementFor(item)->performAction(AXAction::press) == kAXErrorSuccess;
    }
};

TEST_F(SimulatedLightroomSyncDialogTest, SettingsSyncSettingsOpensTheDialogWithTwoOrMorePhotosSelected) {
    auto item = lightroom().menus().item(SimulatedLightroom::kSyncSettingsMenuItem);
    ASSERT_TRUE(item);
    EXPECT_EQ(attribute(item, AXAttribute::enabled).value.boolean(), std::optional<bool>(false));
    // The result is left unchecked on purpose of the next line: what counts is that a disabled
    // item opens no dialog.
    pressMenuItem();
    EXPECT_FALSE(dialog().isOpen());
    lightroom().setSelectedPhotos(2);
    EXPECT_EQ(attribute(item, AXAttribute::enabled).value.boolean(), std::optional<bool>(true));
    pressMenuItem();
    ASSERT_TRUE(dialog().isOpen());
    EXPECT_EQ(*attribute(dialog().dialogNode(), AXAttribute::title).value.string(), "Synchronize Settings");
    auto synchronize = attribute(dialog().dialogNode(), "AXDefaultButton");
    // The default button and the window are compared as elements, so they must be the dialog's own
    // nodes and not merely carry the same title.
    EXPECT_TRUE(axEqual(synchronize.value.element(), sim().accessibility().elementFor(dialog().control("Synchronize"))));
    EXPECT_TRUE(axEqual(attribute(dialog().control("Synchronize"), "AXWindow").value.element(),
                        sim().accessibility().elementFor(dialog().dialogNode())));
}

TEST_F(SimulatedLightroomSyncDialogTest, GroupsSetTheirPartsAndSynchronizeRecordsWhatItApplied) {
    lightroom().setSelectedPhotos(3);
    dialog().setMasks({"Mask 1", "Mask 2"});
    lightroom().openSyncDialog();
    dialog().press("Check All");
    // Check All has set the group, so this press clears it together with its parts. Pressing one
    // part afterwards sets that part and the group again, but not the other parts.
    dialog().press("Transform");
    EXPECT_EQ(dialog().value("Upright Mode"), 0) << "a group clears its parts";
    dialog().press("Upright Mode");
    EXPECT_EQ(dialog().value("Transform"), 1) << "a part sets its group";
    dialog().press("Masking");
    EXPECT_EQ(dialog().value("Mask 2"), 0);
    dialog().press("Mask 2");
    EXPECT_EQ(dialog().value("Masking"), 1);
    dialog().press("Synchronize");
    EXPECT_FALSE(dialog().isOpen());
    ASSERT_EQ(dialog().applied().size(), 1u);
    // Masking cleared both masks and only Mask 2 was pressed again, so it is the only one applied.
    EXPECT_EQ(dialog().applied()[0].masks, std::vector<std::string>{"Mask 2"});
    // Cleared along with Transform and never set again, unlike Upright Mode.
    EXPECT_EQ(std::count(dialog().applied()[0].options.begin(), dialog().applied()[0].options.end(), "Upright Transforms"), 0);
    ASSERT_TRUE(dialog().isAsking()) << "masks were applied: Lightroom asks about them";
    // The dialog itself is closed by now; the key answers the question about the masks.
    dialog().pressKey(53);
    EXPECT_EQ(dialog().maskAnswers(), std::vector<std::string>{"cancel"});

    lightroom().openSyncDialog();
    dialog().press("Cancel");
    EXPECT_EQ(dialog().cancels(), 1);
    EXPECT_EQ(dialog().applied().size(), 1u) << "Cancel applies nothing";
}

TEST_F(SimulatedLightroomSyncDialogTest, SwitchesMakeControlsMisbehave) {
    lightroom().setSelectedPhotos(3);
    auto& switches = dialog().switches();
    switches.disabled = {"Exposure"};
    switches.unreadable = {"Contrast"};
    switches.rechecking = {"Calibration"};
    switches.pressFails = {"Sharpening"};
    switches.missing = {"Check None"};
    lightroom().openSyncDialog();
    EXPECT_EQ(attribute(dialog().control("Exposure"), AXAttribute::enabled).value.boolean(), std::optional<bool>(false));
    EXPECT_FALSE(attribute(dialog().control("Contrast"), AXAttribute::value).ok());
    dialog().press("Check All");
    dialog().press("Calibration");
    // Check All set it and the press should have cleared it, but a rechecking control comes back
    // to 1.
    EXPECT_EQ(dialog().value("Calibration"), 1);
    EXPECT_FALSE(dialog().press("Sharpening"));
    EXPECT_FALSE(dialog().control("Check None"));
}

TEST_F(SimulatedLightroomSyncDialogTest, ALateDialogComesOnTheMainLoopAndSettingItsPositionMovesIt) {
    lightroom().setSelectedPhotos(3);
    dialog().switches().appearance = SimulatedLightroomSyncDialog::Switches::Appearance::late;
    dialog().switches().lateBy = 0.5;
    lightroom().openSyncDialog();
    // Opening only schedules the dialog; it appears when the run loop has advanced by lateBy.
    EXPECT_FALSE(dialog().isOpen());
    sim().advance(0.5);
    ASSERT_TRUE(dialog().isOpen());
    auto window = sim().accessibility().elementFor(dialog().dialogNode());
    EXPECT_EQ(window->setAttributeValue(AXAttribute::position, AXValue(Point{40, 60})), kAXErrorSuccess);
    EXPECT_EQ(dialog().dialogNode()->frame()->origin, (Point{40, 60}));
    // Check All sits 40 below the window's top edge, so moving the window to y = 60 puts it at
    // 100.
    EXPECT_EQ(dialog().control("Check All")->frame()->origin.y, 100) << "its contents move with it";
    // Quitting also takes away a dialog that is still open.
    lightroom().quit();
    EXPECT_FALSE(dialog().isOpen());
}

}  // namespace
}  // namespace kestrune
