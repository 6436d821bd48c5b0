/*
 * Tests a tabbed settings container against a selection the test owns and against the shared model
 * that feeds the tab strip. The fixture supplies page descriptions whose callbacks count builds
 * and updates, and a binding that counts writes, so a test can tell which side acted. A selection
 * switches the page stack at once, but titles, index and badges reach the model only when the
 * simulated event loop turns, hence the settle() calls before new model values are read. Clicks
 * travel the other way: strip button, model, container, binding. The last test drives the strip
 * alone, without container or model.
 */
#include "Kestrune/Settings/ClassicSettingsTabs.hpp"

#include "Kestrune/Settings/SettingsTabStrip.hpp"
#include "Kestrune/Settings/SettingsTabsModel.hpp"
#include "Support/PlatformTest.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

namespace kestrune {
namespace {

class SettingsTabsTest : public testing::PlatformTest {
protected:
    // Six pages as the settings view gives them (setup completed: five), each counting its builds.
    std::vector<ClassicSettingsPage> pages(bool withSetup = false) {
        std::vector<ClassicSettingsPage> list;
        // The order matters because the tests address pages by index: "shortcuts" is 0,
        // "interface" 2 and "about" 4. Putting "setup" in front moves each of them up by one.
        std::vector<std::pair<std::string, std::string>> ids = {{"shortcuts", "Shortcuts"}, {"correction", "Quick Edit"},
                                                                {"interface", "Interface"}, {"general", "General"},
                                                                {"about", "About"}};
        if (withSetup) ids.insert(ids.begin(), {"setup", "Setup"});
        for (const auto& [id, title] : ids) {
            // The init-capture copies the id, since the list it comes from is gone by the time a
            // page is built. Capturing this ties the callbacks to the fixture, so a container must
            // not outlive the test.
            list.push_back({id, title,
                            [this, id = id] {
                                ++builds[id];
                                auto* page = new QWidget();
                                page->setObjectName(QString::fromStdString(id));
                                auto* column = new QVBoxLayout(page);
                                // One plain control and one text field per page: the focus test
                                // finds them by type and expects different treatment for each.
                                column->addWidget(new QPushButton("Button", page));
                                column->addWidget(new QLineEdit(page));
                                return page;
                            },
                            [this, id = id](QWidget*) { ++updates[id]; }, badges.count(id) > 0});
        }
        return list;
    }
    // The getter reads the live member, so a test can change the selection without going through
    // the container. The setter counts writes even when the id is the same, which lets writes == 0
    // prove that nothing was written back.
    ClassicSettingsTabs::Selection binding() {
        return {[this] { return selection; }, [this](const std::string& id) {
                    selection = id;
                    ++writes;
                }};
    }
    // Starts at index 2 rather than 0, so a container that ignored the binding and showed its
    // first page would be noticed.
    std::string selection = "interface";
    int writes = 0;
    std::map<std::string, int> builds;
    std::map<std::string, int> updates;
    std::set<std::string> badges;
};

TEST_F(SettingsTabsTest, APageIsBuiltAtItsFirstSelectionAndNeverAgain) {
    ClassicSettingsTabs tabs(binding(), pages());
    EXPECT_EQ((builds), (std::map<std::string, int>{{"interface", 1}}));
    EXPECT_EQ(tabs.pageView(0), nullptr) << "the others keep their placeholders";
    EXPECT_EQ(writes, 0) << "the first update does not write the selection back";

    tabs.select(0);
    EXPECT_EQ(selection, "shortcuts");
    tabs.select(2);
    EXPECT_EQ(selection, "interface");
    EXPECT_EQ(builds["interface"], 1);
    EXPECT_EQ(builds["shortcuts"], 1);
    tabs.update(pages());
    EXPECT_EQ(updates["interface"], 1) << "a later update brings built pages up to date";
    // count() is used because operator[] would insert an entry for "general". That page was never
    // built, so its update callback must not have run.
    EXPECT_EQ(updates.count("general"), 0u);
    EXPECT_EQ(builds["interface"], 1);
}

TEST_F(SettingsTabsTest, TheModelFollowsOneTurnLaterAndOnlyWithChanges) {
    auto& model = SettingsTabsModel::shared();
    // The model is one object shared by the tests, so this also checks that no earlier container
    // left its titles behind.
    EXPECT_TRUE(model.titles->empty());
    model.select(3);  // nothing to select yet
    int assignments = 0;
    auto counter = model.objectWillChange().subscribe([&] { ++assignments; });
    selection = "about";
    badges = {"about"};
    ClassicSettingsTabs tabs(binding(), pages());
    EXPECT_TRUE(model.titles->empty()) << "published on the next turn";
    EXPECT_EQ(tabs.currentIndex(), 4) << "the stack already switched";
    sim().settle();
    EXPECT_EQ(model.titles.get(), (std::vector<std::string>{"Shortcuts", "Quick Edit", "Interface", "General", "About"}));
    EXPECT_EQ(model.selected.get(), 4);
    EXPECT_EQ(model.badged.get(), (std::set<int>{4}));
    EXPECT_EQ(writes, 0) << "the caller's choice is not written back";
    // Taken after the first publication, so the comparison below measures the second update alone.
    const int before = assignments;
    tabs.update(pages());
    sim().settle();
    EXPECT_EQ(assignments, before) << "an update that changes nothing assigns nothing";

    // A click in the strip: the third button selects "interface".
    SettingsTabsAccessory accessory(model);
    ASSERT_EQ(accessory.strip()->buttons().size(), 5u);
    EXPECT_TRUE(accessory.strip()->buttons()[4]->hasBadge());
    // The click writes the binding and switches the stack to 2 straight away, while the model
    // still holds 4. The strip draws from the model, so its fifth button stays selected until the
    // update and the turn that follow.
    accessory.strip()->buttons()[2]->click();
    EXPECT_EQ(selection, "interface");
    EXPECT_EQ(tabs.currentIndex(), 2);
    EXPECT_TRUE(accessory.strip()->buttons()[4]->isSelectedTab()) << "the strip moves after the next update";
    tabs.update(pages());
    sim().settle();
    EXPECT_TRUE(accessory.strip()->buttons()[2]->isSelectedTab());
    // From the keyboard: the tab buttons take the focus (Tab reaches them; a click does not take it)
    // and Space presses them.
    EXPECT_EQ(accessory.strip()->buttons()[0]->focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(accessory.strip()->accessibleName().toStdString(), "Settings sections");
    QTest::keyClick(accessory.strip()->buttons()[3], Qt::Key_Space);
    EXPECT_EQ(selection, "general");
    // With five pages the valid indexes are 0 to 4, so these are the nearest values on either
    // side. Both must leave the selection as it was.
    for (int outside : {-1, 5}) {
        model.select(outside);
        EXPECT_EQ(selection, "general");
    }
}

TEST_F(SettingsTabsTest, AnUnknownSelectionShowsTheFirstPageAndAnEmptyListShowsNothing) {
    selection = "connection";
    {
        // The inner block destroys this container before the model is used again below, where a
        // selection must no longer reach the binding.
        ClassicSettingsTabs tabs(binding(), pages());
        sim().settle();
        EXPECT_EQ(tabs.currentIndex(), 0);
        EXPECT_EQ(selection, "connection") << "the binding keeps the unknown id";
        EXPECT_EQ(SettingsTabsModel::shared().selected.get(), 0);
    }
    SettingsTabsModel::shared().select(1);  // its container is gone
    EXPECT_EQ(selection, "connection");
    ClassicSettingsTabs empty(binding(), {});
    sim().settle();
    EXPECT_TRUE(SettingsTabsModel::shared().titles->empty());
    EXPECT_EQ(SettingsTabsModel::shared().selected.get(), 0);
}

TEST_F(SettingsTabsTest, ASwitchTakesTheFocusFromAControlButNotFromATextFieldBeingEdited) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* outside = new QPushButton("Outside", &window);
    auto* tabs = new ClassicSettingsTabs(binding(), pages(), &window);
    layout->addWidget(outside);
    layout->addWidget(tabs);
    window.show();
    QApplication::setActiveWindow(&window);

    // Page 2 is "interface", the page selected at the start, so it is already built and pageView()
    // does not return null.
    auto* button = tabs->pageView(2)->findChild<QPushButton*>();
    button->setFocus();
    tabs->select(3);
    // Coming back to page 2 makes the button visible again, so its lost focus can't be put down to
    // the button still being hidden.
    tabs->select(2);
    sim().settle();
    EXPECT_NE(window.focusWidget(), button);
    // The focus has to end on the window itself. Qt tends to pass it to the next control when the
    // focused one is hidden, which would leave some other control holding it.
    EXPECT_EQ(window.focusWidget(), &window);

    auto* field = tabs->pageView(2)->findChild<QLineEdit*>();
    field->setFocus();
    // Page 2 is already showing, so this selection changes nothing on screen and must not
    // interrupt the editing.
    tabs->select(2);
    sim().settle();
    EXPECT_EQ(window.focusWidget(), field);

    outside->setFocus();
    tabs->select(0);
    sim().settle();
    EXPECT_EQ(window.focusWidget(), outside) << "a control outside the pages keeps the focus";
}

// A tab button shows a focus ring only while the keyboard put the focus on it: the focus a window
// gives its first control when it opens, or a click, leaves no ring on a tab that another tab's
// selection has left behind.
TEST_F(SettingsTabsTest, OnlyATabButtonReachedByTheKeyboardShowsAFocusRing) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* strip = new SettingsTabStrip(&window);
    auto* field = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(strip);
    int chosen = -1;
    strip->present({"Shortcuts", "Quick Edit", "About"}, {}, 0, [&](int index) { chosen = index; });
    window.show();
    QApplication::setActiveWindow(&window);
    auto buttons = strip->findChildren<SettingsTabButton*>();
    ASSERT_EQ(buttons.size(), 3);

