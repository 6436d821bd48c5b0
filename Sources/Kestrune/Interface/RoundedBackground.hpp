#pragma once

#include <QColor>
#include <QWidget>

namespace kestrune {

// A plain view filled with one colour in a rectangle with rounded corners: the backdrop of
// hints, notices and similar small surfaces.
class RoundedBackground : public QWidget {
public:
    RoundedBackground(QColor fill, double radius, QWidget* parent = nullptr, Qt::WindowFlags flags = {});

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    double radius_;
};

}  // namespace kestrune
