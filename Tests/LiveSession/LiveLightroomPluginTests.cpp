// The plug-in as the live session runs it beside the simulated Lightroom: loaded and let go as
// Lightroom does, its records reporting Lightroom's own selection, its correction modules answering
// the engine's files as they land, and the switches of the window's side strip.
#include "LiveSession/LiveLightroomPlugin.hpp"
#include "LiveSession/SimulatedLightroomWindow.hpp"
#include "Platform/Files.hpp"
#include "Support/PlatformTest.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QTest>

#include <functional>

namespace kestrune {
namespace {

using Record = SimulatedLightroomPlugin::Record;
using Mode = SimulatedCorrectionModule::Mode;

class LiveLightroomPluginTest : public testing::PlatformTest {
protected:
    LiveLightroomPluginTest() {
        lightroom().install();
        lightroom().setModule("develop");
        live = std::make_unique<LiveLightroomPlugin>(lightroom(), sim().home(), sim().runLoop(), sim().clock());
    }
    ~LiveLightroomPluginTest() override { live.reset(); }

    SimulatedLightroom& lightroom() { return sim().lightroom(); }
    void installPluginFolder() {
        Files::createDirectory(lightroom().modulesFolder() / "Kestrune.lrplugin");
        Files::writeAtomically(lightroom().modulesFolder() / "Kestrune.lrplugin" / "Info.lua", "return {}\n");
    }
    // Lightroom started with the plug-in installed and enabled, as a user has it after setup.
    void startWithPlugin() {
        installPluginFolder();
        lightroom().setPluginEnabled(true);
        lightroom().start(true);
        sim().advance(0.05);
    }
    std::string exchangeText(const std::string& name) {
        return Files::readRegularFile(sim().home().pluginExchange() / name, 1 << 16).value_or("<none>");
    }
    std::string record(Record which) { return exchangeText(SimulatedLightroomPlugin::fileName(which)); }
    std::string moduleFile(Mode mode, const std::string& name) {
        return exchangeText(std::string(SimulatedCorrectionModule::folderName(mode)) + "/" + name);
    }
    // What the plug-in and its modules have written, to tell whether anything was written since.
    std::string written() {
        return record(Record::state) + record(Record::generation) + moduleFile(Mode::exposure, "status-a") +
               moduleFile(Mode::exposure, "status-b") + moduleFile(Mode::crop, "generation");
    }
    // Selects the application's plug-in (the last row) in the Plug-in Manager and presses a button.
    void pressPluginManagerButton(const std::string& title) {
        std::vector<SimulatedAXNode::Ptr> rows;
        SimulatedAXNode::Ptr button;
        std::function<void(const SimulatedAXNode::Ptr&)> walk = [&](const SimulatedAXNode::Ptr& node) {
            auto shown = node->storedValue(AXAttribute::title);
            if (node->role() == AXRole::button && shown && shown->string() && *shown->string() == title) button = node;
            if (node->role() == "AXRow") rows.push_back(node);
            for (const auto& child : node->children()) walk(child);
        };
        auto window = lightroom().pluginManagerWindowNode();
        ASSERT_TRUE(window);
        walk(window);
        ASSERT_FALSE(rows.empty());
        ASSERT_TRUE(button) << title;
        auto& accessibility = sim().mac().accessibility();
        ASSERT_EQ(accessibility.elementFor(rows.back())->setAttributeValue(AXAttribute::selected, AXValue(true)), kAXErrorSuccess);
        ASSERT_EQ(accessibility.elementFor(button)->performAction(AXAction::press), kAXErrorSuccess);
    }

