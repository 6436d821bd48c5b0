// The simulated Lightroom's dialogs as real dialogs above its window: built from the dialog's
// Accessibility elements, acting on them as an Accessibility client does, following them at the
// window's refresh and gone when Lightroom closes them. With KESTRUNE_RENDER_DIR set, the dialogs
// are written there as PNG files for a person to look at.
#include "LiveSession/SimulatedLightroomDialog.hpp"
#include "LiveSession/SimulatedLightroomWindow.hpp"
#include "Simulator/SimulatedLightroomSyncDialog.hpp"
#include "Support/PlatformTest.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace kestrune {
namespace {

class SimulatedLightroomDialogTest : public testing::PlatformTest {
protected:
    SimulatedLightroomDialogTest() {
        lightroom().install();
        // The application's plug-in lies in the Modules folder when Lightroom starts: the Plug-in
        // Manager lists it and loads it when it is enabled.
        const auto plugin = lightroom().modulesFolder() / "Kestrune.lrplugin";
        std::filesystem::create_directories(plugin);
        std::ofstream(plugin / "Info.lua") << "return {}\n";
        lightroom().start();
        lightroom().setModule("develop");
        window = std::make_unique<SimulatedLightroomWindow>(sim().mac(), sim().runLoop());
        window->show();
    }
    SimulatedLightroom& lightroom() { return sim().lightroom(); }
    std::vector<SimulatedLightroomDialog*> shown() { return window->dialogs().shown(); }

    // Chooses an item of the window's menu bar by Lightroom's English menu path.
    void choose(const std::string& englishPath) {
        const auto path = lightroom().menus().path(englishPath).value();
        for (QAction* top : window->menuBar()->actions()) {
            if (top->text().toStdString() != path.at(0) || !top->menu()) continue;
            for (QAction* item : top->menu()->actions()) {
                if (item->text().section('\t', 0, 0).toStdString() != path.at(1)) continue;
                ASSERT_TRUE(item->isEnabled()) << englishPath;
                item->trigger();
                return;
            }
        }
        FAIL() << "no menu item " << englishPath;
    }
    // The one dialog shown, after the window's next refresh.
    SimulatedLightroomDialog* onlyDialog() {
        sim().advance(SimulatedLightroomWindow::kRefreshInterval);
        const auto dialogs = shown();
        if (dialogs.size() != 1) {
            ADD_FAILURE() << dialogs.size() << " dialogs shown";
            return nullptr;
        }
        return dialogs.front();
    }
    template <typename Widget>
    static Widget* titled(QWidget* dialog, const std::string& title) {
        for (auto* widget : dialog->findChildren<Widget*>()) {
            if (widget->text().toStdString() == title) return widget;
        }
        return nullptr;
    }
    static std::string titleOf(const SimulatedAXNode::Ptr& node) {
        const auto title = node->storedValue(AXAttribute::title);
        return title && title->string() ? *title->string() : std::string();
    }
    void render(QWidget* widget, const std::string& name) {
        if (const char* folder = std::getenv("KESTRUNE_RENDER_DIR"); folder && *folder) {
            QApplication::processEvents();
            widget->grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
        }
    }

