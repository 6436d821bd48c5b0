/*
 * Checks the event monitor's tap, global monitor and shared accessibility helpers against a
 * simulated session, event stream and Lightroom. The fixture builds the monitor without starting
 * it, so a test first arranges permission, shortcuts or refusals and then starts it. Injected
 * events travel through the simulated tap, and a test judges them by whether they were delivered,
 * by the monitor's own fields, by the hook counter and by the history rows the tracked-edits
 * service wrote. Some tests skip the tap and call a monitor method directly, which isolates one
 * rule. Time moves only when a test advances or settles the simulation, so timers need that step
 * before their effect is checked.
 */
#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"

#include "CorrectionFeature/EventTapWatchdog.hpp"
#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Corrections/BrushSizeScrubController.hpp"
#include "Kestrune/EventMonitor/EventTapHealth.hpp"
#include "Kestrune/Foundation/KeyboardLayoutInfo.hpp"
#include "Kestrune/Keyboard/ShortcutStore.hpp"
#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Kestrune/Interface/WidgetDragSession.hpp"
#include "Kestrune/Widget/LightroomMenuService.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Platform/Files.hpp"
#include "Platform/Unicode.hpp"
#include "Support/PlatformTest.hpp"

#include <cmath>
#include <functional>

namespace kestrune {
namespace {

using testing::PlatformTest;
namespace Type = SessionEventType;
namespace Flags = SessionEventFlags;
using HistoryKind = TrackedHistoryInput::Kind;

// The monitor's gesture fields are set and read directly by the tests, so renaming one or changing
// its meaning in the monitor also changes what is asserted here.
class ShiftClickSyncMonitorTest : public PlatformTest {
protected:
    ShiftClickSyncMonitorTest() {
        KeyboardLayoutInfo::reset();
        FrontmostTracker::shared();
        sim().lightroom().install();
        sim().lightroom().start(true);
        // The hook stands in for the native input observer. Its count tells how far an event got:
        // a swallowed key leaves it at 0, while a key that passes through the engine raises it.
        service.observeSyncInput = [this](const SessionEvent&) { ++hookCalls; };
        monitor = ShiftClickSyncMonitor::make(service, tracked);
    }
    // The layout information is static and outlives the fixture. One test selects German and
    // French layouts, so it is reset here as well as in the constructor.
    ~ShiftClickSyncMonitorTest() override { KeyboardLayoutInfo::reset(); }

    // Permission is granted before start(), so the tap and the global monitor are installed at
    // once and no test has to wait for the permission timer.
    void startTrusted() {
        sim().session().setTrusted(true, false);
        monitor->start();
    }
    // The type is set again after construction because the factories cannot express each one: a
    // flagsChanged event starts out as a key-up event, and only setType() makes it a modifier
    // change. Mouse events sit at the fixed point (100, 100), and the code is ignored for them.
    SimulatedEventStream::Injection inject(std::uint32_t type, std::uint64_t flags = 0, std::uint16_t code = 0) {
        SessionEvent event = Type::isKey(type) || type == Type::flagsChanged ? SessionEvent::keyboard(code, type == Type::keyDown)
                                                                              : SessionEvent::mouse(type, Point{100, 100});
        event.setType(type);
        event.setFlags(flags);
        return sim().eventStream().inject(event);
    }
    // Maps key code 40 without modifiers to Command with key code 6. It writes a whole new state,
    // so shortcuts stored earlier are replaced; a test that needs more must load this state, add
    // to it and store it again.
    void storeRemap() {
        KeyboardRemap remap;
        remap.source = RecordedShortcut{40, 0, "K"};
        remap.target = RecordedShortcut{6, RecordedShortcut::kCommand, "Z"};
        ShortcutStoreState state;
        state.remaps.push_back(remap);
        defaults().set(ShortcutStore::kAssignmentsKey, PlistValue(*ShortcutStore::encode(state)));
    }

    // A fresh tracked-state record, so that the service writes history rows.
    void freshState() {
        // The second line is the simulated clock's present time, which makes the record zero
        // seconds old when written. Advancing the clock ages it, so tests call this right before
        // the input they want recorded.
        const std::string text = "v1\n" + LightroomPlugin::timeText(platform().clock.now()) +
                                 "\n3\n2\nrecording\nidle\n\nv3\nPHOTO\ndispatch-v1\n\n\n";
        Files::createDirectory(sim().home().pluginExchange());
        Files::writeAtomically(sim().home().pluginExchange() / LightroomPlugin::kStateFile, text);
    }
    // The kinds of the history rows the service wrote.
    std::vector<std::string> historyKinds() const {
        std::vector<std::string> kinds;
        // A row is tab-separated with the kind in its third field, index 2. There is no length
        // check, so a change to the row format has to be made here too.
        for (const auto& row : tracked.historyInput.rows) kinds.push_back(std::string(Unicode::split(row, '\t')[2]));
        return kinds;
    }

