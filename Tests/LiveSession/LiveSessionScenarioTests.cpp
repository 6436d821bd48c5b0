// The application started on the simulated session with every service live, and the simulated
// Lightroom's window in front of it: what the user does over the window reaches the application's
// taps first, and Lightroom (with its plug-in and correction module running) shows the outcome.
// The same run is then repeated with the window's events injected straight into the session's
// event stream: Lightroom ends in the same state and the window draws the same picture.
#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Connection/PluginInstallation.hpp"
#include "Kestrune/Connection/PluginInstaller.hpp"
#include "LiveSession/LiveLightroomPlugin.hpp"
#include "LiveSession/SimulatedLightroomWindow.hpp"
#include "Kestrune/App/AppDelegate.hpp"
#include "Kestrune/App/QuickPanelView.hpp"
#include "Kestrune/App/ShellServices.hpp"
#include "Kestrune/Widget/TrackedEditsButton.hpp"
#include "Simulator/SimulatedDevelopSettings.hpp"
#include "Simulator/SimulatedPlatform.hpp"
#include "Support/BuildPaths.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace kestrune {
namespace {

constexpr std::uint16_t kKeyK = 40;
constexpr std::uint16_t kKeyW = 13;
constexpr std::uint16_t kRightArrow = 124;

// K is remapped to the Right arrow; the exposure correction is on (hold W).
const char* const kAssignments = R"({"version": 2, "commands": {}, "disabled": [], "remaps": [
    {"id": "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F1", "enabled": true,
     "source": {"keyCode": 40, "modifiers": 0, "keyName": "K"},
     "target": {"keyCode": 124, "modifiers": 0, "keyName": "\u2192"}}]})";

// One fresh simulated session with Lightroom in Develop (three photos selected), the plug-in
// installed and run as `make run` runs it (its records and correction modules), the application
// launched with its live services, and the simulated Lightroom's window shown.
class LiveWorld {
public:
    explicit LiveWorld(const std::string& assignments = kAssignments) : sim_(options()) {
        sim_.launch().arguments = {"--background"};
        sim_.session().setTrusted(true, false);
        sim_.defaults().set("keyboard.assignments.v2", PlistValue(PlistValue::Data(assignments.begin(), assignments.end())));
        sim_.defaults().set("correctionExposureEnabled", PlistValue(true));
        sim_.defaults().set("setupCompleted", PlistValue(true));
        FrontmostTracker::shared();
        auto& lightroom = sim_.lightroom();
        lightroom.install("14.1", {"en"});
        EXPECT_TRUE(PluginInstallation::run(PluginInstaller::bundled(), std::string("14.1"), [] { return false; }).ok());
        lightroom.setPluginEnabled(true);
        plugin_ = std::make_unique<LiveLightroomPlugin>(lightroom, sim_.home(), sim_.runLoop(), sim_.clock());
        lightroom.setModule("develop");
        lightroom.start(true);
        // The Develop panels' captions as Lightroom's right panel shows them, as `make run` does.
        lightroom.developLabels().show();
        lightroom.setSelectedPhotos(3);
        sim_.advance(0.1);
        EXPECT_TRUE(plugin_->isRunning()) << "Lightroom loaded the installed plug-in";

        ShellServices services = ShellServices::live();
        services.relaunch = [] {};
        delegate_ = AppDelegate::make(services);
        delegate_->applicationWillFinishLaunching();
        delegate_->applicationDidFinishLaunching();
        window_ = std::make_unique<SimulatedLightroomWindow>(sim_.mac(), sim_.runLoop());
        window_->showPlugin(*plugin_);
        window_->show();
        QApplication::processEvents();
        sim_.advance(1.0);
        lightroom.bringForward();
        sim_.advance(0.5);
        sim_.eventStream().clearRecords();
        // A tap made now sits at the head of the chain: it sees what the window injects, before
        // the application's taps.
        head_ = sim_.eventStream().createSessionTap(~std::uint64_t(0), [this](std::uint32_t, SessionEvent& event) {
            // The application's own events (posted into the session) are left out: it posts them again.
            if (event.type() < SessionEventType::tapDisabledByTimeout && !event.isOwnEvent()) injected_.push_back(event);
            return TapVerdict::pass;
        });
        EXPECT_TRUE(head_);
    }
    ~LiveWorld() {
        window_.reset();
        if (delegate_) delegate_->applicationWillTerminate();
        sim_.settle();
    }

