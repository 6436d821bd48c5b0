#pragma once

#include <QDialog>

#include <functional>

namespace kestrune {

// A sheet of the support pages: a dialog of a fixed size, modal to its parent's window only,
// shown without blocking. Where the window system draws a title bar over it, the bar names the
// sheet. It goes away when it closes (Escape closes it too) and then runs `closed`, which clears
// the presenter's flag.
class SupportSheet : public QDialog {
public:
    SupportSheet(QWidget* parent, QSize size, const char* title);
    ~SupportSheet() override;
    void present();

    std::function<void()> closed;

private:
    bool reported_ = false;
    void report();
};

}  // namespace kestrune