    struct Case {
        const char* name;
        Qt::FocusReason reason;
        bool ring;
    };
    for (const Case& c : {Case{"window opened", Qt::ActiveWindowFocusReason, false}, Case{"other", Qt::OtherFocusReason, false},
                          Case{"Tab", Qt::TabFocusReason, true}, Case{"Shift-Tab", Qt::BacktabFocusReason, true}}) {
        SCOPED_TRACE(c.name);
        // Moving the focus away first makes the button gain it afresh in each round. Setting the
        // focus on a widget that already has it would bring no new focus event, and the reason
        // would not arrive.
        field->setFocus();
        buttons[0]->setFocus(c.reason);
        ASSERT_TRUE(buttons[0]->hasFocus());
        EXPECT_EQ(buttons[0]->showsFocusRing(), c.ring);
        // Another tab selected: the ring stays only where the keyboard put it.
        strip->present({"Shortcuts", "Quick Edit", "About"}, {}, 2, [&](int index) { chosen = index; });
        // The same button pointers are used after present(), so presenting the same titles again
        // has to keep the existing button objects.
        EXPECT_EQ(buttons[0]->showsFocusRing(), c.ring);
        field->setFocus();
        EXPECT_FALSE(buttons[0]->showsFocusRing());
    }

    // A click selects without taking the focus.
    field->setFocus();
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_FALSE(buttons[1]->showsFocusRing());
}

}  // namespace
}  // namespace kestrune