    SimulatedPlatform& sim() { return sim_; }
    SimulatedLightroom& lightroom() { return sim_.lightroom(); }
    SimulatedLightroomPlugin& plugin() { return plugin_->plugin(); }
    SimulatedLightroomWindow& window() { return *window_; }
    AppDelegate& app() { return *delegate_; }
    // What reached the head of the chain since the last call.
    std::vector<SessionEvent> takeInjected() { return std::exchange(injected_, {}); }
    std::vector<SessionEvent> received() {
        std::vector<SessionEvent> events;
        for (const auto& entry : sim_.eventStream().received(lightroom().pid())) events.push_back(entry.event);
        return events;
    }
    // Waits on the session's virtual time, letting the window follow.
    void advance(double seconds) {
        sim_.advance(seconds);
        QApplication::processEvents();
    }

    // The photo's area, and points of it, on the canvas.
    Rect photoArea() {
        for (const auto& child : lightroom().mainWindowNode()->children()) {
            for (const auto& grandchild : child->children()) {
                if (grandchild->role() == AXRole::image) return *grandchild->frame();
            }
        }
        ADD_FAILURE() << "no photo";
        return {};
    }
    QPoint onCanvas(Point screen) const { return window_->canvasPoint(screen).toPoint(); }
    QPoint photoPoint(double shareX, double shareY) {
        const Rect area = photoArea();
        return onCanvas(Point{area.minX() + area.width() * shareX, area.minY() + area.height() * shareY});
    }
    // The middle of a Develop caption's ink.
    QPoint captionCentre(const std::string& key) {
        auto& labels = lightroom().developLabels();
        const Rect ink = labels.ink(labels.text(key)).value();
        return onCanvas(Point{ink.midX(), ink.midY()});
    }
    // How many pixels of the drawing within `radius` of a point are lit (text, not background).
    int litPixelsAround(QPoint centre, int radius) {
        const QImage drawn = window_->drawCanvas();
        int lit = 0;
        for (int dy = -radius; dy <= radius; ++dy) {
            for (int dx = -radius; dx <= radius; ++dx) {
                const QColor c = drawn.pixelColor(centre + QPoint(dx, dy));
                if (std::max({c.red(), c.green(), c.blue()}) >= 170) ++lit;
            }
        }
        return lit;
    }
    // The element of Lightroom's tree at a point of the screen.
    SimulatedAXNode::Ptr elementAt(Point screen) {
        AXElementRef hit;
        if (sim_.platform().accessibilityElements.createSystemWide()->copyElementAtPosition(float(screen.x), float(screen.y),
                                                                                          hit) != kAXErrorSuccess) {
            return nullptr;
        }
        return sim_.accessibility().nodeFor(hit);
    }
    // The drawn photo's mean brightness around its middle.
    int photoBrightness() {
        const QImage drawn = window_->drawCanvas();
        const QPoint middle = photoPoint(0.5, 0.55);
        int sum = 0;
        for (int dx = -10; dx <= 10; dx += 5) {
            for (int dy = -10; dy <= 10; dy += 5) {
                const QColor c = drawn.pixelColor(middle + QPoint(dx, dy));
                sum += c.red() + c.green() + c.blue();
            }
        }
        return sum / 25;
    }

private:
    static SimulatedPlatform::Options options() {
        SimulatedPlatform::Options o;
        o.bundle = kestrune::testing::builtBundle();
        return o;
    }

    SimulatedPlatform sim_;
    std::unique_ptr<LiveLightroomPlugin> plugin_;
    std::shared_ptr<AppDelegate> delegate_;
    std::unique_ptr<SimulatedLightroomWindow> window_;
    EventTapPortPtr head_;
    std::vector<SessionEvent> injected_;
};