    std::unique_ptr<SimulatedLightroomWindow> window;
};

std::vector<SimulatedAXNode::Ptr> rowsOf(const SimulatedAXNode::Ptr& node) {
    std::vector<SimulatedAXNode::Ptr> rows;
    std::function<void(const SimulatedAXNode::Ptr&)> visit = [&](const SimulatedAXNode::Ptr& at) {
        for (const auto& child : at->children()) {
            if (child->role() == "AXRow") rows.push_back(child);
            visit(child);
        }
    };
    visit(node);
    return rows;
}

TEST_F(SimulatedLightroomDialogTest, ThePluginManagerIsARealDialogThatActsOnLightroomAndGoesWithIt) {
    const QImage before = window->drawCanvas();
    choose("File/Plug-in Manager...");
    ASSERT_TRUE(lightroom().isPluginManagerOpen());
    auto* dialog = onlyDialog();
    ASSERT_TRUE(dialog);
    const auto manager = lightroom().pluginManagerWindowNode();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle().toStdString(), titleOf(manager));
    EXPECT_EQ(dialog->parentWidget(), window.get());
    // It is Lightroom's window: activating it brings Lightroom to the front of the session.
    sim().session().activateApplication(sim().session().launchApplication(std::nullopt, "Helper"));
    ASSERT_NE(sim().session().frontmostApplication()->processIdentifier(), lightroom().pid());
    QApplication::setActiveWindow(dialog);
    EXPECT_EQ(sim().session().frontmostApplication()->processIdentifier(), lightroom().pid());
    // The drawing does not show it in place any more.
    EXPECT_EQ(window->drawCanvas(), before);

    // The list holds Lightroom's rows, name and status in columns, the first one selected.
    auto* list = dialog->findChild<QTreeWidget*>();
    ASSERT_TRUE(list);
    const auto rows = rowsOf(manager);
    ASSERT_EQ(list->topLevelItemCount(), int(rows.size()));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), "Adobe Stock");
    EXPECT_EQ(list->topLevelItem(2)->text(0).toStdString(), "Kestrune");
    EXPECT_EQ(list->topLevelItem(2)->text(1).toStdString(), "Disabled");
    EXPECT_TRUE(list->topLevelItem(0)->isSelected());
    auto* enable = titled<QPushButton>(dialog, "Enable");
    auto* disable = titled<QPushButton>(dialog, "Disable");
    auto* reload = titled<QPushButton>(dialog, "Reload Plug-in");
    auto* done = titled<QPushButton>(dialog, "Done");
    ASSERT_TRUE(enable && disable && reload && done);
    EXPECT_TRUE(done->isDefault());
    EXPECT_FALSE(enable->isDefault());
    EXPECT_FALSE(enable->isEnabled()) << "Adobe Stock is enabled";
    EXPECT_TRUE(disable->isEnabled());

    // Choosing the application's row selects it in Lightroom; the buttons follow at once.
    list->setCurrentItem(list->topLevelItem(2));
    EXPECT_TRUE(rows[2]->storedValue(AXAttribute::selected)->boolean().value_or(false));
    EXPECT_FALSE(rows[0]->storedValue(AXAttribute::selected)->boolean().value_or(true));
    EXPECT_TRUE(enable->isEnabled());
    EXPECT_FALSE(disable->isEnabled());
    render(dialog, "lightroom-plugin-manager");

    // Each press acts on the simulated Lightroom as its element's press does.
    struct Press {
        QPushButton* button;
        bool enabled;
        int loads;
        const char* status;
    };
    const Press presses[] = {
        {enable, true, 1, "Installed and running"},
        {reload, true, 2, "Installed and running"},
        {disable, false, 2, "Disabled"},
    };
    for (const auto& press : presses) {
        const std::string name = press.button->text().toStdString();
        ASSERT_TRUE(press.button->isEnabled()) << name;
        press.button->click();
        EXPECT_EQ(lightroom().pluginEnabled(), press.enabled) << name;
        EXPECT_EQ(lightroom().pluginLoads(), press.loads) << name;
        EXPECT_EQ(list->topLevelItem(2)->text(1).toStdString(), press.status) << name;
        EXPECT_EQ(enable->isEnabled(), !press.enabled) << name;
        EXPECT_EQ(reload->isEnabled(), press.enabled) << name;
    }

    // What Lightroom changes by itself shows at the next refresh: a state, and an element added.
    lightroom().setPluginEnabled(true);
    EXPECT_FALSE(disable->isEnabled());
    sim().advance(SimulatedLightroomWindow::kRefreshInterval);
    EXPECT_TRUE(disable->isEnabled());
    auto added = manager->addChild(AXRole::staticText);
    added->set(AXAttribute::value, "Plug-in Author Tools");
    sim().advance(SimulatedLightroomWindow::kRefreshInterval);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_TRUE(titled<QLabel>(shown().front(), "Plug-in Author Tools"));
    added->destroy();
    sim().advance(SimulatedLightroomWindow::kRefreshInterval);
    EXPECT_FALSE(titled<QLabel>(shown().front(), "Plug-in Author Tools"));

    // Done closes Lightroom's dialog and this one.
    done = titled<QPushButton>(shown().front(), "Done");
    ASSERT_TRUE(done);
    done->click();
    EXPECT_FALSE(lightroom().isPluginManagerOpen());
    EXPECT_FALSE(shown().front()->isVisible());
    sim().advance(SimulatedLightroomWindow::kRefreshInterval);
    EXPECT_TRUE(shown().empty());
}