    // Members are destroyed in reverse order, so the fixture lets go of the monitor before the two
    // services it was made with. Keep the monitor declared after them.
    LightroomMenuService service;
    TrackedEditsService tracked;
    std::shared_ptr<ShiftClickSyncMonitor> monitor;
    int hookCalls = 0;
};

TEST_F(ShiftClickSyncMonitorTest, StartWaitsForTheAccessibilityPermissionAndRetriesEverySecond) {
    // Without permission, start() notes the request and arms the timer, but installs neither the
    // global monitor nor the tap.
    monitor->start();
    EXPECT_TRUE(monitor->didRequestPermission);
    EXPECT_FALSE(monitor->monitor);
    EXPECT_FALSE(monitor->clickEventTap);
    ASSERT_TRUE(monitor->permissionTimer);
    EXPECT_EQ(sim().session().promptCount(), 0) << "the check shows no prompt";

    sim().session().setTrusted(true, false);
    // One second is a full retry period: the timer fires once, finds the permission, removes
    // itself and installs both listeners.
    sim().advance(1.0);
    EXPECT_FALSE(monitor->permissionTimer);
    EXPECT_TRUE(monitor->monitor);
    ASSERT_TRUE(monitor->clickEventTap);
    EXPECT_TRUE(monitor->clickEventTap->isEnabled());
    EXPECT_TRUE(monitor->relativeTimer.isRunning());
    EXPECT_FALSE(EventTapHealth::clickTapFailed());

    // Starting or installing again must be harmless. The tap pointer stays the same and the stream
    // still counts one port and one global monitor; a second tap would handle each event twice.
    auto tap = monitor->clickEventTap;
    monitor->start();
    monitor->installClickEventTap();
    EXPECT_EQ(monitor->clickEventTap, tap);
    EXPECT_EQ(sim().eventStream().eventTapPorts().size(), 1u);
    EXPECT_EQ(sim().eventStream().globalMonitorCount(), 1u);
    // The watchdog keeps the tap switched on.
    EventTapWatchdog::shared().check(true, sim().clock().uptime());
    tap->setEnabled(false);
    EXPECT_EQ(EventTapWatchdog::shared().check(true, sim().clock().uptime()), 1);
}

TEST_F(ShiftClickSyncMonitorTest, ARefusedTapIsRecordedAndCanBeRetried) {
    // A refused tap does not stop the global monitor from being installed; only the tap is
    // missing, and the failure is kept in EventTapHealth until a later install succeeds.
    sim().eventStream().setRefusesTaps(true);
    startTrusted();
    EXPECT_TRUE(monitor->monitor);
    EXPECT_FALSE(monitor->clickEventTap);
    EXPECT_TRUE(EventTapHealth::clickTapFailed());
    // The clock has to move before the interval is read, as the loop chooses its pace while
    // running: the faster-reacting relative interval without a tap, the idle one once the tap
    // delivers modifier changes.
    sim().advance(0.3);
    EXPECT_EQ(monitor->relativeTimer.interval(), ShiftClickSyncMonitor::kRelativeInterval)
        << "without the tap only the loop sees a modifier change";
    sim().eventStream().setRefusesTaps(false);
    monitor->installClickEventTap();
    EXPECT_TRUE(monitor->clickEventTap);
    EXPECT_FALSE(EventTapHealth::clickTapFailed());
    sim().advance(0.1);
    EXPECT_EQ(monitor->relativeTimer.interval(), ShiftClickSyncMonitor::kIdleReadInterval);
}

TEST_F(ShiftClickSyncMonitorTest, ADisabledTapCancelsEveryGestureAndComesBackWhenAllowed) {
    startTrusted();
    // Several half-finished gestures are planted by hand, so that a single interruption can be
    // seen to end them together, without playing each gesture through the tap.
    monitor->relativeHeld = true;
    monitor->relativeParameter = "Exposure";
    monitor->relativePreparingClickGate.ownsPress = true;
    monitor->relativeRetryClick = true;
    monitor->maskGroupGesture.press = ShiftClickSyncMonitor::MaskGroupHeaderGesture::Press{};
    monitor->commandDoubleTap.pressed = 1.0;
    monitor->commandDoubleTapHandoff.deadline = 5.0;
    sim().eventStream().disableTap(monitor->clickEventTap, false);

    EXPECT_FALSE(monitor->relativePreparingClickGate.ownsPress);
    EXPECT_FALSE(monitor->relativeRetryClick);
    EXPECT_FALSE(monitor->relativeParameter);
    EXPECT_EQ(monitor->relativeState, "Hold Control again \u2014 input interrupted");
    // The header press is kept and marked as cancelled rather than dropped, unlike the optional
    // values around it that become empty. The dereference relies on that.
    EXPECT_TRUE(monitor->maskGroupGesture.press->cancelled);
    EXPECT_FALSE(monitor->commandDoubleTap.pressed);
    EXPECT_EQ(monitor->commandDoubleTapHandoff.inputGeneration, 1);
    EXPECT_FALSE(monitor->commandDoubleTapHandoff.deadline);
    // Both brush scrubs forget their slider: a new generation each.
    EXPECT_EQ(BrushSizeScrubController::shared().generation(), 1);
    EXPECT_EQ(BrushSizeScrubController::feather().generation(), 1);
    EXPECT_TRUE(monitor->clickEventTap->isEnabled());

    // Without the permission the tap stays off.
    sim().session().setTrusted(false, false);
    sim().eventStream().disableTap(monitor->clickEventTap, true);
    EXPECT_FALSE(monitor->clickEventTap->isEnabled());
}

TEST_F(ShiftClickSyncMonitorTest, WhileTheWidgetIsDraggedEverythingPassesUntouched) {
    storeRemap();
    startTrusted();
    freshState();
    tracked.observeHistoryInput(HistoryKind::undo);  // armed: an edit would be written
    WidgetDragSession::setActive(true);
    // Key 40 is the source of the stored remap. Had the engine handled it, the event would come
    // back with code 6 or not be delivered; code 40 shows that it was left alone.
    auto key = inject(Type::keyDown, 0, 40);
    EXPECT_TRUE(key.delivered);
    EXPECT_EQ(key.event.keyCode(), 40) << "the key-action engine is not asked";
    inject(Type::leftMouseDown, Flags::shift);
    // The input generation still counts during a widget drag: one for the key and one for the
    // press make 2. Only the later handling is skipped, which is why the hook stays at 0 and the
    // history holds just the arming "undo".
    EXPECT_EQ(monitor->commandDoubleTapHandoff.inputGeneration, 2);
    EXPECT_EQ(hookCalls, 0);
    EXPECT_EQ(historyKinds(), std::vector<std::string>{"undo"});
}

TEST_F(ShiftClickSyncMonitorTest, TheEarlyMouseGateOwnsAControlClickWhileTheRelativeGestureIsBusy) {
    startTrusted();
    monitor->relativeState = "applying";
    // While a relative adjustment is being applied, the gate swallows the Control press, remembers
    // that a retry is wanted and takes ownership of the rest of the click.
    EXPECT_FALSE(inject(Type::leftMouseDown, Flags::control).delivered);
    EXPECT_TRUE(monitor->relativeRetryClick);
    // Having taken the press, the gate must take its drag and release as well, or Lightroom would
    // get the end of a click whose start it never saw. The release ends the ownership, so the next
    // drag passes although the state is still "applying".
    EXPECT_FALSE(inject(Type::leftMouseDragged, Flags::control).delivered);
    EXPECT_FALSE(inject(Type::leftMouseUp, Flags::control).delivered);
    EXPECT_FALSE(monitor->relativePreparingClickGate.ownsPress);
    EXPECT_TRUE(inject(Type::leftMouseDragged, Flags::control).delivered);

    EXPECT_TRUE(inject(Type::leftMouseDown, Flags::control | Flags::shift).delivered) << "Control+Shift is not gated";
    monitor->relativeState = "idle";
    EXPECT_TRUE(inject(Type::leftMouseDown, Flags::control).delivered);
    defaults().set("relativeAdjustmentEnabled", false);
    monitor->relativeState = "preparing";
    EXPECT_TRUE(inject(Type::leftMouseDown, Flags::control).delivered) << "the role is switched off";
}

TEST_F(ShiftClickSyncMonitorTest, KeysTheEngineSwallowsOrThatCarryTheTagMarkTheCommandHoldAndEndItsTaps) {
    storeRemap();
    // The state with the remap is loaded and extended, because storing a new one would drop the
    // remap. Key 3 then triggers the widget command, a key the engine swallows.
    ShortcutStoreState state = ShortcutStore::load(defaults());
    state.commands["widget"] = RecordedShortcut{3, 0, "F"};
    defaults().set(ShortcutStore::kAssignmentsKey, PlistValue(*ShortcutStore::encode(state)));
    startTrusted();

    // A first release and a deadline imitate a Command double tap that is halfway done, so that
    // the next key has something to end.
    monitor->commandDoubleTap.firstRelease = 1.0;
    monitor->commandDoubleTapHandoff.deadline = 5.0;
    EXPECT_FALSE(inject(Type::keyDown, 0, 3).delivered);
    EXPECT_TRUE(monitor->commandSuppressed);
    EXPECT_EQ(hookCalls, 0) << "a swallowed key reaches no observer";
    EXPECT_FALSE(monitor->commandDoubleTap.firstRelease) << "a swallowed key ends the taps";
    EXPECT_FALSE(monitor->commandDoubleTapHandoff.deadline);
    EXPECT_EQ(monitor->commandDoubleTapHandoff.inputGeneration, 1);

    monitor->commandSuppressed = false;
    monitor->commandDoubleTap.firstRelease = 2.0;
    freshState();
    tracked.photoResetInput.click = PhotoResetInput::Click{"NONCE", "GENERATION", "PHOTO", platform().clock.now(), Rect(0, 0, 1, 1)};
    // This is Command with key code 6 carrying the program's own tag. Unlike the swallowed key it
    // is delivered and reaches the observers: the hook count becomes 1, the pending reset click is
    // cancelled and an "undo" row appears.
    SessionEvent own = SessionEvent::keyboard(6, true);
    own.setFlags(Flags::command);
    own.setIntegerField(SessionEventField::sourceUserData, kOwnEventTag);
    EXPECT_TRUE(sim().eventStream().inject(own).delivered);
    EXPECT_TRUE(monitor->commandSuppressed);
    EXPECT_EQ(hookCalls, 1);
    EXPECT_FALSE(tracked.photoResetInput.click) << "the reset observer saw the key and cancelled the press";
    EXPECT_EQ(historyKinds(), std::vector<std::string>{"undo"});
    EXPECT_FALSE(monitor->commandDoubleTap.firstRelease) << "a tagged key ends the taps";
    EXPECT_EQ(monitor->commandDoubleTapHandoff.inputGeneration, 2);

    // A passing key pressed with Command held marks the hold while no Auto Sync was switched by it.
    monitor->commandSuppressed = false;
    inject(Type::keyDown, Flags::command, 1);
    EXPECT_TRUE(monitor->commandSuppressed);
    monitor->commandSuppressed = false;
    // With a remembered Auto Sync state the passing key leaves the hold unmarked. Once a restore
    // is also under way, below, the same key marks it again. Together with the case above, the
    // hold is marked when nothing is remembered or a restore is running.
    monitor->commandOriginalAutoSync = true;
    inject(Type::keyDown, Flags::command, 1);
    EXPECT_FALSE(monitor->commandSuppressed);
    monitor->commandRestoring = true;
    inject(Type::keyDown, Flags::command, 1);
    EXPECT_TRUE(monitor->commandSuppressed);
}

TEST_F(ShiftClickSyncMonitorTest, InputBookkeepingAdvancesTheHandOff) {
    startTrusted();
    // Each of these six inputs must raise the generation by exactly one. A pending hand-off can
    // then tell that the user did something else in the meantime.
    const std::pair<std::uint32_t, std::uint64_t> advancing[] = {
        {Type::flagsChanged, Flags::shift}, {Type::keyDown, 0},       {Type::leftMouseDown, 0},
        {Type::rightMouseDown, 0},          {Type::scrollWheel, 0},   {Type::leftMouseDragged, 0}};
    // Pointer movement, releases and a modifier change that carries only Caps Lock leave the
    // number alone, so they cannot spoil a hand-off. They still reach the hook, which gives the 6
    // + 4 = 10 calls expected at the end.
    const std::pair<std::uint32_t, std::uint64_t> quiet[] = {
        {Type::flagsChanged, Flags::capsLock}, {Type::mouseMoved, 0}, {Type::keyUp, 0}, {Type::leftMouseUp, 0}};
    int generation = 0;
    for (const auto& [type, flags] : advancing) {
        inject(type, flags);
        EXPECT_EQ(monitor->commandDoubleTapHandoff.inputGeneration, ++generation) << type;
    }
    for (const auto& [type, flags] : quiet) {
        inject(type, flags);
        EXPECT_EQ(monitor->commandDoubleTapHandoff.inputGeneration, generation) << type;
    }
    EXPECT_EQ(hookCalls, 10) << "every event reaches the native input hook";
}

TEST_F(ShiftClickSyncMonitorTest, EveryModifierChangeLogsTheCommandRoleAndTheEventsLag) {
    startTrusted();
    sim().advance(1);  // room for a time stamp in the past
    struct Case {
        std::uint64_t flags;
        double lag;  // seconds between the event's time stamp and its arrival
        const char* line;
    };
    // The logged flag follows Command alone: Control by itself gives false, Command with Shift
    // gives true. The lag is logged in milliseconds, so 0.0015 s becomes 1.500000.
    const Case cases[] = {
        {Flags::command, 0.25, "modifier command=true event-lag-ms=250.000000"},
        {0, 0, "modifier command=false event-lag-ms=0.000000"},
        {Flags::control, 0.0015, "modifier command=false event-lag-ms=1.500000"},
        {Flags::command | Flags::shift, 0.04, "modifier command=true event-lag-ms=40.000000"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        SessionEvent event(Type::flagsChanged);
        event.setFlags(c.flags);
        // Time stamps are unsigned nanoseconds of uptime. Without the second advanced above,
        // subtracting 0.25 s from an uptime near zero could go negative, which an unsigned value
        // cannot hold. Rounding rather than truncating keeps a lag such as 1.5 ms from being off
        // by a nanosecond.
        event.setTimestamp(static_cast<std::uint64_t>(std::llround((platform().clock.uptime() - c.lag) * 1e9)));
        EXPECT_TRUE(sim().eventStream().inject(event).delivered);
        expected.push_back(c.line);
    }
    std::vector<std::string> lines;
    // The log also takes records from elsewhere, so only modifier lines of this category are
    // compared, in the order they were written.
    for (const auto& record : sim().logRecords()) {
        if (record.category != "CommandAutoSync" || record.message.rfind("modifier ", 0) != 0) continue;
        EXPECT_EQ(record.subsystem, "com.kestrune.app");
        EXPECT_EQ(record.level, LogLevel::info);
        lines.push_back(record.message);
    }
    EXPECT_EQ(lines, expected);
}

TEST_F(ShiftClickSyncMonitorTest, HistoryInputIsClassifiedWithZWhereTheLayoutHasIt) {
    struct Case {
        const char* layout;
        std::uint32_t type;
        std::uint64_t flags;
        std::uint16_t code;
        std::optional<HistoryKind> kind;
    };
    const char* us = SimulatedKeyboardInputSources::kUS;
    const char* german = SimulatedKeyboardInputSources::kGerman;
    const char* french = SimulatedKeyboardInputSources::kFrench;
    // The kind depends on the character a key gives, not on its code. Code 16 is Y on the US
    // layout and Z on the German one, so Command with it is an edit on the first and an undo on
    // the second. Option or Control turns an undo into an edit, while Caps Lock is ignored. An
    // empty kind means that no row may be written.
    const Case cases[] = {
        {us, Type::keyDown, Flags::command, 6, HistoryKind::undo},
        {us, Type::keyDown, Flags::command | Flags::shift, 6, HistoryKind::redo},
        {us, Type::keyDown, Flags::command | Flags::option, 6, HistoryKind::edit},
        {us, Type::keyDown, Flags::command | Flags::control, 6, HistoryKind::edit},
        {us, Type::keyDown, Flags::command | Flags::capsLock, 6, HistoryKind::undo},
        {us, Type::keyDown, 0, 6, HistoryKind::edit},
        {us, Type::keyDown, Flags::command, 16, HistoryKind::edit},
        {german, Type::keyDown, Flags::command, 16, HistoryKind::undo},
        {german, Type::keyDown, Flags::command | Flags::shift, 16, HistoryKind::redo},
        {german, Type::keyDown, Flags::command, 6, HistoryKind::edit},  // ⌘Y on a German keyboard
        {french, Type::keyDown, Flags::command, 13, HistoryKind::undo},
        {french, Type::keyDown, Flags::command, 6, HistoryKind::edit},  // ⌘W on a French keyboard
        {us, Type::leftMouseDown, 0, 0, HistoryKind::edit},
        {us, Type::rightMouseDown, 0, 0, HistoryKind::edit},
        {us, Type::scrollWheel, 0, 0, HistoryKind::edit},
        {us, Type::leftMouseUp, 0, 0, std::nullopt},
        {us, Type::keyUp, Flags::command, 6, std::nullopt},
    };
    for (const auto& c : cases) {
        sim().keyboardInputSources().select(c.layout);
        // The layout information is cached, so it has to be invalidated after the switch or the
        // previous row's layout would decide the kind.
        KeyboardLayoutInfo::invalidate();
        freshState();
        tracked.observeHistoryInput(HistoryKind::undo);  // armed, so that an edit is written too
        const auto before = historyKinds();
        SessionEvent event = SessionEvent::keyboard(c.code, c.type == Type::keyDown);
        event.setType(c.type);
        event.setFlags(c.flags);
        // Calling the observer directly keeps the tap and the key-action engine out of the result,
        // so the monitor is never started in this test.
        monitor->observeTrackedHistory(c.type, event);
        // Comparing the whole list shows that exactly one row was added, or none, and that the
        // earlier ones were left as they were.
        auto expected = before;
        if (c.kind) expected.emplace_back(toString(*c.kind));
        EXPECT_EQ(historyKinds(), expected) << c.layout << " " << c.code << " " << c.flags;
    }
    sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier));
    tracked.observeHistoryInput(HistoryKind::undo);
    // The rows are read after the arming call, so whatever that call wrote is already included and
    // only the key press is judged.
    const auto before = historyKinds();
    monitor->observeTrackedHistory(Type::keyDown, SessionEvent::keyboard(0, true));
    EXPECT_EQ(historyKinds(), before) << "only while Lightroom is in front";
}

TEST_F(ShiftClickSyncMonitorTest, TheGlobalMonitorKeepsTheHoverStateOfOtherApplicationsEvents) {
    startTrusted();
    auto moved = [](double timestamp) {
        SessionEvent event = SessionEvent::mouse(Type::mouseMoved, Point{10, 10});
        event.setTimestamp(static_cast<std::uint64_t>(timestamp * 1e9));
        return event;
    };
    monitor->process(moved(10.0));
    EXPECT_DOUBLE_EQ(monitor->lastHoverTimestamp, 10.0);
    monitor->process(moved(10.002));
    EXPECT_DOUBLE_EQ(monitor->lastHoverTimestamp, 10.0) << "less than 3 ms later";
    // The gap is measured from the last kept event, not from the last one seen: 10.002 was
    // dropped, so 10.004 is compared with 10.0. That makes 4 ms, which is enough, whereas the
    // distance to the dropped event is only 2 ms.
    monitor->process(moved(10.004));
    EXPECT_DOUBLE_EQ(monitor->lastHoverTimestamp, 10.004);
    monitor->process(moved(9.0));
    EXPECT_DOUBLE_EQ(monitor->lastHoverTimestamp, 9.0) << "an earlier time stamp does not stop it";

    monitor->currentHoverLabel = "@Exposure";
    monitor->labels.hoverGeometry[1] = {nullptr, Rect(0, 0, 10, 10)};
    // A key press throws away both the hover label and the cached label geometry.
    monitor->process(SessionEvent::keyboard(1, true));
    EXPECT_FALSE(monitor->currentHoverLabel);
    EXPECT_TRUE(monitor->labels.hoverGeometry.empty());

    WidgetDragSession::setActive(true);
    monitor->process(moved(20.0));
    EXPECT_DOUBLE_EQ(monitor->lastHoverTimestamp, 9.0);
    // The drag is ended before Finder comes to the front, so the last check can fail only through
    // the frontmost rule.
    WidgetDragSession::setActive(false);
    sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier));
    monitor->process(moved(30.0));
    EXPECT_DOUBLE_EQ(monitor->lastHoverTimestamp, 9.0) << "Lightroom is not in front";
}

