#pragma once

#include "LiveSession/SimulatedLightroomDialog.hpp"
#include "Platform/Geometry.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/SessionEvent.hpp"

#include <QImage>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QSize;
class QVBoxLayout;

namespace kestrune {

class SimulatedMac;
class SimulatedAXNode;
class LiveLightroomPlugin;

// The simulated Lightroom made visible: a window that draws what the simulated session's
// Lightroom holds — its module (and the Library's view), the filmstrip with the current photo, the
// selection and the photos' star ratings, the photo developed with its exposure, white balance and
// straighten angle, and every element of its
// Accessibility tree that has a frame (the Develop panels' captions, sliders and fields, the
// buttons and switches of the panel foot) where the tree places it, its dialogs as real dialogs
// above the window (see SimulatedLightroomDialog) — and a side strip
// with the session as the system sees it: the frontmost application, the Accessibility permission
// (a switch), the plug-in's state when one is shown (switches) and the last events Lightroom
// received. Keys, modifier changes, mouse actions and wheel turns over
// the drawing go into the session's event stream at the head of the tap chain, at the point of the
// simulated screen under the mouse; the window keeps no state of its own beyond its drawing.
// Main thread.
class SimulatedLightroomWindow : public QWidget {
public:
    static constexpr const char* kTitle = "Lightroom Classic (simulated)";
    // How many received events the side strip lists.
    static constexpr std::size_t kReceivedShown = 12;
    // How often the window compares what it draws with the session, in seconds.
    static constexpr double kRefreshInterval = 0.25;

    // `loop` paces the redraws: every quarter of a second the window repaints if what it draws
    // changed.
    SimulatedLightroomWindow(SimulatedMac& mac, RunLoop& loop);
    ~SimulatedLightroomWindow() override;

    // The drawing of Lightroom's main window (the part that takes input).
    QWidget* canvas() const;
    // The point of the simulated screen under a point of the canvas, and back.
    Point screenPoint(QPointF canvasPoint) const;
    QPointF canvasPoint(Point screen) const;
    // The window's size that shows Lightroom's main window whole, at the largest scale up to 1
    // that fits in `available` (a screen's area for windows) with room for a window manager's
    // title bar and borders.
    QSize fittingSize(QSize available) const;
    // Where the window shows the simulated screen on the window system's: the application's
    // windows placed by the session's coordinates follow it (SessionScreen) while the window is
    // shown, and take the identity back when it closes.
    void placeSessionScreen();
    // Repaints now if what the window draws changed since the last drawing; answers whether it did.
    // The menu bar follows Lightroom's menus at a change of the drawing or every second call.
    bool refresh();
    // The side strip's lines of the events Lightroom received, newest first.
    std::vector<std::string> receivedLines() const;
    // Draws the canvas into an image of its size.
    QImage drawCanvas();
    // The window's menu bar: Lightroom's menus as its Accessibility tree shows them; choosing an
    // item presses it there.
    QMenuBar* menuBar() const { return menuBar_; }
    // Lightroom's open dialogs as the window shows them; they follow their elements at every
    // refresh.
    SimulatedLightroomDialogs& dialogs() const { return *dialogs_; }
    // The side strip's note under the permission switch, shown while Kestrune asked for the
    // Accessibility permission and it is not granted: the session has no System Settings window,
    // so the switch is where the user grants it.
    QLabel* accessibilityHint() const { return trustHint_; }
    // The side strip's note of the system beeps Kestrune played, which the session cannot sound
    // (a key it swallowed, say); hidden until the first.
    QLabel* beepNote() const { return beeped_; }
    // Called when the user closes the window.
    std::function<void()> onClose;
    // Adds the plug-in's switches to the side strip: running, silent, and a button for a new run.
    void showPlugin(LiveLightroomPlugin& plugin);

    // One line of the received-events list: the event and how it came ("posted", the
    // application's own tag).
    static std::string describe(const SessionEvent& event, bool posted);

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The window system activating this window activates the simulated Lightroom, as a click on
    // an application's window does on macOS.
    void changeEvent(QEvent* event) override;

private:
    class Canvas;
    struct Received;
    void inject(const SessionEvent& event);
    std::size_t signature() const;
    // Kestrune asked for the Accessibility permission: a prompt, or System Settings opened at it.
    bool accessibilityAsked() const;
    void updateStrip();
    void updateMenus();
    void fillMenu(QMenu& menu, const std::shared_ptr<SimulatedAXNode>& node);

    SimulatedMac& mac_;
    Canvas* canvas_ = nullptr;
    QLabel* frontmost_ = nullptr;
    QCheckBox* trusted_ = nullptr;
    QLabel* trustHint_ = nullptr;
    // The last address or file the session was asked to open (it has no browser or text editor to
    // show it in); hidden until there is one.
    QLabel* opened_ = nullptr;
    QLabel* beeped_ = nullptr;
    QVBoxLayout* strip_ = nullptr;
    LiveLightroomPlugin* plugin_ = nullptr;
    QCheckBox* pluginRunning_ = nullptr;
    QCheckBox* pluginSilent_ = nullptr;
    QPushButton* pluginRestart_ = nullptr;
    QListWidget* received_ = nullptr;
    QWidget* stripArea_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    std::size_t menusShown_ = 0;
    // The menu bar element the shown menus press: a Lightroom started again has a new one with the
    // same titles, and menus left on the old one would press nothing.
    std::weak_ptr<SimulatedAXNode> menuBarShown_;
    std::shared_ptr<Received> log_;
    TimerHandle timer_;
    std::size_t drawn_ = 0;
    std::size_t ticks_ = 0;
    // The hash of the windows' elements and the Accessibility revision it was taken at, and the
    // revision the menus were last compared at: an unchanged tree is not walked again.
    mutable std::optional<std::uint64_t> windowsRevision_;
    mutable std::size_t windowsHash_ = 0;
    std::optional<std::uint64_t> menusRevision_;
    std::unique_ptr<SimulatedLightroomDialogs> dialogs_ = std::make_unique<SimulatedLightroomDialogs>(mac_, *this);
};

}  // namespace kestrune