// What the user does, one step at a time, with the virtual time that passes after it.
struct Step {
    enum Kind { move, press, repeat, release, shiftClick } kind;
    QPoint at;           // move, shiftClick
    Qt::Key key{};       // press, repeat, release
    double wait = 0.05;  // seconds after the step
};

// Performs the steps over the window, keeping what each one injected; or, given what each step
// injected before, injects that straight into the session's event stream instead.
void play(LiveWorld& world, const std::vector<Step>& steps, std::vector<std::vector<SessionEvent>>& injected,
          bool replay) {
    QWidget* canvas = world.window().canvas();
    for (const auto& step : steps) {
        if (replay) {
            ASSERT_FALSE(injected.empty());
            for (SessionEvent event : injected.front()) {
                event.setTimestamp(0);
                world.sim().eventStream().inject(event);
            }
            injected.erase(injected.begin());
            world.takeInjected();
            world.advance(step.wait);
            continue;
        }
        switch (step.kind) {
        case Step::move:
            // To the window itself: the application's own windows may lie over it on the screen.
            QTest::mouseMove(world.window().windowHandle(), canvas->mapTo(&world.window(), step.at));
            break;
        case Step::press: QTest::keyPress(canvas, step.key); break;
        case Step::repeat: {
            QKeyEvent repeated(QEvent::KeyPress, step.key, Qt::NoModifier, QString(QChar(step.key)).toLower(), true);
            QApplication::sendEvent(canvas, &repeated);
            break;
        }
        case Step::release: QTest::keyRelease(canvas, step.key); break;
        case Step::shiftClick:
            QTest::keyPress(canvas, Qt::Key_Shift);
            QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, step.at);
            QTest::keyRelease(canvas, Qt::Key_Shift, Qt::ShiftModifier);
            break;
        }
        injected.push_back(world.takeInjected());
        EXPECT_FALSE(injected.back().empty()) << "step " << injected.size() << " reached the session";
        world.advance(step.wait);
    }
}

std::vector<std::string> syncCommands(LiveWorld& world) {
    std::vector<std::string> syncs;
    for (const auto& command : world.plugin().commands()) {
        if (command.rfind("sync:", 0) == 0) syncs.push_back(command);
    }
    return syncs;
}

// Lightroom's state as the run left it, the window's drawing of it included.
struct Outcome {
    std::vector<double> exposures;
    std::size_t photo = 0;
    std::vector<std::string> commands;
    std::vector<std::string> received;
    QImage drawn;
};

Outcome outcomeOf(LiveWorld& world) {
    Outcome outcome;
    for (const auto& photo : world.lightroom().develop().photos()) outcome.exposures.push_back(photo.exposure);
    outcome.photo = world.lightroom().develop().index();
    outcome.commands = syncCommands(world);
    for (const auto& event : world.received()) outcome.received.push_back(SimulatedLightroomWindow::describe(event, false));
    world.window().refresh();
    outcome.drawn = world.window().drawCanvas();
    return outcome;
}

// The user's input in phases; each phase starts with Lightroom's received events forgotten.
struct Phase {
    std::vector<Step> steps;
};

void begin(LiveWorld& world, const Phase&) { world.sim().eventStream().clearRecords(); }

