#pragma once

#include <QCheckBox>

#include <filesystem>
#include <functional>
#include <optional>

class QMimeData;

namespace kestrune {

class SimulatedSession;

// The side strip's switch of the Accessibility permission, the session's stand-in for System
// Settings' Accessibility list: ticking it grants the permission, and an application dragged onto
// it is added as the list adds one, which grants the permission when it is this application's own
// bundle (what the permission guide's drag row offers). While such a drag hovers over it, the
// switch is marked. Main thread.
class AccessibilitySwitch final : public QCheckBox {
public:
    static constexpr const char* kTitle = "Accessibility permission granted";

    // `changed` runs after a tick or a drop changed the permission.
    AccessibilitySwitch(SimulatedSession& session, std::function<void()> changed, QWidget* parent = nullptr);

    // The dropped application this switch takes: the first local file address that is this
    // application's bundle, or none.
    static std::optional<std::filesystem::path> applicationIn(const QMimeData* data);
    // Whether a drag the switch would take hovers over it.
    bool isDropMarked() const { return marked_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void mark(bool on);

    SimulatedSession& session_;
    std::function<void()> changed_;
    bool marked_ = false;
};

}  // namespace kestrune