    std::unique_ptr<LiveLightroomPlugin> live;
};

TEST_F(LiveLightroomPluginTest, RunsOnlyWhileLightroomHasThePluginLoaded) {
    // Without the plug-in in Lightroom's Modules folder nothing is loaded and nothing written.
    lightroom().setPluginEnabled(true);
    lightroom().start(true);
    sim().advance(1.0);
    EXPECT_FALSE(live->isRunning());
    EXPECT_EQ(record(Record::generation), "<none>");
    EXPECT_EQ(moduleFile(Mode::exposure, "generation"), "<none>");
    lightroom().quit();

    startWithPlugin();
    ASSERT_TRUE(live->isRunning()) << "Lightroom loads the installed, enabled plug-in when it starts";
    const std::string firstRun = record(Record::generation);
    EXPECT_EQ(firstRun, live->plugin().generation());
    for (auto mode : {Mode::exposure, Mode::whiteBalance, Mode::crop}) {
        EXPECT_EQ(moduleFile(mode, "generation"), live->modules().module(mode)->generation()) << int(mode);
    }
    const std::string before = written();
    sim().advance(1.0);
    EXPECT_NE(written(), before) << "records and module status are written on their cadence";

    // Disabled in the Plug-in Manager, the plug-in stops writing; enabled again, it is a new run.
    lightroom().openPluginManager();
    pressPluginManagerButton("Disable");
    EXPECT_FALSE(live->isRunning());
    sim().advance(0.3);
    const std::string stopped = written();
    sim().advance(1.5);
    EXPECT_EQ(written(), stopped) << "a disabled plug-in writes nothing";
    pressPluginManagerButton("Enable");
    sim().advance(0.05);
    EXPECT_TRUE(live->isRunning());
    EXPECT_NE(record(Record::generation), firstRun);

    // Lightroom started again without the plug-in lets go of the last run's.
    lightroom().quit();
    std::filesystem::remove_all(lightroom().modulesFolder() / "Kestrune.lrplugin");
    lightroom().start(true);
    sim().advance(0.05);
    EXPECT_FALSE(live->isRunning());
    const std::string gone = written();
    sim().advance(1.5);
    EXPECT_EQ(written(), gone);
}

TEST_F(LiveLightroomPluginTest, ThePluginManagersChoiceIsKeptForTheNextRunOfTheSimulation) {
    startWithPlugin();
    const auto state = lightroom().pluginStateFile();
    lightroom().openPluginManager();
    pressPluginManagerButton("Disable");
    EXPECT_EQ(Files::readRegularFile(state, 64), "disabled");
    pressPluginManagerButton("Enable");
    EXPECT_EQ(Files::readRegularFile(state, 64), "enabled");
    lightroom().quit();
    // What an earlier run of the simulation left decides at the next start.
    Files::writeAtomically(state, "disabled");
    lightroom().start(true);
    sim().advance(0.05);
    EXPECT_FALSE(lightroom().pluginEnabled());
    EXPECT_FALSE(live->isRunning());
    lightroom().quit();
    Files::writeAtomically(state, "enabled");
    lightroom().start(true);
    sim().advance(0.05);
    EXPECT_TRUE(live->isRunning());
}

TEST_F(LiveLightroomPluginTest, RecordsReportLightroomsOwnSelection) {
    startWithPlugin();
    auto& filmstrip = lightroom().filmstrip();
    ASSERT_GE(lightroom().develop().photos().size(), 3u);
    struct Case {
        const char* what;
        std::function<void()> select;
        int count;
    } cases[] = {
        {"three photos", [&] { lightroom().setSelectedPhotos(3); }, 3},
        {"one photo clicked in the filmstrip",
         [&] {
             const Rect cell = filmstrip.cellFrame(1);
             const Point middle{cell.midX(), cell.midY()};
             sim().eventStream().inject(SessionEvent::mouse(SessionEventType::leftMouseDown, middle));
             sim().eventStream().inject(SessionEvent::mouse(SessionEventType::leftMouseUp, middle));
         },
         1},
    };
    for (const auto& c : cases) {
        c.select();
        sim().advance(LiveLightroomPlugin::kRecordCadence + 0.05);
        EXPECT_EQ(exchangeText("Kestrune.selection"), std::to_string(c.count)) << c.what;
        EXPECT_EQ(live->plugin().selectedCount(), c.count) << c.what;
    }
}

TEST_F(LiveLightroomPluginTest, ModulesAnswerAnEngineFileTheMomentItLands) {
    startWithPlugin();
    auto* exposure = live->modules().module(Mode::exposure);
    ASSERT_TRUE(exposure);
    const auto folder = exposure->folder();
    const auto statusFiles = [&] {
        std::string files;
        for (const char* name : {"status-a", "status-b"}) {
            const auto status = Files::status(folder / name);
            files += std::to_string(status ? status->inode : 0) + " ";
        }
        return files;
    };
    const std::string written = statusFiles();
    // No virtual time passes: only the file notification can make the module read the file.
    Files::writeAtomically(folder / "client", "v1\nKestrune\nenabled");
    for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
    EXPECT_EQ(exposure->client(), "") << "a lease alone waits for the module's next round";
    EXPECT_EQ(statusFiles(), written);
    Files::writeAtomically(folder / "request", "v1\nanother run");
    for (int turn = 0; turn < 3 && statusFiles() == written; ++turn) QApplication::processEvents();
    EXPECT_NE(statusFiles(), written) << "a request is answered with a status at once";
    EXPECT_EQ(exposure->client(), "enabled") << "the round that answers it reads the lease too";
    // Files the engine does not write wake no module.
    Files::writeAtomically(folder / "notes", "anything");
    QApplication::processEvents();
    EXPECT_EQ(live->modules().answerChanges(), 0);

    // A stopped plug-in's modules take nothing in, whatever lands.
    live->setRunning(false);
    Files::writeAtomically(folder / "client", "v1\nKestrune\ndisabled");
    for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
    sim().advance(1.0);
    EXPECT_EQ(exposure->client(), "enabled");
}

TEST_F(LiveLightroomPluginTest, SideStripSwitchesDriveThePlugin) {
    startWithPlugin();
    SimulatedLightroomWindow window(sim().mac(), sim().runLoop());
    window.showPlugin(*live);
    window.show();
    QApplication::processEvents();
    auto control = [&](const QString& text) -> QAbstractButton* {
        for (auto* button : window.findChildren<QAbstractButton*>()) {
            if (button->text() == text) return button;
        }
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    };
    auto* running = dynamic_cast<QCheckBox*>(control("Plug-in running"));
    auto* silent = dynamic_cast<QCheckBox*>(control("Plug-in silent (writes nothing)"));
    auto* restart = control("Restart Plug-in");
    ASSERT_TRUE(running && silent && restart);
    // A check box takes a click on its box.
    auto toggle = [](QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); };
    EXPECT_TRUE(running->isChecked());
    EXPECT_FALSE(silent->isChecked());

