#pragma once

#include <QWidget>

namespace kestrune {

// The window-system side of the application's non-activating panels (the widget, tips, hints,
// covers, highlights): windows that float above the others, never take the focus and never stand
// for the application in a task bar or pager. Main thread.
namespace PanelWindow {

// The flags of a panel's window: a frameless tool window above the others that accepts no focus.
// A panel that lets every click through also bypasses the window manager, as a tooltip does: a
// frame of the window manager around it would take the clicks.
Qt::WindowFlags flags(bool passesClicks);

// Makes `window` (a top-level window) show without activating the application and, on an X
// display, asks the window manager each time it shows to leave it out of the task bar and the
// pager, as a panel of the session is.
void prepare(QWidget& window);

// Asks the window manager each time `window` shows to leave it out of the task bar and the pager,
// without changing how it takes the focus: a sheet, which belongs to the window it lies on.
void keepOutOfTaskbar(QWidget& window);

// Whether `window` asks the window manager to leave it out of the task bar: on an X display the
// state its window carries; elsewhere whether `prepare` took it in.
bool skipsTaskbar(const QWidget& window);

// Stacks each shown panel that the window manager leaves alone (the panels that let every click
// through) just below `window`'s frame on an X display, where a window of the window manager
// cannot rise above them: a modal window of the application stands above its floating panels.
void stackPassingPanelsBelow(const QWidget& window);

}  // namespace PanelWindow

}  // namespace kestrune