TEST(LiveSessionScenario, HoldShiftClickAndRemapThroughTheWindowActOnLightroomAsTheSameEventsInjectedDirectly) {
    std::vector<Phase> phases;
    std::vector<std::vector<SessionEvent>> injected;
    Outcome throughWindow;
    {
        LiveWorld world;
        const double beforeHold = world.lightroom().develop().current().exposure;
        const int drawnBefore = world.photoBrightness();
        const QPoint start = world.photoPoint(0.3, 0.5);
        const QPoint end = world.photoPoint(0.7, 0.5);
        const double travelled = world.window().screenPoint(end).x - world.window().screenPoint(start).x;
        ASSERT_GT(travelled, 100);

        // (a) Holding W over the photo while the mouse moves right raises its exposure; Lightroom
        // sees neither the key nor the motion.
        phases.push_back({{{Step::move, start, {}, 0.1}}});
        Phase hold{{{Step::press, {}, Qt::Key_W, 0.4}, {Step::repeat, {}, Qt::Key_W, 0.05}}};
        for (int i = 1; i <= 8; ++i) hold.steps.push_back({Step::move, start + (end - start) * i / 8, {}, 0.05});
        hold.steps.back().wait = 0.3;
        phases.push_back(hold);
        for (std::size_t phase = 0; phase < 2; ++phase) {
            begin(world, phases[phase]);
            play(world, phases[phase].steps, injected, false);
        }
        const double held = world.lightroom().develop().current().exposure;
        EXPECT_NEAR(held - beforeHold, travelled / 200, 0.05) << "one EV for every 200 points the mouse moved";
        EXPECT_GT(world.photoBrightness(), drawnBefore + 30) << "the window draws the brighter photo";
        phases.push_back({{{Step::release, {}, Qt::Key_W, 0.6}}});
        play(world, phases.back().steps, injected, false);
        EXPECT_DOUBLE_EQ(world.lightroom().develop().current().exposure, held) << "the release keeps the value";
        for (const auto& event : world.received()) {
            EXPECT_FALSE(SessionEventType::isKey(event.type()) && event.keyCode() == kKeyW)
                << SimulatedLightroomWindow::describe(event, false);
            EXPECT_NE(event.type(), SessionEventType::mouseMoved) << "the motion was the correction's";
        }

        // (b) A Shift-click on the Exposure caption with three photos selected syncs the setting to
        // them; the click itself never reaches Lightroom. The caption is drawn where the tree
        // places it, and the click lands on it.
        const QPoint caption = world.captionCentre("AgCameraRawUI/Exposure");
        EXPECT_GT(world.litPixelsAround(caption, 8), 10) << "the caption's text is drawn there";
        phases.push_back({{{Step::shiftClick, caption, {}, 0.3}}});
        begin(world, phases.back());
        play(world, phases.back().steps, injected, false);
        const auto clicks = injected.back();
        const auto down = std::find_if(clicks.begin(), clicks.end(), [](const SessionEvent& event) {
            return event.type() == SessionEventType::leftMouseDown;
        });
        ASSERT_NE(down, clicks.end());
        EXPECT_EQ(world.elementAt(down->location()), world.lightroom().developLabels().text("AgCameraRawUI/Exposure"));
        EXPECT_EQ(syncCommands(world), std::vector<std::string>{"sync:Exposure2012"});
        for (const auto& event : world.received()) {
            EXPECT_NE(event.type(), SessionEventType::leftMouseDown);
            EXPECT_NE(event.type(), SessionEventType::leftMouseUp);
        }

        // (c) K, remapped to the Right arrow, steps Lightroom's filmstrip; Lightroom receives the
        // arrow, tagged as the application's own.
        const std::size_t before = world.lightroom().develop().index();
        phases.push_back({{{Step::press, {}, Qt::Key_K, 0.05}, {Step::release, {}, Qt::Key_K, 0.3}}});
        begin(world, phases.back());
        play(world, phases.back().steps, injected, false);
        EXPECT_EQ(injected[injected.size() - 2].front().keyCode(), kKeyK) << "the window sends K as the user typed it";
        EXPECT_EQ(world.lightroom().develop().index(), before + 1);
        std::vector<std::uint16_t> keys;
        for (const auto& event : world.received()) {
            if (!SessionEventType::isKey(event.type())) continue;
            keys.push_back(event.keyCode());
            EXPECT_TRUE(event.isOwnEvent());
        }
        EXPECT_EQ(keys, (std::vector<std::uint16_t>{kRightArrow, kRightArrow}));
        world.advance(0.3);
        const auto lines = world.window().receivedLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.front().find("(124)"), std::string::npos) << lines.front();
        EXPECT_NE(lines.front().find("[Kestrune]"), std::string::npos) << lines.front();
        throughWindow = outcomeOf(world);
        if (const char* folder = std::getenv("KESTRUNE_RENDER_DIR"); folder && *folder) {
            throughWindow.drawn.save(QString::fromStdString(std::string(folder) + "/lightroom-window-live-scenario.png"));
        }
    }

    // The same events, injected straight into the stream with the same pauses.
    LiveWorld world;
    for (const auto& phase : phases) {
        begin(world, phase);
        play(world, phase.steps, injected, true);
    }
    EXPECT_TRUE(injected.empty());
    world.advance(0.3);
    const Outcome direct = outcomeOf(world);
    EXPECT_EQ(direct.exposures, throughWindow.exposures);
    EXPECT_EQ(direct.photo, throughWindow.photo);
    EXPECT_EQ(direct.commands, throughWindow.commands);
    EXPECT_EQ(direct.received, throughWindow.received);
    EXPECT_TRUE(direct.drawn == throughWindow.drawn) << "the window draws the same state the same way";
}

