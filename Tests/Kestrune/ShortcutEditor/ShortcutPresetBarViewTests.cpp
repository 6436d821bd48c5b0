/*
 * Drives the preset bar in a real window over a simulated platform and checks its texts, its menu,
 * its name sheet and its one-time hint. The menus that the bar opens are recorded by the
 * simulator, and a test picks an item by its title. What the user chooses comes back through the
 * two callbacks, which just store the name or count the import. Simulated time moves only with
 * advance(), and settle() lets pending work finish, so a check placed before them could see the
 * old state.
 */
#include "Kestrune/ShortcutEditor/ShortcutPresetBarView.hpp"

#include "Kestrune/Keyboard/KeyboardPresetController.hpp"
#include "Kestrune/Keyboard/KeyboardTestSupport.hpp"
#include "Kestrune/Interface/FloatingPanel.hpp"
#include "Platform/UserDefaults.hpp"
#include "Support/ViewFit.hpp"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace kestrune {
namespace {

class PresetBarViewTest : public testing::KeyboardTest {
protected:
    // The window is the view's parent and deletes it. The placement of the view is explicit
    // because the window has no layout.
    PresetBarViewTest() : controller(defaults(), {}, false) {
        ShortcutPresetBar::Actions actions;
        actions.createFromCurrent = [this](const std::string& name) { created.push_back(name); };
        actions.importFile = [this] { ++imports; };
        window.resize(520, 40);
        view = new ShortcutPresetBarView(controller, actions, &window);
        view->setGeometry(10, 8, 500, 24);
    }
    // Showing alone is not enough: the hint waits until its window is the active one, so the
    // window is activated as well.
    void show() {
        window.show();
        QApplication::setActiveWindow(&window);
        sim().settle();
    }
    // Earlier pop-ups stay in the simulator's list, so the last entry is the newest. The result is
    // null while none has opened.
    std::shared_ptr<Menu> lastMenu() {
        const auto& popUps = sim().menus().popUps();
        return popUps.empty() ? nullptr : popUps.back().menu;
    }
    // Declared before the window so that it is destroyed after it, and so after the view that was
    // built on it.
    KeyboardPresetController controller;
    QWidget window;
    ShortcutPresetBarView* view = nullptr;
    std::vector<std::string> created;
    int imports = 0;
};

TEST_F(PresetBarViewTest, TheBarShowsThePresetAndOpensItsMenuBelowTheButton) {
    show();
    EXPECT_EQ(view->presetButton()->text(), "My preset");
    EXPECT_EQ(view->presetButton()->accessibleName(), "Keyboard preset: My preset");
    EXPECT_EQ(view->noteLabel()->text(), "Changes are saved here.");

    // The preset is changed through the controller, not through the bar, so the new texts can only
    // come from the bar following it.
    controller.apply("builtin.two-hands");
    sim().settle();
    EXPECT_EQ(view->presetButton()->text(), "Kestrune Two Hands") << "the bar follows the controller";
    EXPECT_EQ(view->noteLabel()->text(), "Built in. Editing it makes your own copy.");

    QTest::mouseClick(view->presetButton(), Qt::LeftButton);
    auto menu = lastMenu();
    ASSERT_TRUE(menu);
    const QPoint topLeft = view->presetButton()->mapToGlobal(QPoint(0, 0));
    // The corner is measured in Qt's global coordinates, where y grows downwards, and then
    // converted. The gap of 4 is subtracted after the conversion, in the session's own
    // coordinates.
    const Point bottomLeft = FloatingPanel::sessionPoint(topLeft.x(), topLeft.y() + view->presetButton()->height());
    EXPECT_EQ(sim().menus().popUps().back().location, (Point{bottomLeft.x, bottomLeft.y - 4}));
    EXPECT_TRUE(sim().menus().choose(*menu, "Import Preset\u2026"));
    sim().settle();
    EXPECT_EQ(imports, 1);
}

TEST_F(PresetBarViewTest, TheNameSheetTakesOnlyANameWithText) {
    show();
    QTest::mouseClick(view->presetButton(), Qt::LeftButton);
    ASSERT_TRUE(sim().menus().choose(*lastMenu(), "New Preset from Current\u2026"));
    sim().settle();
    ASSERT_TRUE(view->nameSheet());
    EXPECT_EQ(view->nameSheet()->width(), 360);
    // The field starts with a suggestion made from the current name, "My preset", with a number
    // after it.
    EXPECT_EQ(view->sheetField()->text(), "My preset 2");
    EXPECT_EQ(view->sheetField()->placeholderText(), "Preset name");

    // With everything selected, the three spaces replace the suggestion instead of being added to
    // it.
    view->sheetField()->selectAll();
    QTest::keyClicks(view->sheetField(), "   ");
    sim().settle();
    EXPECT_FALSE(view->sheetConfirm()->isEnabled());
    // The disabled button does not cover the keyboard, so Return is tried separately.
    QTest::keyClick(view->sheetField(), Qt::Key_Return);
    sim().settle();
    EXPECT_TRUE(view->nameSheet()) << "Return does nothing for a blank name";
    EXPECT_TRUE(created.empty());

    // The three spaces are still in the field, so it now holds "   Night ". The callback gets
    // exactly that: blanks count when deciding whether a name is acceptable, but are not trimmed
    // from it.
    QTest::keyClicks(view->sheetField(), "Night ");
    sim().settle();
    EXPECT_TRUE(view->sheetConfirm()->isEnabled());
    QTest::keyClick(view->sheetField(), Qt::Key_Return);
    sim().settle();
    EXPECT_FALSE(view->nameSheet());
    EXPECT_EQ(created, std::vector<std::string>{"   Night "});

    QTest::mouseClick(view->presetButton(), Qt::LeftButton);
    ASSERT_TRUE(sim().menus().choose(*lastMenu(), "New Preset from Current\u2026"));
    sim().settle();
    ASSERT_TRUE(view->nameSheet());
    QTest::keyClick(view->sheetField(), Qt::Key_Escape);
    sim().settle();
    EXPECT_FALSE(view->nameSheet()) << "Escape cancels";
    EXPECT_EQ(created.size(), 1u);
}

TEST_F(PresetBarViewTest, ThePopoverAppearsOnceSetupIsDoneAndRemembersItWasClosed) {
    defaults().set("setupCompleted", PlistValue(true));
    show();
    // Simulated seconds, enough for the hint's delay to run out without any real waiting.
    sim().advance(0.7);
    sim().settle();
    ASSERT_TRUE(view->hintPopover());
    EXPECT_TRUE(view->hintPopover()->isVisible());
    // Its text wraps inside the popover's own width, every line whole.
    EXPECT_EQ(view->hintPopover()->width(), 280);
    testing::expectViewFits(window, "preset-bar-hint");
    auto* gotIt = view->hintPopover()->findChild<QPushButton*>();
    ASSERT_TRUE(gotIt);
    EXPECT_EQ(gotIt->text(), "Got it");
    QTest::mouseClick(gotIt, Qt::LeftButton);
    sim().settle();
    // Closing hides the popover but keeps the object, so the pointer can still be read here.
    EXPECT_FALSE(view->hintPopover()->isVisible());
    EXPECT_TRUE(defaults().boolean(ShortcutPresetBar::kHintShownKey));
}

// The hint belongs to its window: due while another window is in front (Lightroom's, say), it
// waits, and comes up over its own window, whole on the screen, once that window is activated.
TEST_F(PresetBarViewTest, ThePopoverWaitsForItsWindowToBeInFrontAndStaysOnTheScreen) {
    defaults().set("setupCompleted", PlistValue(true));
    QWidget other;
    other.resize(300, 200);
    window.show();
    other.show();
    // The other window must be in front before the delay runs out. The popover may then be missing
    // or merely hidden, and the check below accepts both.
    QApplication::setActiveWindow(&other);
    sim().settle();
    sim().advance(0.7);
    sim().settle();
    EXPECT_FALSE(view->hintPopover() && view->hintPopover()->isVisible()) << "shown over another window";
    EXPECT_FALSE(defaults().boolean(ShortcutPresetBar::kHintShownKey)) << "still to be shown";

    // Its window near the bottom of the screen: the hint opens above the button, not past the edge.
    const QRect area = window.screen()->availableGeometry();
    // QRect::bottom() is the last row inside the area. With an area of 600 rows from 0 it is 599,
    // so a frameless window 40 high goes to y 549 and leaves 11 rows below it, too few for the
    // hint.
    window.move(area.left() + 10, area.bottom() - window.height() - 10);
    QApplication::setActiveWindow(&window);
    sim().settle();
    ASSERT_TRUE(view->hintPopover());
    EXPECT_TRUE(view->hintPopover()->isVisible());
    EXPECT_TRUE(area.contains(view->hintPopover()->frameGeometry()))
        << view->hintPopover()->frameGeometry().y() << "+" << view->hintPopover()->frameGeometry().height() << " in "
        << area.y() << "+" << area.height();
}

}  // namespace
}  // namespace kestrune
