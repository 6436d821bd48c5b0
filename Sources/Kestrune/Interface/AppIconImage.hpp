#pragma once

#include <QImage>
#include <QWidget>

class QPainter;

#include <string>

namespace kestrune {

struct NamedImage;

// The application icon, stretched to the frame its container gives it and drawn smoothly: the
// bundle's icon, else the image registered under the application-icon name, else the "app.fill"
// symbol in the secondary colour. Hidden from Accessibility.
class AppIconImage final : public QWidget {
public:
    explicit AppIconImage(QWidget* parent = nullptr);
    // The picture drawn; null when the symbol stands in.
    const QImage& image() const { return image_; }

    // The largest picture of an icon file (its PNG elements); null when it holds none.
    static QImage decode(const std::string& icns);
    // The application icon's picture: the bundle's, else the registered one; null when neither is.
    static QImage picture();
    // Draws `picture` smoothly over `area`, or the symbol that stands in for a null one in `fallback`.
    static void draw(QPainter& painter, const QRectF& area, const QImage& picture, const QColor& fallback);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

}  // namespace kestrune
