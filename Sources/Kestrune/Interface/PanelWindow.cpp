/*
 * Gives panels their Qt window flags and handles through xcb what those flags leave open: the skip
 * states and the stacking. keepOutOfTaskbar, which prepare also calls, installs a filter that
 * writes the states at each Show, and skipsTaskbar reads them back from the X server. Without an
 * X11 connection the xcb steps are left out and a property on the widget answers skipsTaskbar.
 */
#include "Kestrune/Interface/PanelWindow.hpp"

#include <QEvent>
#include <QApplication>
#include <QGuiApplication>
#include <QObject>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kestrune::PanelWindow {
namespace {

constexpr const char* kPreparedProperty = "panelWindowSkipsTaskbar";

// Null before the application exists or when Qt runs on another platform than X11.
xcb_connection_t* x11Connection() {
    auto* application = qGuiApp;
    if (!application) return nullptr;
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    // The 0 lets the server create a name it does not know yet, so XCB_ATOM_NONE here means that
    // the request failed. The reply belongs to the caller and is freed below.
    auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

std::vector<xcb_atom_t> netWmState(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    std::vector<xcb_atom_t> states;
    // Reads up to 64 atoms. A window without the property answers with format 0, which leaves the
    // list empty.
    auto* reply = xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (reply && reply->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The length is in bytes and an atom takes four: 12 bytes make three atoms.
        states.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return states;
}

// Adds the skip states to the window's _NET_WM_STATE before it is mapped: the window manager reads
// them when it takes the window in, and Qt keeps the states it finds there when it adds its own.
void markSkipsTaskbar(QWidget& window) {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t property = atom(connection, "_NET_WM_STATE");
    // The property is replaced as a whole below, so the states already there are read first and
    // written back, and a skip state among them is not added twice.
    auto states = netWmState(connection, id, property);
    for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const xcb_atom_t state = atom(connection, name);
        if (state != XCB_ATOM_NONE && std::find(states.begin(), states.end(), state) == states.end()) states.push_back(state);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, property, XCB_ATOM_ATOM, 32, std::uint32_t(states.size()),
                        states.data());
    xcb_flush(connection);
}

// Marks the window again before each time it shows (a window manager drops the states of a window
// it no longer shows).
class ShowWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* window = static_cast<QWidget*>(watched);
            if (window->isWindow()) markSkipsTaskbar(*window);
        }
        // False lets the event go on to the window itself.
        return false;
    }
};

// The child of the root that holds `window`: the window manager's frame around it, or itself.
xcb_window_t topLevelOf(xcb_connection_t* connection, xcb_window_t window) {
    // For a window inside one frame, the first query yields the frame and the second yields the
    // root, so the frame is returned. A failed query ends the climb at the window reached so far.
    for (;;) {
        auto* reply = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (!reply) return window;
        const xcb_window_t parent = reply->parent;
        const xcb_window_t root = reply->root;
        std::free(reply);
        if (parent == root || parent == XCB_WINDOW_NONE) return window;
        window = parent;
    }
}

}  // namespace

Qt::WindowFlags flags(bool passesClicks) {
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint;
    if (passesClicks) flags |= Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint;
    return flags;
}

void prepare(QWidget& window) {
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    keepOutOfTaskbar(window);
}

void keepOutOfTaskbar(QWidget& window) {
    // The property keeps a second call from installing a second filter.
    if (window.property(kPreparedProperty).toBool()) return;
    window.setProperty(kPreparedProperty, true);
    // The window is the filter's parent and deletes it along with itself.
    window.installEventFilter(new ShowWatch(&window));
    // A window already on screen would otherwise stay unmarked until it is next shown.
    if (window.isVisible()) markSkipsTaskbar(window);
}

bool skipsTaskbar(const QWidget& window) {
    xcb_connection_t* connection = x11Connection();
    // internalWinId only looks the native window up, whereas winId would create one.
    if (!connection || window.internalWinId() == 0) return window.property(kPreparedProperty).toBool();
    const auto id = static_cast<xcb_window_t>(window.winId());
    const auto states = netWmState(connection, id, atom(connection, "_NET_WM_STATE"));
    return std::find(states.begin(), states.end(), atom(connection, "_NET_WM_STATE_SKIP_TASKBAR")) != states.end();
}

void stackPassingPanelsBelow(const QWidget& window) {
    xcb_connection_t* connection = x11Connection();
    if (!connection || window.internalWinId() == 0) return;
    // X restacks a window only against a true sibling. The passing panels are children of the
    // root, so the frame has to be named, not the window inside it.
    const xcb_window_t frame = topLevelOf(connection, static_cast<xcb_window_t>(window.internalWinId()));
    for (QWidget* panel : QApplication::topLevelWidgets()) {
        if (panel == &window || !panel->isVisible() || panel->internalWinId() == 0) continue;
        if (!panel->windowFlags().testFlag(Qt::X11BypassWindowManagerHint)) continue;
        // Each panel goes directly under the frame, so a later one in the list ends up above an
        // earlier one.
        const std::uint32_t values[] = {frame, XCB_STACK_MODE_BELOW};
        xcb_configure_window(connection, static_cast<xcb_window_t>(panel->internalWinId()),
                             XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    }
    xcb_flush(connection);
}

}  // namespace kestrune::PanelWindow