    // Silent: still loaded, nothing written; then writing again.
    toggle(silent);
    EXPECT_TRUE(live->isSilent());
    EXPECT_TRUE(live->isRunning());
    sim().advance(0.3);
    const std::string quiet = written();
    const std::string selection = exchangeText("Kestrune.selection");
    lightroom().setSelectedPhotos(2);
    // A key request for the next photo stays unanswered while silent, and is carried out after.
    const std::string request = "v2\n" + live->plugin().generation() + "\n" + std::to_string(sim().clock().now()) +
                                "\nnext\n" + lightroom().develop().current().owner + "\n";
    ASSERT_TRUE(Files::writeAtomically(sim().home().pluginExchange() / SimulatedLightroomPlugin::kKeyRequestFile, request));
    sim().advance(1.5);
    EXPECT_EQ(written(), quiet);
    EXPECT_EQ(exchangeText("Kestrune.selection"), selection);
    EXPECT_EQ(exchangeText(SimulatedLightroomPlugin::kKeyRequestFile), request);
    EXPECT_EQ(lightroom().develop().index(), 0u);
    toggle(silent);
    sim().advance(0.6);
    EXPECT_NE(written(), quiet);
    EXPECT_EQ(lightroom().develop().index(), 1u);
    EXPECT_EQ(exchangeText("Kestrune.selection"), "1") << "the next photo alone is selected";

    // Restart: a new run of the plug-in and of every module.
    const std::string run = record(Record::generation);
    const std::string module = moduleFile(Mode::whiteBalance, "generation");
    QTest::mouseClick(restart, Qt::LeftButton);
    sim().advance(0.25);
    EXPECT_NE(record(Record::generation), run);
    EXPECT_NE(moduleFile(Mode::whiteBalance, "generation"), module);
    EXPECT_EQ(record(Record::generation), live->plugin().generation());

    // Running off and on again.
    toggle(running);

    EXPECT_FALSE(live->isRunning());
    toggle(running);
    EXPECT_TRUE(live->isRunning());

    // The switches follow Lightroom: quit, the plug-in is not running and cannot be switched on.
    lightroom().quit();
    sim().advance(0.3);
    EXPECT_FALSE(running->isChecked());
    EXPECT_FALSE(running->isEnabled());
    EXPECT_FALSE(restart->isEnabled());
}

}  // namespace
}  // namespace kestrune
