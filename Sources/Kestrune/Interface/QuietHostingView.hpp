#pragma once

#include <QWidget>

namespace kestrune {

// The host of the application's floating pages (the settings window's tab pages, the tour card,
// the permission guide): it is no Accessibility element, reports no children and answers every
// hit test with nothing, so that Accessibility reads and hit tests aimed at Lightroom beneath are
// not answered by the application's own windows.
class QuietHostingView : public QWidget {
public:
    explicit QuietHostingView(QWidget* root = nullptr, QWidget* parent = nullptr);
    QWidget* rootView() const { return root_; }

private:
    QWidget* root_;
};

}  // namespace kestrune
