/*
 * Exercises the code that has Lightroom enable or reload the plug-in through its Plug-in Manager
 * window. The driver tests run on a tree of prepared nodes: pressing a node runs its onPress,
 * which changes the state that the driver meets at its next look. Sleeps are recorded, not slept,
 * so the number of looks can be read from them. Later tests put real element wrappers over the
 * simulated session, then run the whole enabler against a simulated Lightroom, where the answer
 * comes through a callback.
 */
#include "Kestrune/Connection/ConnectionTest.hpp"

#include "Kestrune/Connection/ConnectionDiagnostics.hpp"
#include "Kestrune/Connection/LightroomPluginEnabler.hpp"
#include "Kestrune/Connection/AXElementNode.hpp"
#include "Kestrune/Connection/PluginManagerDriver.hpp"
#include "Simulator/SimulatedAccessibility.hpp"

#include <cmath>
#include <limits>

namespace kestrune {

// Stays in kestrune, outside the unnamed namespace: GoogleTest finds it by argument-dependent
// lookup on Result, which would not look inside the unnamed one.
void PrintTo(const PluginManagerDriver::Result& result, std::ostream* os) { *os << toString(result); }

namespace {

namespace fs = std::filesystem;
using Result = PluginManagerDriver::Result;

// A prepared Accessibility node for the driver: attributes as plain fields, actions as counters.
class FakeNode final : public AXNode {
public:
    using Ptr = std::shared_ptr<FakeNode>;
    static Ptr make(std::string role, std::string title = "") {
        auto node = std::make_shared<FakeNode>();
        node->role_ = std::move(role);
        node->title_ = std::move(title);
        return node;
    }
    // Returns the child, not this node, so a chain of add calls goes one level deeper with each
    // call.
    Ptr add(Ptr child) {
        children_.push_back(child);
        return child;
    }

    std::string role() const override { return role_; }
    std::string title() const override { return title_; }
    std::string value() const override { return value_; }
    std::string menuItemCmdChar() const override { return cmdChar_; }
    std::optional<std::int64_t> menuItemCmdModifiers() const override { return modifiers_; }
    bool isEnabled() const override { return enabled_; }
    bool isSelected() const override { return selected_; }
    std::vector<AXNodePtr> children() const override { return {children_.begin(), children_.end()}; }
    AXNodePtr defaultButton() const override { return defaultButton_; }
    // The call is counted and onPress runs before the answer is given, so a press that reports
    // failure still leaves its count and its side effects.
    bool press() override {
        ++presses;
        if (onPress) onPress();
        return pressSucceeds;
    }
    void select() override {
        ++selects;
        selected_ = true;
    }

    std::string role_, title_, value_, cmdChar_;
    std::optional<std::int64_t> modifiers_;
    bool enabled_ = true;
    bool selected_ = false;
    std::vector<Ptr> children_;
    Ptr defaultButton_;
    bool pressSucceeds = true;
    std::function<void()> onPress;
    int presses = 0;
    int selects = 0;
};

// A Lightroom with a menu bar and, once opened, a Plug-in Manager window.
struct FakeLightroom {
    // Builds the menu and the window in the order that the tests index into: the window's children
    // are the list area, the detail area and Done. The onPress closures capture this, so the
    // object has to stay where it was built.
    FakeLightroom() {
        auto file = menuBar->add(FakeNode::make("AXMenuBarItem", "File"))->add(FakeNode::make("AXMenu"));
        auto preferences = file->add(FakeNode::make("AXMenuItem", "Preferences"));
        preferences->cmdChar_ = ",";
        preferences->modifiers_ = 0;
        // Shares the comma with the Plug-in Manager item and differs only in its modifiers, 0
        // against 3. A driver that matched the character alone would come here first and fail the
        // test.
        preferences->onPress = [] { FAIL() << "Command-comma was pressed"; };
        item = file->add(FakeNode::make("AXMenuItem", "Plug-in Manager"));
        item->cmdChar_ = ",";
        item->modifiers_ = 3;
        item->onPress = [this] { open = true; };

        list = window->add(FakeNode::make("AXScrollArea"));
        table = list->add(FakeNode::make("AXTable"));
        // This row has a tab of its own, so the table still holds one valid plug-in row when a
        // test spoils the Kestrune row.
        addRow("Adobe Stock\tInstalled and running");
        kestrune = addRow("Kestrune\tDisabled");
        auto detail = window->add(FakeNode::make("AXScrollArea"));
        auto group = detail->add(FakeNode::make("AXGroup"));
        group->add(FakeNode::make("AXButton"));  // untitled: not counted
        // The tests address these by index: 0 is Show in Finder, 1 Enable, 2 Disable and 3 Reload
        // Plug-in.
        for (const char* title : {"Show in Finder", "Enable", "Disable", "Reload Plug-in"}) {
            buttons.push_back(group->add(FakeNode::make("AXButton", title)));
        }
        done = window->add(FakeNode::make("AXButton", "Done"));
        window->defaultButton_ = done;
        setEnabled(false);
    }

