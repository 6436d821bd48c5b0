/*
 * Builds the four-column line used for rows and the column header, and the transparent button that
 * explains a field instead of letting it react. A line makes one frame per column, each with its
 * own inner layout, and later only swaps the frames' contents. A hint is found again through the
 * field's parent, so applying twice updates the same button, and an event filter on the field
 * keeps the button over it.
 */
#include "Kestrune/ShortcutEditor/AssignmentLine.hpp"

#include "Kestrune/ShortcutEditor/AssignmentRowStyle.hpp"
#include "Kestrune/ShortcutEditor/ShortcutEditorPalette.hpp"

#include <QEvent>
#include <QHBoxLayout>

namespace kestrune {

AssignmentLine::AssignmentLine(QWidget* parent) : QWidget(parent) {
    setFont(ShortcutEditorPalette::systemFont(AssignmentRowStyle::kFontSize));
    setMinimumHeight(int(AssignmentRowStyle::kMinimumHeight));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(AssignmentRowStyle::kColumnGap));
    // A width of 0 marks the flexible description column.
    const int widths[4] = {int(AssignmentRowStyle::kKeyColumn), int(AssignmentRowStyle::kLightroomColumn), 0,
                           int(AssignmentRowStyle::kControlsColumn)};
    for (int index = 0; index < 4; ++index) {
        auto* frame = new QWidget(this);
        auto* inside = new QHBoxLayout(frame);
        inside->setContentsMargins(0, 0, 0, 0);
        inside->setSpacing(6);
        if (widths[index] > 0) {
            frame->setFixedWidth(widths[index]);
        } else {
            // Ignored keeps a long description from widening the line; the stretch of 1 below then
            // gives the column whatever the fixed ones leave.
            frame->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        }
        layout->addWidget(frame, widths[index] > 0 ? 0 : 1, Qt::AlignVCenter);
        columns_[index] = frame;
    }
}

void AssignmentLine::place(int index, QWidget* widget) {
    auto* inside = static_cast<QHBoxLayout*>(columns_[index]->layout());
    while (auto* item = inside->takeAt(0)) {
        // Deletion waits for the event loop, so a widget may be replaced from within its own
        // signal.
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    if (!widget) return;
    widget->setParent(columns_[index]);
    // Spare room goes before the controls, which makes them trailing, and after the key and
    // Lightroom widgets, which keeps them leading. The description takes the spare room itself.
    if (index == 3) inside->addStretch(1);
    inside->addWidget(widget, index == 2 ? 1 : 0, Qt::AlignVCenter);
    if (index != 3 && index != 2) inside->addStretch(1);
    // setParent hides a widget, so it has to be shown again.
    widget->show();
}

// --- Field hint ---

// The hint lies beside the field in its parent, over it: a disabled field disables its children, and
// the hint must take clicks exactly while the field is disabled.
ShortcutFieldHint::ShortcutFieldHint(QWidget* field) : QPushButton(field->parentWidget()), field_(field) {
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setObjectName("ShortcutFieldHint");
    field->installEventFilter(this);
    follow();
}

ShortcutFieldHint* ShortcutFieldHint::of(const QWidget* field) {
    if (!field->parentWidget()) return nullptr;
    // Several fields may share a parent, so the name only narrows the search and field_ decides
    // whose hint it is.
    for (auto* child : field->parentWidget()->findChildren<QWidget*>("ShortcutFieldHint", Qt::FindDirectChildrenOnly)) {
        auto* hint = dynamic_cast<ShortcutFieldHint*>(child);
        if (hint && hint->field_ == field) return hint;
    }
    return nullptr;
}

ShortcutFieldHint* ShortcutFieldHint::apply(QWidget* field, const std::optional<std::string>& message,
                                            std::function<void(const std::string&)> action) {
    auto* hint = of(field);
    if (!message || !field->parentWidget()) {
        delete hint;
        return nullptr;
    }
    if (!hint) {
        hint = new ShortcutFieldHint(field);
        // Connected once, on creation. The handler reads action_ and message_ at click time, so
        // later calls can replace both without connecting again.
        connect(hint, &QPushButton::clicked, hint, [hint] {
            if (hint->action_) hint->action_(hint->message_);
        });
    }
    hint->message_ = *message;
    hint->action_ = std::move(action);
    hint->setAccessibleName(QString::fromStdString(*message));
    hint->follow();
    return hint;
}

void ShortcutFieldHint::follow() {
    if (!field_) return;
    setGeometry(field_->geometry());
    // Asks relative to the parent, so the hint is not marked hidden merely because the whole page
    // is not on screen yet.
    setVisible(field_->isVisibleTo(parentWidget()));
    raise();
}

bool ShortcutFieldHint::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: follow(); break;
        // The hint's geometry only makes sense in the field's old parent, so it goes, and a new
        // one must be applied.
        case QEvent::ParentChange: deleteLater(); break;
        default: break;
        }
    }
    return QPushButton::eventFilter(watched, event);
}

}  // namespace kestrune
