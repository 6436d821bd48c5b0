#pragma once

#include "Platform/LocalEvents.hpp"

#include <QObject>

#include <cstdint>
#include <optional>

class QKeyEvent;
class QWidget;

namespace kestrune {

// Hands the Qt application's key and left-mouse-down events to the application object's local
// event monitors before any widget sees them, and drops those a monitor swallows. Events are taken
// where the window system delivers them, at the window: key codes from the X11 key position, else
// (QTest's events carry none) from the Qt key on its US position; Control reads as Command, Meta as
// Control and Alt as Option, as Qt does on macOS; the unmodified characters come from the session's
// selected input source. A press of a modifier key alone is a flags change. Main thread.
class LocalEventBridge : public QObject {
public:
    // A top-level widget with this property set to true stands for another application of the
    // simulated session: the bridge leaves its events alone.
    static constexpr const char* kOtherApplicationProperty = "kestruneOtherApplication";
    // Installs the bridge on the running Qt application once; later calls do nothing.
    static void install();

    // The macOS key code of an X11 key code, or of a Qt key (on its US position) when there is none.
    static std::optional<std::uint16_t> keyCode(std::uint32_t nativeScanCode, int qtKey, bool keypad);
    // SessionEventFlags bits of Qt modifiers.
    static std::uint64_t flags(Qt::KeyboardModifiers modifiers);
    // The event as the monitors see it; none for events they do not see. A key held down gives one
    // key-down, repeated key-downs marked as repeats and one key-up, as the system delivers it:
    // the window system's repeated releases (and any repeat of a modifier key) give none.
    static std::optional<LocalEvent> localEvent(const QKeyEvent& event, const QWidget* window);
    // The top-level widget whose window this is; null for none.
    static QWidget* widgetOfWindow(const QObject* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

}  // namespace kestrune