TEST_F(ShiftClickSyncMonitorTest, SharedAccessibilityFunctions) {
    auto& tree = sim().accessibility();
    auto app = tree.application(4242);
    // The scroll area does the clipping, as the group reaches beyond it on each side. The first
    // button spans x 90 to 140 and is cut at 100, leaving 10 points; the second starts at 99.5 and
    // keeps only half a point.
    auto area = app->addChild(AXRole::scrollArea)->setFrame(Rect(0, 0, 100, 100));
    auto group = area->addChild(AXRole::group)->setFrame(Rect(-50, -50, 400, 400));
    auto inside = group->addChild(AXRole::button)->setFrame(Rect(90, 10, 50, 20));
    auto outside = group->addChild(AXRole::button)->setFrame(Rect(99.5, 10, 50, 20));
    auto title = group->addChild(AXRole::staticText)->set(AXAttribute::title, 42)->set(AXAttribute::enabled, 0);
    auto disabled = group->addChild(AXRole::button)->set(AXAttribute::enabled, false);

    EXPECT_EQ(ShiftClickSyncMonitor::frame(tree.elementFor(inside)), Rect(90, 10, 50, 20));
    EXPECT_EQ(ShiftClickSyncMonitor::visibleFrame(tree.elementFor(inside)), Rect(90, 10, 10, 20));
    EXPECT_FALSE(ShiftClickSyncMonitor::visibleFrame(tree.elementFor(outside))) << "a sliver of 0.5 points is not visible";
    EXPECT_FALSE(ShiftClickSyncMonitor::frame(tree.elementFor(title)));
    EXPECT_FALSE(ShiftClickSyncMonitor::stringValue(tree.elementFor(title), AXAttribute::title)) << "a number is no text";
    EXPECT_EQ(ShiftClickSyncMonitor::stringValue(tree.elementFor(area), AXAttribute::role), "AXScrollArea");
    EXPECT_TRUE(axElementEnabled(tree.elementFor(title))) << "only the Boolean false counts";
    EXPECT_TRUE(axElementEnabled(tree.elementFor(area)));
    EXPECT_FALSE(axElementEnabled(tree.elementFor(disabled)));

    // Two screens side by side, the second one 100 points higher up (bottom-left coordinates; its
    // display bounds, top-left, start 280 points above the first screen's top).
    const ScreenInfo first{Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), 1, Rect(0, 0, 1440, 900)};
    const ScreenInfo second{Rect(1440, 100, 1920, 1080), Rect(1440, 100, 1920, 1080), 2, Rect(1440, -280, 1920, 1080)};
    sim().windowServer().setScreens({first, second});
    // Top-left coordinates are turned into bottom-left ones within the screen that holds the
    // frame: 900 - 20 - 50 = 830.
    EXPECT_EQ(ShiftClickSyncMonitor::appKitFrame(Rect(100, 20, 200, 50)), Rect(100, 830, 200, 50));
    // On the second screen, y 0 lies 280 points below the display's top at -280. The screen's top
    // in bottom-left coordinates is 100 + 1080 = 1180, so the result is 1180 - 280 - 50 = 850.
    EXPECT_EQ(ShiftClickSyncMonitor::appKitFrame(Rect(1500, 0, 100, 50)), Rect(1500, 850, 100, 50));
    EXPECT_FALSE(ShiftClickSyncMonitor::appKitFrame(Rect(-500, 0, 100, 50)));

    // The display bounds are the ones the display number gives, not worked out from the frames.
    ScreenInfo moved = second;
    moved.displayBounds = Rect(1440, 0, 1920, 1080);
    sim().windowServer().setScreens({first, moved});
    // With the display's top now at 0 the frame touches it, which gives 1180 - 0 - 50 = 1130,
    // although the screen's own frame has not changed.
    EXPECT_EQ(ShiftClickSyncMonitor::appKitFrame(Rect(1500, 0, 100, 50)), Rect(1500, 1130, 100, 50));

    // A screen without a display number has no bounds to find: a frame only on it is on no screen,
    // as the widget's visibility rule counts no window on it either.
    ScreenInfo unnumbered = second;
    unnumbered.displayNumber = std::nullopt;
    sim().windowServer().setScreens({first, unnumbered});
    EXPECT_FALSE(ShiftClickSyncMonitor::appKitFrame(Rect(1500, 0, 100, 50)));
    EXPECT_EQ(ShiftClickSyncMonitor::appKitFrame(Rect(100, 20, 200, 50)), Rect(100, 830, 200, 50));
    // The first screen loses its number too. Its bounds are still filled in, yet the frame
    // converted just above now has no result, so the number decides and there is no fallback to
    // the main screen.
    sim().windowServer().setScreens({ScreenInfo{first.frame, first.visibleFrame, std::nullopt, first.displayBounds}});
    EXPECT_FALSE(ShiftClickSyncMonitor::appKitFrame(Rect(100, 20, 200, 50)));
}