// The window's refresh runs four times a second beside the application; while none of
// Lightroom's elements changes it does not search Lightroom's windows for dialogs again, and
// the first change (of a dialog's element, or a dialog closed) shows at the next refresh.
TEST_F(SimulatedLightroomDialogTest, DialogsAreSearchedForOnlyAfterLightroomsElementsChanged) {
    choose("File/Plug-in Manager...");
    auto* dialog = onlyDialog();
    ASSERT_TRUE(dialog);
    const auto& dialogs = window->dialogs();
    const auto searched = dialogs.searches();
    sim().advance(20 * SimulatedLightroomWindow::kRefreshInterval);
    EXPECT_EQ(dialogs.searches(), searched) << "nothing changed";

    auto added = lightroom().pluginManagerWindowNode()->addChild(AXRole::staticText);
    added->set(AXAttribute::value, "Plug-in Author Tools");
    sim().advance(SimulatedLightroomWindow::kRefreshInterval);
    EXPECT_EQ(dialogs.searches(), searched + 1);
    EXPECT_TRUE(titled<QLabel>(dialog, "Plug-in Author Tools"));
    sim().advance(10 * SimulatedLightroomWindow::kRefreshInterval);
    EXPECT_EQ(dialogs.searches(), searched + 1);

    auto* done = titled<QPushButton>(dialog, "Done");
    ASSERT_TRUE(done);
    done->click();
    EXPECT_FALSE(lightroom().isPluginManagerOpen());
    sim().advance(SimulatedLightroomWindow::kRefreshInterval);
    EXPECT_TRUE(shown().empty());
}

// The Plug-in Manager's detail area describes the selected plug-in (its state and where it lies),
// and Add and Remove, which this Lightroom does not simulate, are disabled with their reason as
// their tooltip. The enabler still finds its four titled detail buttons.
TEST_F(SimulatedLightroomDialogTest, ThePluginManagersDetailAreaDescribesThePlugInAndAddAndRemoveSayWhyTheyAreOff) {
    choose("File/Plug-in Manager...");
    auto* dialog = onlyDialog();
    ASSERT_TRUE(dialog);
    auto* list = dialog->findChild<QTreeWidget*>();
    ASSERT_TRUE(list);
    auto labelled = [&](const std::string& start) {
        for (auto* label : dialog->findChildren<QLabel*>()) {
            if (label->isVisibleTo(dialog) && label->text().startsWith(QString::fromStdString(start))) return label->text().toStdString();
        }
        return std::string();
    };
    EXPECT_EQ(labelled("This plug-in"), "This plug-in is enabled and running.") << "Adobe Stock";
    EXPECT_EQ(labelled("Path:"), "Path: Comes with Lightroom");

    list->setCurrentItem(list->topLevelItem(2));
    sim().advance(SimulatedLightroomWindow::kRefreshInterval);
    EXPECT_EQ(labelled("This plug-in"), "This plug-in is disabled.");
    const auto folder = sim().platform().home.pluginExchange() / "Modules" / "Kestrune.lrplugin";
    EXPECT_EQ(labelled("Path:"), "Path: " + folder.string());
    titled<QPushButton>(dialog, "Enable")->click();
    sim().advance(SimulatedLightroomWindow::kRefreshInterval);
    EXPECT_EQ(labelled("This plug-in"), "This plug-in is enabled and running.");

    for (const char* title : {"Add", "Remove"}) {
        auto* button = titled<QPushButton>(dialog, title);
        ASSERT_TRUE(button) << title;
        EXPECT_FALSE(button->isEnabled()) << title;
        EXPECT_TRUE(button->toolTip().startsWith("Not simulated")) << title << ": " << button->toolTip().toStdString();
    }
    titled<QPushButton>(dialog, "Done")->click();
}

