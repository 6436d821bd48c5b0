#pragma once

#include <QWidget>

namespace kestrune {

// The drag handle of the application's floating panels: three short bars that move the panel
// while it is unlocked. A press starts the panel's own drag loop; the position is saved once,
// when the button is released. Locked, it does nothing, shows the arrow cursor and says so.
class PanelDragHandle : public QWidget {
public:
    static constexpr const char* kDragTip = "Drag the panel";
    static constexpr const char* kLockedTip = "Position is locked";
    static constexpr const char* kDarkAppearance = "NSAppearanceNameDarkAqua";
    static constexpr const char* kLightAppearance = "NSAppearanceNameAqua";

    PanelDragHandle(bool isLocked, bool isDark, QWidget* parent = nullptr);

    // Brings the handle in line with the value it shows: the lock first, then the appearance.
    void setState(bool isLocked, bool isDark);
    bool isLocked() const { return isLocked_; }
    const char* appearanceName() const { return appearance_; }

    // Applies the lock to the enclosing panel (movable exactly while unlocked, never by its
    // background), the tooltip and the cursor.
    void updateLock();
    // A press on the handle.
    void mouseDown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool isLocked_ = false;
    const char* appearance_ = kLightAppearance;
};

}  // namespace kestrune
