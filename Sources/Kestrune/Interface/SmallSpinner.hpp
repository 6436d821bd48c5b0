#pragma once

#include <QWidget>

namespace kestrune {

// A small indeterminate progress indicator (16 by 16), drawn still: the work it stands for moves
// the view on. Read by Accessibility as "In progress".
class SmallSpinner final : public QWidget {
public:
    explicit SmallSpinner(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kestrune