TEST_F(SimulatedLightroomDialogTest, ClosingADialogByItsTitleBarTakesLightroomsCancelPathOrKeepsIt) {
    // The Plug-in Manager closes with Done.
    lightroom().openPluginManager();
    auto* dialog = onlyDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->close());
    EXPECT_FALSE(lightroom().isPluginManagerOpen());
    EXPECT_FALSE(dialog->isVisible());
    sim().advance(SimulatedLightroomWindow::kRefreshInterval);
    EXPECT_TRUE(shown().empty());

    // A Lightroom that does not answer keeps its dialog open: so does the window.
    lightroom().openPluginManager();
    dialog = onlyDialog();
    ASSERT_TRUE(dialog);
    lightroom().setResponding(false);
    EXPECT_FALSE(dialog->close());
    EXPECT_TRUE(lightroom().isPluginManagerOpen());
    EXPECT_TRUE(dialog->isVisible());
    lightroom().setResponding(true);

    // Lightroom quitting takes its dialogs with it.
    lightroom().quit();
    sim().advance(SimulatedLightroomWindow::kRefreshInterval);
    EXPECT_TRUE(shown().empty());
}

struct SyncCase {
    bool asSheet;
    const char* language;
};

void PrintTo(const SyncCase& form, std::ostream* os) { *os << (form.asSheet ? "sheet" : "window") << ", " << form.language; }

class SimulatedLightroomSyncDialogTest : public SimulatedLightroomDialogTest,
                                         public ::testing::WithParamInterface<SyncCase> {
protected:
    SimulatedLightroomSyncDialogTest() {
        if (std::string(GetParam().language) != "en") {
            lightroom().setAppleLanguages(std::vector<std::string>{GetParam().language});
            lightroom().restart();
            lightroom().setModule("develop");
        }
        lightroom().setSelectedPhotos(3);
        sync().setMasks({"Mask 1", "Mask 2"});
        sync().switches().asSheet = GetParam().asSheet;
        sync().switches().disabled = {"Calibration"};
        window->refresh();
    }
    SimulatedLightroomSyncDialog& sync() { return lightroom().syncDialog(); }
    SimulatedLightroomDialog* open() {
        const QImage before = window->drawCanvas();
        choose(SimulatedLightroom::kSyncSettingsMenuItem);
        EXPECT_TRUE(sync().isOpen());
        auto* dialog = onlyDialog();
        if (dialog) {
            EXPECT_EQ(window->drawCanvas(), before) << "the dialog is not drawn in place";
        }
        return dialog;
    }
    // The check box shown for a control of Lightroom's dialog.
    static QCheckBox* box(QWidget* dialog, const SimulatedAXNode::Ptr& control) {
        return control ? titled<QCheckBox>(dialog, titleOf(control)) : nullptr;
    }
};