// The copy's reader gives Lightroom's own switch, and nothing while Lightroom is not in front or
// while the switch is unknown (the menu item's check mark is no answer for it).
TEST_F(ShiftClickSyncMonitorTest, TheCopyReadsTheSwitchOnlyWhileLightroomIsInFrontAndTheSwitchIsKnown) {
    auto& lightroom = sim().lightroom();
    lightroom.setModule("develop");
    lightroom.setAutoSync(true);
    sim().windowServer().setPointerLocation(std::nullopt);
    // The monitor sets this reader when it is made, so the copy can use it without start() and
    // without the tap.
    ASSERT_TRUE(tracked.freshNativeAutoSyncForCopy);
    auto read = [this] { return tracked.freshNativeAutoSyncForCopy(); };

    EXPECT_EQ(read(), std::nullopt) << "unknown until the switch is found, though the menu item is checked";
    sim().settle();
    EXPECT_EQ(read(), true);
    lightroom.setAutoSync(false);
    EXPECT_EQ(read(), false);

    sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier));
    EXPECT_EQ(read(), std::nullopt) << "Lightroom is not in front";
    // Starting Lightroom again brings it to the front, and the switch is known at once, with no
    // need to settle. The answer is the off state set earlier, not an unknown one.
    lightroom.start(true);
    EXPECT_EQ(read(), false);

    lightroom.setAutoSyncSwitchMode(AutoSyncSwitchMode::stopsAnswering);
    EXPECT_EQ(read(), std::nullopt) << "a switch that stops answering is unknown, not off";
    // The service keeps the reader after the monitor is gone, so it must stay callable and answer
    // with nothing.
    monitor.reset();
    EXPECT_EQ(read(), std::nullopt) << "the monitor is gone";
}

