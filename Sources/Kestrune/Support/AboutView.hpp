#pragma once

#include "Kestrune/Connection/ConnectionSnapshot.hpp"

#include <QWidget>

class QLabel;

namespace kestrune {

// The "About" page of the settings window, over the latest connection snapshot and the
// Accessibility trust: its connection problem banner shows while the issue is neither
// `lightroomClosed` nor `ready`, and is the control the settings pointer outlines.
//
// Stand-in until support is built: the page's title and the problem banner.
class AboutView final : public QWidget {
public:
    AboutView(const ConnectionSnapshot& connection, bool accessibility, QWidget* parent = nullptr);
    // Takes the settings view's current state.
    void update(const ConnectionSnapshot& connection, bool accessibility);
    QLabel* banner() const { return banner_; }

private:
    QLabel* banner_;
};

}  // namespace kestrune