TEST_P(SimulatedLightroomSyncDialogTest, ShowsTheCheckboxesFollowsTheTreeAndSynchronizes) {
    auto* dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle().toStdString(), titleOf(sync().dialogNode()));
    if (std::string(GetParam().language) != "en") {
        EXPECT_NE(dialog->windowTitle().toStdString(), "Synchronize Settings");
    }

    // One check box per checkbox of the tree, the masks' in a scroll area, the options' not.
    const auto boxes = dialog->findChildren<QCheckBox*>();
    EXPECT_EQ(boxes.size(), 19 + 2);
    auto inScrollArea = [](QWidget* widget) {
        for (QWidget* at = widget; at; at = at->parentWidget()) {
            if (dynamic_cast<QScrollArea*>(at)) return true;
        }
        return false;
    };
    for (const char* mask : {"Mask 1", "Mask 2"}) {
        auto* shownMask = box(dialog, sync().control(mask));
        ASSERT_TRUE(shownMask) << mask;
        EXPECT_TRUE(inScrollArea(shownMask)) << mask;
        EXPECT_FALSE(shownMask->isChecked()) << mask;
    }
    auto* exposure = box(dialog, sync().control("Exposure"));
    ASSERT_TRUE(exposure);
    EXPECT_FALSE(inScrollArea(exposure));
    auto* calibration = box(dialog, sync().control("Calibration"));
    ASSERT_TRUE(calibration);
    EXPECT_TRUE(calibration->isChecked());
    EXPECT_FALSE(calibration->isEnabled());
    auto* synchronize = titled<QPushButton>(dialog, titleOf(sync().control("Synchronize")));
    ASSERT_TRUE(synchronize);
    EXPECT_TRUE(synchronize->isDefault());
    render(dialog, std::string("lightroom-sync-settings-") + (GetParam().asSheet ? "sheet" : "window"));

    // A click presses the element: a group sets its parts, a part sets its group, at once.
    struct Click {
        const char* clicked;
        std::vector<std::pair<const char*, int>> after;
    };
    const Click clicks[] = {
        {"Transform", {{"Transform", 1}, {"Upright Mode", 1}, {"Upright Transforms", 1}, {"Manual Transform", 1}}},
        {"Upright Mode", {{"Upright Mode", 0}, {"Transform", 1}}},
        {"Straighten Angle", {{"Straighten Angle", 1}, {"Crop", 1}, {"Aspect Ratio", 0}}},
        {"Mask 2", {{"Mask 2", 1}, {"Masking", 1}, {"Mask 1", 0}}},
        {"Calibration", {{"Calibration", 1}}},
    };
    for (const auto& click : clicks) {
        auto* clicked = box(dialog, sync().control(click.clicked));
        ASSERT_TRUE(clicked) << click.clicked;
        clicked->click();
        for (const auto& [name, value] : click.after) {
            EXPECT_EQ(sync().value(name), value) << click.clicked << ": " << name;
            auto* follows = box(dialog, sync().control(name));
            ASSERT_TRUE(follows) << name;
            EXPECT_EQ(follows->isChecked(), value == 1) << click.clicked << ": " << name;
        }
    }

    // A press through Accessibility, as the application's own automation makes it, shows at the
    // window's next refresh.
    ASSERT_EQ(sim().accessibility().elementFor(sync().control("Exposure"))->performAction(AXAction::press), kAXErrorSuccess);
    EXPECT_EQ(sync().value("Exposure"), 1);
    EXPECT_FALSE(exposure->isChecked());
    sim().advance(SimulatedLightroomWindow::kRefreshInterval);
    EXPECT_TRUE(exposure->isChecked());

    // Synchronize applies what is checked and closes both dialogs; the Paste Settings question
    // that follows the masks is a dialog of its own, answered here.
    synchronize->click();
    EXPECT_FALSE(sync().isOpen());
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(sync().applied().size(), 1u);
    const SimulatedLightroomSyncDialog::Applied applied{
        {"Exposure", "Calibration", "Transform", "Upright Transforms", "Manual Transform", "Crop", "Straighten Angle",
         "Masking"},
        {"Mask 2"}};
    EXPECT_EQ(sync().applied().front(), applied);
    ASSERT_TRUE(sync().isAsking());
    auto* question = onlyDialog();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->windowTitle().toStdString(), titleOf(sync().questionNode()));
    auto* ok = titled<QPushButton>(question, "OK");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->isDefault());
    render(question, "lightroom-paste-settings-question");
    ok->click();
    EXPECT_EQ(sync().maskAnswers(), std::vector<std::string>{"ok"});
    sim().advance(SimulatedLightroomWindow::kRefreshInterval);
    EXPECT_TRUE(shown().empty());
}

