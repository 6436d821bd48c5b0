/*
 * Ties a check box to the session's Accessibility permission, by tick and by drag and drop. The
 * drag and drop handlers ask applicationIn whether the data holds this application's bundle, and
 * mark keeps the highlight in step. A taken drop enters the session's list first and then ticks
 * the box, so a change of the box runs the toggled handler on both paths.
 */
#include "LiveSession/AccessibilitySwitch.hpp"

#include "Simulator/SimulatedSession.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace kestrune {

AccessibilitySwitch::AccessibilitySwitch(SimulatedSession& session, std::function<void()> changed, QWidget* parent)
    : QCheckBox(kTitle, parent), session_(session), changed_(std::move(changed)) {
    setAcceptDrops(true);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QCheckBox::toggled, this, [this](bool on) {
        // A drop may have granted the permission before it ticks the box; asking first avoids
        // setting it again.
        if (session_.isProcessTrusted() != on) session_.setTrusted(on);
        if (changed_) changed_();
    });
}

std::optional<std::filesystem::path> AccessibilitySwitch::applicationIn(const QMimeData* data) {
    if (!data || !data->hasUrls()) return std::nullopt;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const std::filesystem::path path = url.toLocalFile().toStdString();
        if (SimulatedSession::isOwnBundle(path)) return path;
    }
    return std::nullopt;
}

void AccessibilitySwitch::dragEnterEvent(QDragEnterEvent* event) {
    if (!applicationIn(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    mark(true);
}

void AccessibilitySwitch::dragMoveEvent(QDragMoveEvent* event) {
    if (applicationIn(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void AccessibilitySwitch::dragLeaveEvent(QDragLeaveEvent* event) {
    mark(false);
    QCheckBox::dragLeaveEvent(event);
}

void AccessibilitySwitch::dropEvent(QDropEvent* event) {
    // Qt sends a drop in place of a leave, so the highlight must go here too.
    mark(false);
    const auto application = applicationIn(event->mimeData());
    if (!application || !session_.addToAccessibilityList(*application)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // toggled stays silent when the box is already ticked, so changed_ is also called directly.
    setChecked(true);
    if (changed_) changed_();
}

void AccessibilitySwitch::mark(bool on) {
    if (marked_ == on) return;
    marked_ = on;
    setStyleSheet(on ? "QCheckBox { background: rgba(0, 122, 255, 50); border: 1px solid rgb(0, 122, 255); border-radius: 4px; }"
                     : QString());
}

}  // namespace kestrune
