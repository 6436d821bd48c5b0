#pragma once

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QHBoxLayout;

namespace kestrune {

// One line of the editor's four columns: key (90 pt, leading), Lightroom (98 pt, leading),
// description (the rest, leading) and controls (86 pt, trailing), 24 pt apart, at least 32 high,
// in the system font at 13 pt. Rows and the page's column header are made of it.
class AssignmentLine : public QWidget {
public:
    explicit AssignmentLine(QWidget* parent = nullptr);
    // Puts a widget into a column (it becomes the line's child); a column holds one widget.
    void setKey(QWidget* widget) { place(0, widget); }
    void setLightroom(QWidget* widget) { place(1, widget); }
    void setDescription(QWidget* widget) { place(2, widget); }
    void setControls(QWidget* widget) { place(3, widget); }
    // The frame of a column, for layout checks and for the column header.
    QWidget* column(int index) const { return columns_[index]; }

private:
    void place(int index, QWidget* widget);
    QWidget* columns_[4] = {};
};

// Makes a field explain itself instead of reacting: a transparent button laid over the whole field
// (beside it in the same parent, so that it works over a disabled field) takes every click and hands the message to `action` (the page's hint toggle); its accessibility
// label is the message. Without a message the field is left as it is (an earlier hint goes).
class ShortcutFieldHint : public QPushButton {
public:
    static ShortcutFieldHint* apply(QWidget* field, const std::optional<std::string>& message,
                                    std::function<void(const std::string&)> action);
    static ShortcutFieldHint* of(const QWidget* field);
    const std::string& message() const { return message_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override {}

private:
    explicit ShortcutFieldHint(QWidget* field);
    void follow();
    QPointer<QWidget> field_;
    std::string message_;
    std::function<void(const std::string&)> action_;
};

}  // namespace kestrune