// A click on the widget's copy button, with the modifiers held.
void clickCopyButton(LiveWorld& world, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The button is no QObject type of its own: found by its C++ type.
    TrackedEditsButton* button = nullptr;
    for (QWidget* child : world.app().widgetPanel().rootView()->findChildren<QWidget*>()) {
        if (auto* found = dynamic_cast<TrackedEditsButton*>(child)) button = found;
    }
    ASSERT_TRUE(button);
    const QPointF middle = QRectF(button->rect()).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, middle, button->mapToGlobal(middle), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, modifiers);
        QApplication::sendEvent(button, &event);
    }
}

// A slider of the Develop panels' captions by its setting.
SimulatedAXNode::Ptr captionSlider(LiveWorld& world, const std::string& key) {
    for (const auto& node : world.lightroom().developLabels().group()->children()) {
        const auto identifier = node->storedValue(AXAttribute::identifier);
        if (node->role() == AXRole::slider && identifier && identifier->string() && *identifier->string() == key) return node;
    }
    ADD_FAILURE() << "no slider " << key;
    return nullptr;
}

std::string fieldText(LiveWorld& world, const std::string& caption) {
    const auto stored = world.lightroom().fieldNode(caption)->storedValue(AXAttribute::value);
    return stored && stored->string() ? *stored->string() : std::string("<none>");
}

