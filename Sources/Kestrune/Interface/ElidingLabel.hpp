#pragma once

#include <QLabel>
#include <QString>

namespace kestrune {

// A one-line label that shows its whole text where the width it is given holds it, and otherwise
// that text cut with "…" (at its end or in its middle) to that width, the whole text in its tool
// tip. It asks for the width of its whole text and can be narrowed to nothing.
class ElidingLabel : public QLabel {
public:
    explicit ElidingLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    void setFullText(const std::string& text) { setFullText(QString::fromStdString(text)); }
    const QString& fullText() const { return full_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();
    Qt::TextElideMode mode_;
    QString full_;
};

}  // namespace kestrune
