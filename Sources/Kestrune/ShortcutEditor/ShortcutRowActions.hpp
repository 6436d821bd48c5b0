#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace kestrune {

// The controls column of a row: the on/off switch (30 × 24) when the row can be switched, the
// remove button (24 × 24) when it can be removed, and always a blank 24 × 24, so that the switches
// and buttons of all rows stand in the same columns. A missing control leaves a blank of its width.
struct ShortcutRowActions {
    class View;
    enum class Slot { powerSwitch, trash, blank };
    struct Piece {
        Slot slot;
        int width;
        bool operator==(const Piece&) const = default;
    };

    std::string name;
    bool enabled = true;
    std::function<void()> toggle;
    std::function<void()> remove;

    std::vector<Piece> pieces() const;
    // "Remove: " and the name.
    std::string removeLabel() const;
};

// The mini on/off switch: it shows the state it is given and keeps none of its own; flipping it asks
// the row to change (the switch follows once the row is drawn again).
class ShortcutPowerSwitch : public QAbstractButton {
public:
    explicit ShortcutPowerSwitch(QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return on_; }
    std::function<void()> flipped;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

private:
    bool on_ = false;
};

class ShortcutRowActions::View : public QWidget {
public:
    explicit View(QWidget* parent = nullptr);
    void update(const ShortcutRowActions& actions);
    // The switch and the remove button while shown, else null.
    ShortcutPowerSwitch* powerSwitch() const;
    QAbstractButton* trashButton() const;

private:
    ShortcutPowerSwitch* switch_ = nullptr;
    QAbstractButton* trash_ = nullptr;
    QWidget* switchBlank_ = nullptr;
    QWidget* trashBlank_ = nullptr;
    std::function<void()> toggle_;
    std::function<void()> remove_;
};

}  // namespace kestrune