// What the user edits in Lightroom's window (a hold, a slider drag) shows in the Develop panel and
// in the widget's record of edits; a Shift-click sync, the widget's copy and its copy of all
// settings (through Lightroom's Synchronize Settings dialog) carry it to the other selected photos.
TEST(LiveSessionScenario, EditsAreShownRecordedAndCopiedToTheSelection) {
    LiveWorld world;
    auto& develop = world.lightroom().develop();
    auto& tracked = world.app().tracked();
    ASSERT_EQ(develop.otherSelected(), (std::vector<std::size_t>{1, 2}));
    const auto* exposure = SimulatedDevelopSettings::find("Exposure2012");
    auto othersHold = [&](const std::string& key, double value) {
        for (std::size_t other : {1, 2}) {
            if (develop.photos()[other].value(key) != value) return false;
        }
        return true;
    };

    // (a) An exposure hold over the photo: the Develop field shows the new value, and the widget
    // counts and lists the edit.
    const QPoint start = world.photoPoint(0.3, 0.5);
    const QPoint end = world.photoPoint(0.7, 0.5);
    std::vector<std::vector<SessionEvent>> injected;
    std::vector<Step> hold{{Step::move, start, {}, 0.1}, {Step::press, {}, Qt::Key_W, 0.4}, {Step::repeat, {}, Qt::Key_W, 0.05}};
    for (int i = 1; i <= 8; ++i) hold.push_back({Step::move, start + (end - start) * i / 8, {}, 0.05});
    hold.push_back({Step::release, {}, Qt::Key_W, 1.0});
    play(world, hold, injected, false);
    const double held = develop.current().exposure;
    ASSERT_GT(held, 0.5);
    EXPECT_EQ(fieldText(world, "Exposure"), exposure->text(held));
    EXPECT_EQ(tracked.count.get(), 1);
    EXPECT_EQ(tracked.displayCount.get(), 1);
    EXPECT_EQ(tracked.recordedEntries.get(),
              (std::vector<RecordedEditEntry>{{"Exposure2012", "Exposure", exposure->text(held)}}));
    EXPECT_EQ(tracked.recordedListStatus.get(), "");
    for (std::size_t other : {1, 2}) EXPECT_DOUBLE_EQ(develop.photos()[other].exposure, 0);

    // (b) A Shift-click on the Basic panel's caption syncs the block to the other selected photos.
    play(world, {{Step::shiftClick, world.captionCentre("AgCameraRawNamedSettings/SaveNamedDialog/Basic"), {}, 1.0}},
         injected, false);
    EXPECT_EQ(world.plugin().commands().back(), "sync:block:Basic");
    EXPECT_TRUE(othersHold("Exposure2012", held));

    // (c) A drag along the Contrast slider through the window records a second edit.
    for (std::size_t other : {1, 2}) develop.photos()[other] = {develop.photos()[other].owner};
    develop.changed();
    auto slider = captionSlider(world, "Contrast2012");
    ASSERT_TRUE(slider);
    const Rect track = *slider->frame();
    QWidget* canvas = world.window().canvas();
    auto mouse = [&](QEvent::Type type, double x, Qt::MouseButtons buttons) {
        const QPointF at = world.window().canvasPoint(Point{x, track.midY()});
        QMouseEvent event(type, at, canvas->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
        world.advance(0.05);
    };
    mouse(QEvent::MouseMove, track.minX() + 5, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, track.minX() + 5, Qt::LeftButton);
    mouse(QEvent::MouseMove, track.midX(), Qt::LeftButton);
    mouse(QEvent::MouseMove, track.maxX() - 5, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, track.maxX() - 5, Qt::NoButton);
    world.advance(1.0);
    EXPECT_DOUBLE_EQ(develop.current().value("Contrast2012"), 100);
    EXPECT_EQ(*slider->storedValue(AXAttribute::value)->number(), 100) << "the slider shows it";
    EXPECT_EQ(tracked.count.get(), 2);

    // (d) The widget's copy button copies both recorded edits to the selection (the transform,
    // crop and remove groups are left out as the settings start).
    clickCopyButton(world);
    world.advance(1.5);
    ASSERT_FALSE(world.plugin().copyCommands().empty());
    EXPECT_EQ(world.plugin().copyCommands().back(), "sync|1|1|1");
    EXPECT_TRUE(othersHold("Exposure2012", held));
    EXPECT_TRUE(othersHold("Contrast2012", 100));
    EXPECT_FALSE(tracked.dispatchPending.get()) << "the copy completed";

    // (e) With Option, the button copies all settings: the plug-in asks for Lightroom's
    // Synchronize Settings dialog, which the application drives; its Synchronize copies them.
    for (std::size_t other : {1, 2}) develop.photos()[other] = {develop.photos()[other].owner};
    develop.current().temperature = 7200;  // not recorded: only a copy of all settings takes it
    develop.changed();
    world.advance(1.0);
    auto& dialog = world.lightroom().syncDialog();
    const std::size_t applied = dialog.applied().size();
    clickCopyButton(world, Qt::AltModifier);
    for (int i = 0; i < 100 && dialog.applied().size() == applied; ++i) world.advance(0.1);
    world.advance(2.0);
    EXPECT_EQ(world.plugin().copyCommands().back(), "syncAll|1|1|1");
    ASSERT_EQ(dialog.applied().size(), applied + 1) << "the dialog was opened and submitted";
    EXPECT_FALSE(dialog.isOpen());
    EXPECT_TRUE(othersHold("Temperature", 7200));
    EXPECT_TRUE(othersHold("Exposure2012", develop.current().exposure));
    EXPECT_FALSE(tracked.dispatchPending.get());
    EXPECT_FALSE(tracked.busy.get());
    if (const char* folder = std::getenv("KESTRUNE_RENDER_DIR"); folder && *folder) {
        world.window().refresh();
        world.window().drawCanvas().save(QString::fromStdString(std::string(folder) + "/lightroom-window-synced.png"));
    }
}

// Option-Command-N is "Filmstrip: next photo", Option-Command-U "Increase rating by one star"
// (both carried out by the plug-in) and Option-Command-J "Reset crop" (Lightroom's menu item).
const char* const kPluginAssignments = R"({"version": 2, "disabled": [], "remaps": [], "commands": {
    "adobe.9ff88d1c101ee24343b0": {"keyCode": 45, "modifiers": 1572864, "keyName": "N"},
    "adobe.097a2b96434b9e5d6c7f": {"keyCode": 32, "modifiers": 1572864, "keyName": "U"},
    "adobe.13fd19e282cf4b2c4568": {"keyCode": 38, "modifiers": 1572864, "keyName": "J"},
    "adobe.4a612b11890e85bf735c": {"keyCode": 37, "modifiers": 1572864, "keyName": "L"}}})";