// The Auto Sync item's search in a Settings menu that lists itself and the menu bar item above it
// among its items: each element is entered once, so it costs what the plain menus cost, finds the
// item where it is and ends without it where it is not.
TEST_F(ShiftClickSyncMonitorTest, TheAutoSyncItemSearchEntersEachMenuElementOnce) {
    sim().lightroom().setModule("develop");
    auto& accessibility = sim().accessibility();
    const auto labels = LightroomLabels::current();
    const auto bar = accessibility.elementFor(sim().lightroom().menus().menuBar());
    const auto item = sim().lightroom().menus().item("Settings/Enable Auto Sync");
    ASSERT_TRUE(item);
    const auto menu = item->parent();
    // The item is present in the first round and renamed in the second. The order matters, as the
    // rename is not undone.
    for (bool present : {true, false}) {
        SCOPED_TRACE(present ? "item present" : "item renamed");
        if (!present) item->set(AXAttribute::title, "Something Else");
        accessibility.resetCounters();
        // A search through the plain menus gives the message count that the looped search is
        // measured against in the same round.
        const auto plain = NativeAutoSyncReader::findItem(bar, labels);
        const int plainMessages = accessibility.messageCount();
        EXPECT_EQ(plain != nullptr, present);

        const auto items = menu->children();
        auto looped = items;
        // Both insertions go to the front, so the list becomes the menu itself, its parent, then
        // the real items. The search meets the two loops before the item it wants.
        looped.insert(looped.begin(), menu->parent());
        looped.insert(looped.begin(), menu);
        menu->setNodes(AXAttribute::children, looped);
        accessibility.resetCounters();
        const auto found = NativeAutoSyncReader::findItem(bar, labels);
        EXPECT_EQ(found != nullptr, present);
        if (present) {
            EXPECT_TRUE(axEqual(found, accessibility.elementFor(item)));
        }
        // The two added entries may cost one message each at most. Entering either of them again
        // would repeat the messages for its children and exceed this limit.
        EXPECT_LE(accessibility.messageCount(), plainMessages + 2);
        // The plain children are put back so that the next round takes its baseline from a menu
        // without loops.
        menu->setNodes(AXAttribute::children, items);
    }
}

// Only a Boolean false keeps a Lightroom element from being pressed.
TEST_F(PlatformTest, AnElementIsEnabledUnlessItSaysFalse) {
    auto app = sim().accessibility().application(600);
    auto item = app->addChild(AXRole::menuItem);
    auto element = sim().accessibility().elementFor(item);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool enabled;
    };
    // The cases share one element and run in order, each replacing what the last one left. A
    // number 0, the text "false" and a read error all count as enabled, because only a Boolean
    // false is a clear no.
    const Case cases[] = {
        {"missing", [&] { item->remove(AXAttribute::enabled); }, true},
        {"true", [&] { item->set(AXAttribute::enabled, true); }, true},
        {"false", [&] { item->set(AXAttribute::enabled, false); }, false},
        {"the number 0", [&] { item->set(AXAttribute::enabled, 0); }, true},
        {"text", [&] { item->set(AXAttribute::enabled, "false"); }, true},
        {"unreadable", [&] { item->setError(AXAttribute::enabled, kAXErrorCannotComplete); }, true},
    };
    for (const auto& c : cases) {
        c.arrange();
        EXPECT_EQ(axElementEnabled(element), c.enabled) << c.name;
    }
}

}  // namespace
}  // namespace kestrune
