#pragma once

#include <QColor>
#include <QWidget>

#include <string>

namespace kestrune {

// Colours and small drawings the setup surfaces share.
struct SetupDrawing {
    // The user's accent colour.
    static QColor accent();
    static QColor withAlpha(QColor colour, double alpha);
    static QColor red() { return QColor(255, 59, 48); }
};

// A symbol of the shared icon set in a fixed box; its name and colour can change.
class SymbolView : public QWidget {
public:
    SymbolView(std::string name, double size, QColor colour, bool bold = false, QWidget* parent = nullptr);
    void setSymbol(std::string name, QColor colour);
    const std::string& symbol() const { return name_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    QColor colour_;
    bool bold_;
};

}  // namespace kestrune