TEST_P(SimulatedLightroomSyncDialogTest, ClosingByTheTitleBarCancels) {
    auto* dialog = open();
    ASSERT_TRUE(dialog);
    box(dialog, sync().control("Exposure"))->click();
    EXPECT_TRUE(dialog->close());
    EXPECT_FALSE(sync().isOpen());
    EXPECT_EQ(sync().cancels(), 1);
    EXPECT_TRUE(sync().applied().empty());
    sim().advance(SimulatedLightroomWindow::kRefreshInterval);
    EXPECT_TRUE(shown().empty());

    // A Cancel that fails leaves Lightroom's dialog open, and this one with it.
    sync().switches().pressFails = {"Cancel"};
    dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->close());
    EXPECT_TRUE(sync().isOpen());
    EXPECT_TRUE(dialog->isVisible());
}

TEST_P(SimulatedLightroomSyncDialogTest, EachClosingButtonEndsTheDialogWhileTheWindowSystemMovesTheActivation) {
    // The button hides the dialog Lightroom closed; the window system then activates the window
    // beneath, whose activation refreshes the dialogs while Qt still deactivates the one that
    // went. The dialog must outlive that event.
    struct Case {
        const char* menuItem;
        const char* button;  // none: the default button (the Plug-in Manager's Done)
    };
    const Case cases[] = {
        {"File/Plug-in Manager...", nullptr},
        {SimulatedLightroom::kSyncSettingsMenuItem, "Cancel"},
        {SimulatedLightroom::kSyncSettingsMenuItem, "Synchronize"},
    };
    for (const auto& c : cases) {
        choose(c.menuItem);
        auto* dialog = onlyDialog();
        ASSERT_TRUE(dialog) << c.menuItem;
        QPushButton* button = nullptr;
        for (auto* candidate : dialog->findChildren<QPushButton*>()) {
            if (c.button ? candidate->text().toStdString() == titleOf(sync().control(c.button)) : candidate->isDefault()) {
                button = candidate;
            }
        }
        ASSERT_TRUE(button) << c.menuItem << " " << (c.button ? c.button : "default button");
        QApplication::setActiveWindow(dialog);
        ASSERT_EQ(QApplication::activeWindow(), dialog) << c.button;
        QPointer<SimulatedLightroomDialog> ended = dialog;
        const std::string name = button->text().toStdString();
        button->click();
        EXPECT_FALSE(dialog->isVisible()) << name;
        QApplication::setActiveWindow(window.get());
        EXPECT_EQ(QApplication::activeWindow(), window.get()) << name;
        // Still there while Qt finishes the activation, gone once the event loop turns.
        EXPECT_TRUE(ended) << name;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(ended) << name;
        // The Paste Settings question that follows a synchronisation of masks is answered too.
        if (sync().isAsking()) {
            auto* question = onlyDialog();
            ASSERT_TRUE(question);
            for (auto* candidate : question->findChildren<QPushButton*>()) {
                if (candidate->isDefault()) candidate->click();
            }
        }
        sim().advance(SimulatedLightroomWindow::kRefreshInterval);
        EXPECT_TRUE(shown().empty()) << name;
    }
    EXPECT_FALSE(lightroom().isPluginManagerOpen());
    EXPECT_EQ(sync().cancels(), 1);
    EXPECT_EQ(sync().applied().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Forms, SimulatedLightroomSyncDialogTest,
                         ::testing::Values(SyncCase{false, "en"}, SyncCase{true, "de"}),
                         [](const auto& info) { return std::string(info.param.asSheet ? "SheetInGerman" : "WindowInEnglish"); });

}  // namespace
}  // namespace kestrune