TEST(LiveSessionScenario, ShortcutsForCommandsOfThePluginAndOfLightroomsMenusActInLightroom) {
    LiveWorld world(kPluginAssignments);
    auto& develop = world.lightroom().develop();
    QWidget* canvas = world.window().canvas();
    auto press = [&](Qt::Key key) {
        const auto modifiers = Qt::ControlModifier | Qt::AltModifier;
        QTest::keyPress(canvas, Qt::Key_Control, Qt::ControlModifier);
        QTest::keyPress(canvas, Qt::Key_Alt, modifiers);
        QTest::keyClick(canvas, key, modifiers);
        QTest::keyRelease(canvas, Qt::Key_Alt, Qt::ControlModifier);
        QTest::keyRelease(canvas, Qt::Key_Control, Qt::NoModifier);
        world.advance(0.7);
    };
    ASSERT_EQ(develop.index(), 0u);
    const int beeps = world.sim().session().beepCount();

    // The next photo, twice in a row: the plug-in takes each request at once, so the second press
    // is not refused as one pending.
    press(Qt::Key_N);
    EXPECT_EQ(develop.index(), 1u) << "the filmstrip moved to the next photo";
    EXPECT_EQ(world.lightroom().selectedPhotos(), 1);
    press(Qt::Key_N);
    EXPECT_EQ(develop.index(), 2u);
    // A rating of the photo the plug-in reports as current.
    press(Qt::Key_U);
    EXPECT_EQ(develop.photos()[2].rating, 1);
    EXPECT_EQ(world.sim().session().beepCount(), beeps);
    for (const auto& event : world.received()) {
        EXPECT_NE(event.type(), SessionEventType::keyDown) << "Lightroom received the assigned key itself";
    }

    // Reset Crop through Lightroom's menu: the straightened photo stands straight again, as drawn.
    develop.current().setValue("CropAngle", 8);
    develop.changed();
    world.window().refresh();
    const QImage turned = world.window().drawCanvas();
    press(Qt::Key_J);
    EXPECT_DOUBLE_EQ(develop.current().angle, 0);
    world.window().refresh();
    EXPECT_NE(world.window().drawCanvas(), turned) << "the window draws the photo straight";

    // A command of the Library only, pressed in Develop, is swallowed with the system beep, which
    // the session cannot sound: the side strip says so, and again at the next one.
    ASSERT_EQ(world.lightroom().module(), "develop");
    EXPECT_FALSE(world.window().beepNote()->isVisibleTo(&world.window())) << "no beep yet";
    press(Qt::Key_L);
    EXPECT_EQ(world.sim().session().beepCount(), beeps + 1);
    EXPECT_EQ(world.lightroom().module(), "develop");
    world.window().refresh();
    ASSERT_TRUE(world.window().beepNote()->isVisibleTo(&world.window()));
    const QString once = world.window().beepNote()->text();
    EXPECT_TRUE(once.contains("beep")) << once.toStdString();
    press(Qt::Key_L);
    world.window().refresh();
    EXPECT_NE(world.window().beepNote()->text(), once) << "a second beep shows as well";
    if (const char* folder = std::getenv("KESTRUNE_RENDER_DIR"); folder && *folder) {
        world.window().grab().save(QString::fromStdString(std::string(folder) + "/lightroom-window-beeped.png"));
    }
}

}  // namespace
}  // namespace kestrune