    FakeNode::Ptr addRow(const std::string& text) {
        auto row = table->add(FakeNode::make("AXRow"));
        row->add(FakeNode::make("AXStaticText"))->value_ = text;
        return row;
    }
    // The plug-in's state as the detail buttons show it.
    void setEnabled(bool enabled) {
        buttons[1]->enabled_ = !enabled;
        buttons[2]->enabled_ = enabled;
        buttons[3]->enabled_ = enabled;
    }

    // Allows 20 looks, 0.25 seconds apart. A wait that is never met therefore records 19 sleeps,
    // one between each two looks. Both callbacks read the current state when called, so a window
    // opened by a press shows up without a new driver.
    Result run() {
        PluginManagerDriver driver{"Kestrune", [this](double seconds) { sleeps.push_back(seconds); }, 20, 0.25};
        return driver.run([this]() -> AXNodePtr { return menuBar; },
                          [this]() -> std::vector<AXNodePtr> {
                              if (!open) return {other};
                              return {other, window};
                          });
    }

    FakeNode::Ptr menuBar = FakeNode::make("AXMenuBar");
    FakeNode::Ptr item, list, table, kestrune, done;
    FakeNode::Ptr window = FakeNode::make("AXWindow", "Lightroom Plug-in Manager");
    FakeNode::Ptr other = FakeNode::make("AXWindow", "Catalog");
    std::vector<FakeNode::Ptr> buttons;
    std::vector<double> sleeps;
    bool open = false;
};

// The leading :: is needed: inside kestrune, plain testing means kestrune::testing, where the
// project's own fixtures live.
class PluginManagerDriverTest : public ::testing::Test, public FakeLightroom {};

TEST_F(PluginManagerDriverTest, EnablesADisabledPluginAndClosesTheWindow) {
    // Pressing Enable flips the buttons at once, so the wait for the new state ends at its first
    // look.
    buttons[1]->onPress = [this] { setEnabled(true); };
    EXPECT_EQ(run(), Result::enabled());
    EXPECT_EQ(item->presses, 1);
    EXPECT_EQ(kestrune->selects, 1);
    EXPECT_EQ(buttons[1]->presses, 1);
    EXPECT_EQ(buttons[3]->presses, 0);
    EXPECT_EQ(done->presses, 1);
    EXPECT_TRUE(sleeps.empty()) << "every wait was met at the first look";
}

TEST_F(PluginManagerDriverTest, EnabledEvenWhenTheButtonStaysEnabled) {
    open = true;
    EXPECT_EQ(run(), Result::enabled());
    EXPECT_EQ(item->presses, 0) << "an open Plug-in Manager is used as it is";
    EXPECT_EQ(buttons[1]->presses, 1);
    // No onPress is set on Enable, so the buttons never change and the wait runs out: 19 sleeps of
    // 0.25, or 4.75 seconds. The accepted press alone decides the result.
    EXPECT_EQ(sleeps, std::vector<double>(19, 0.25));
    EXPECT_EQ(done->presses, 1);
}

TEST_F(PluginManagerDriverTest, ReloadsAnEnabledPlugin) {
    setEnabled(true);
    kestrune->selected_ = true;
    EXPECT_EQ(run(), Result::reloaded());
    EXPECT_EQ(kestrune->selects, 0) << "a selected row is not selected again";
    EXPECT_EQ(buttons[3]->presses, 1);
    // Braces make this a list of one sleep of 1.0 second: after a reload the buttons look the same
    // as before, so there is no change to poll for.
    EXPECT_EQ(sleeps, std::vector<double>{1.0});
    EXPECT_EQ(done->presses, 1);
}

TEST_F(PluginManagerDriverTest, ReportsEachFailedStepAndClosesTheWindow) {
    struct Case {
        const char* name;
        std::function<void(FakeLightroom&)> arrange;
        Result expected;
    };
    const Case cases[] = {
        {"Enable press fails", [](auto& t) { t.buttons[1]->pressSucceeds = false; }, Result::failed("Enable")},
        {"Reload press fails",
         [](auto& t) {
             t.setEnabled(true);
             t.buttons[3]->pressSucceeds = false;
         },
         Result::failed("Reload")},
        {"neither enabled",
         [](auto& t) {
             t.setEnabled(true);
             // With Enable already disabled by setEnabled(true), neither button can be pressed;
             // the failure is reported as that of Reload.
             t.buttons[3]->enabled_ = false;
         },
         Result::failed("Reload")},
        {"three titled buttons", [](auto& t) { t.buttons[3]->title_.clear(); }, Result::failed("Plug-in Manager layout")},
        {"no detail area: the only other scroll area holds the list",
         [](auto& t) {
             // Index 1 is the detail area. The four titled buttons then added to the list's own
             // area have the right count, so only the rule that the list's area is not the detail
             // area can refuse them.
             t.window->children_.erase(t.window->children_.begin() + 1);
             for (const char* title : {"A", "B", "C", "D"}) t.list->add(FakeNode::make("AXButton", title));
         },
         Result::failed("Plug-in Manager layout")},
    };
    for (const Case& c : cases) {
        FakeLightroom t;
        c.arrange(t);
        EXPECT_EQ(t.run(), c.expected) << c.name;
        EXPECT_EQ(t.done->presses, 1) << c.name;
    }
}

TEST_F(PluginManagerDriverTest, NotListedLeavesTheWindowOpen) {
    // The name must match exactly up to the tab. The first text has no tab and is no plug-in row,
    // the second has a space too many, the third a longer name. The first row keeps the window
    // recognizable, so the answer is notListed and not managerNotOpened.
    for (const char* text : {"Kestrune", "Kestrune \tDisabled", "Kestrune2\tDisabled"}) {
        FakeLightroom t;
        t.kestrune->children_.front()->value_ = text;
        EXPECT_EQ(t.run(), Result::notListed()) << text;
        EXPECT_EQ(t.done->presses, 0) << text;
        EXPECT_EQ(t.buttons[1]->presses, 0) << text;
    }
}

TEST_F(PluginManagerDriverTest, ManagerNotOpenedWithinTheLooks) {
    struct Case {
        const char* name;
        std::function<void(FakeLightroom&)> arrange;
        std::size_t sleeps;
    };
    // A sleep count of 19 means that the driver kept looking until its 20 looks were used up, be
    // it for the item or for the window. The failed press ends at once with 0 sleeps, although its
    // onPress has opened the window by then.
    const Case cases[] = {
        {"only Command-comma", [](auto& t) { t.item->modifiers_ = 0; }, 19},
        {"item deeper than the menus",
         [](auto& t) {
             auto menu = t.menuBar->children_.front()->children_.front();
             // The item is the last entry of the File menu. The fixture's own pointer keeps it
             // alive until it is added again one submenu lower.
             menu->children_.pop_back();
             menu->add(FakeNode::make("AXMenuItem", "More"))->add(FakeNode::make("AXMenu"))->add(t.item);
         },
         19},
        {"press fails", [](auto& t) { t.item->pressSucceeds = false; }, 0},
        {"window never shows", [](auto& t) { t.item->onPress = nullptr; }, 19},
        {"a row that is no plug-in row",
         [](auto& t) {
             t.table->children_.clear();
             // Without a tab the text is no plug-in row, so a window whose table holds nothing
             // else does not count as the Plug-in Manager.
             t.addRow("Kestrune");
         },
         19},
    };
    for (const Case& c : cases) {
        FakeLightroom t;
        c.arrange(t);
        EXPECT_EQ(t.run(), Result::managerNotOpened()) << c.name;
        EXPECT_EQ(t.sleeps.size(), c.sleeps) << c.name;
    }
}

// A window that lists itself and its lists again below them is read as the plain window: each
// node is entered once (a walk that followed the links would never end).
TEST_F(PluginManagerDriverTest, AWindowListedBelowItselfIsWalkedOnce) {
    list->add(window);
    list->add(list);
    // Show in Finder now also hangs below Reload Plug-in. It was entered earlier as a child of the
    // group, so it stays first and the count stays 4.
    buttons[3]->add(buttons[0]);
    EXPECT_EQ(PluginManagerDriver::rows(window).size(), 2u);
    const auto found = PluginManagerDriver::detailButtons(window);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 4u);
    EXPECT_EQ(found->front(), buttons[0]);
    buttons[1]->onPress = [this] { setEnabled(true); };
    EXPECT_EQ(run(), Result::enabled());
    // The nodes own their children: the loops are undone so that the nodes are freed.
    list->children_.resize(1);
    buttons[3]->children_.clear();
}

TEST(PluginManagerDriverParts, ParsesRowsAtTheFirstTab) {
    // The text without a tab is passed over, and so is the text field, whose role is wrong
    // although it has a tab. The third text is split at its first tab only, so the second tab
    // stays in the status.
    auto row = FakeNode::make("AXRow");
    row->add(FakeNode::make("AXStaticText"))->value_ = "no tab";
    row->add(FakeNode::make("AXTextField"))->value_ = "Other\tfield";
    row->add(FakeNode::make("AXStaticText"))->value_ = "Kestrune\tInstalled\tand running";
    EXPECT_EQ(PluginManagerDriver::parse(row), (PluginManagerDriver::Row{"Kestrune", "Installed\tand running"}));
    auto empty = FakeNode::make("AXRow");
    empty->add(FakeNode::make("AXStaticText"))->value_ = "\t";
    EXPECT_EQ(PluginManagerDriver::parse(empty), (PluginManagerDriver::Row{"", ""}));
}

// The driver's nodes over real Accessibility elements (the simulated session's).
class AXElementNodeTest : public testing::PlatformTest {};

TEST_F(AXElementNodeTest, CommandModifiersOnlyOfANumberAnIntegerHolds) {
    struct Case {
        const char* name;
        AXValue stored;
        std::optional<std::int64_t> modifiers;
    };
    // Reals are cut toward zero, so 3.75 gives 3. 2^63 is one more than the largest 64-bit
    // integer, and converting it would be undefined behavior in C++, so it has to give nothing. A
    // Boolean does not pass for the number 1.
    const Case cases[] = {
        {"integer", AXValue(3), 3},
        {"real", AXValue(3.0), 3},
        {"fraction", AXValue(3.75), 3},
        {"largest", AXValue(std::numeric_limits<std::int64_t>::max()), std::numeric_limits<std::int64_t>::max()},
        {"2^63", AXValue(9223372036854775808.0), std::nullopt},
        {"huge", AXValue(1e19), std::nullopt},
        {"huge negative", AXValue(-1e19), std::nullopt},
        {"beyond every integer", AXValue(1e300), std::nullopt},
        {"infinite", AXValue(std::numeric_limits<double>::infinity()), std::nullopt},
        {"not a number", AXValue(std::nan("")), std::nullopt},
        {"Boolean", AXValue(true), std::nullopt},
        {"text", AXValue("3"), std::nullopt},
        {"nothing", AXValue(), std::nullopt},
    };
    auto& accessibility = sim().accessibility();
    auto menuBar = accessibility.application(4242)->addChild(AXRole::menuBar);
    auto item = menuBar->addChild(AXRole::menuBarItem)->addChild(AXRole::menu)->addChild(AXRole::menuItem);
    item->set(AXAttribute::menuItemCmdChar, ",");
    const auto bar = std::make_shared<AXElementNode>(accessibility.elementFor(menuBar));
    for (const auto& c : cases) {
        item->set(AXAttribute::menuItemCmdModifiers, c.stored);
        EXPECT_EQ(AXElementNode(accessibility.elementFor(item)).menuItemCmdModifiers(), c.modifiers) << c.name;
        // The item is found only for the integer, the real and the fraction, which all read as 3.
        // An empty optional never equals 3. The one bar serves all cases, so the changed attribute
        // must show through it.
        EXPECT_EQ(PluginManagerDriver::findMenuItem(bar) != nullptr, c.modifiers == 3) << c.name;
    }
}

// The enabler against the simulated Lightroom.
class LightroomPluginEnablerTest : public testing::ConnectionTest {
protected:
    // Stays empty if no answer has come once the session has settled, so comparing with a Result
    // also checks that the callback ran.
    std::optional<Result> enable() {
        std::optional<Result> result;
        LightroomPluginEnabler::run([&](Result r) { result = r; });
        sim().settle();
        return result;
    }
    SimulatedLightroom& lightroom() { return sim().lightroom(); }
};

TEST_F(LightroomPluginEnablerTest, AnswersAtOnceWithoutPermissionOrLightroom) {
    lightroom().install();
    lightroom().start();
    std::optional<Result> result;
    // Not followed by settle: the answer must already be there when run returns, here because the
    // permission is missing.
    LightroomPluginEnabler::run([&](Result r) { result = r; });
    EXPECT_EQ(result, Result::managerNotOpened()) << "before run returns";
    EXPECT_FALSE(lightroom().isPluginManagerOpen());

    lightroom().quit();
    sim().session().setTrusted(true);
    // Without the reset, the equal answer of the first run would satisfy the last check even if
    // the callback never came.
    result.reset();
    LightroomPluginEnabler::run([&](Result r) { result = r; });
    EXPECT_EQ(result, Result::managerNotOpened());
}

TEST_F(LightroomPluginEnablerTest, EnablesThenReloadsThePlugin) {
    lightroom().install();
    installCopy();
    sim().session().setTrusted(true);
    // Finder is in front before Lightroom starts, so the check below on the frontmost application
    // shows that the enabler brought Lightroom forward.
    sim().session().launchApplication(std::string("com.apple.finder"), "Finder");
    lightroom().start(false);
    plugin();  // loaded by Lightroom only
    EXPECT_EQ(ConnectionDiagnostics::capture().issue(), ConnectionSnapshot::Issue::waitingForPlugin);

    EXPECT_EQ(enable(), Result::enabled());
    EXPECT_EQ(platform().workspace.frontmostApplication()->bundleIdentifier(), SimulatedLightroom::kBundleIdentifier);
    EXPECT_FALSE(lightroom().isPluginManagerOpen());
    EXPECT_TRUE(lightroom().pluginEnabled());
    EXPECT_TRUE(plugin().isLoaded());
    const std::string firstRun = plugin().generation();
    EXPECT_EQ(ConnectionDiagnostics::capture().issue(), ConnectionSnapshot::Issue::ready);

    EXPECT_EQ(enable(), Result::reloaded());
    EXPECT_NE(plugin().generation(), firstRun) << "a reload is a new run";
    // One load comes from enabling and one from reloading.
    EXPECT_EQ(lightroom().pluginLoads(), 2);
    EXPECT_FALSE(lightroom().isPluginManagerOpen());
}

TEST_F(LightroomPluginEnablerTest, WorksInAGermanInterface) {
    lightroom().install();
    lightroom().setAppleLanguages(std::vector<std::string>{"de"});
    installCopy();
    sim().session().setTrusted(true);
    lightroom().start();
    plugin();
    // Guards the premise of the test: in an English interface it would pass without showing that
    // the driver does without English titles.
    ASSERT_EQ(lightroom().interfaceLanguage(), "de");
    EXPECT_EQ(enable(), Result::enabled());
    EXPECT_TRUE(plugin().isLoaded());
}

TEST_F(LightroomPluginEnablerTest, APluginInstalledAfterLightroomStartedIsListedButDoesNotAnswer) {
    lightroom().install();
    sim().session().setTrusted(true);
    lightroom().start();
    plugin();
    EXPECT_EQ(enable(), Result::notListed());
    EXPECT_TRUE(lightroom().isPluginManagerOpen()) << "left open for the user";
    auto window = sim().accessibility().elementFor(lightroom().pluginManagerWindowNode());
    // Closes the window through its default button, as a user would, so that the next run has to
    // open the Plug-in Manager anew.
    auto done = copyAttribute(*window, "AXDefaultButton").value.element();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->performAction(AXAction::press), kAXErrorSuccess);
    EXPECT_FALSE(lightroom().isPluginManagerOpen());

    installCopy();
    // The answer says that Enable was pressed, not that the plug-in runs; the two checks after it
    // keep these apart.
    EXPECT_EQ(enable(), Result::enabled());
    EXPECT_FALSE(plugin().isLoaded());
    EXPECT_EQ(ConnectionDiagnostics::capture().issue(), ConnectionSnapshot::Issue::waitingForPlugin);

    // After a restart Lightroom loads the enabled plug-in by itself.
    lightroom().quit();
    lightroom().start();
    sim().settle();
    EXPECT_TRUE(plugin().isLoaded());
    EXPECT_EQ(ConnectionDiagnostics::capture().issue(), ConnectionSnapshot::Issue::ready);
}

}  // namespace
}  // namespace kestrune
