#include "Kestrune/Interface/AppIconImage.hpp"

#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Foundation/KestruneBranding.hpp"
#include "Platform/ApplicationHost.hpp"
#include "Platform/Platform.hpp"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <cstdint>

namespace kestrune {
namespace {

std::uint32_t bigEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

}  // namespace

AppIconImage::AppIconImage(QWidget* parent) : QWidget(parent), image_(picture()) {
    setAccessibleName(QString());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QImage AppIconImage::picture() {
    auto& platform = Platform::current();
    auto icon = KestruneBranding::icon(platform.mainBundle);
    if (!icon) icon = platform.application.imageNamed(kApplicationIconName);
    return icon ? decode(icon->bytes) : QImage();
}

QImage AppIconImage::decode(const std::string& icns) {
    // An icon file: "icns", its length, then elements of a four-letter type, their own length
    // (header included) and data; the larger sizes hold PNG data.
    static const std::string png("\x89PNG\r\n\x1a\n", 8);
    QImage best;
    if (icns.size() < 8 || icns.compare(0, 4, "icns") != 0) return best;
    const std::size_t end = std::min<std::size_t>(icns.size(), bigEndian32(icns, 4));
    std::size_t at = 8;
    while (at + 8 <= end) {
        const std::size_t length = bigEndian32(icns, at + 4);
        if (length < 8 || length > end - at) break;
        if (length > 8 + png.size() && icns.compare(at + 8, png.size(), png) == 0) {
            // Read by Qt's own PNG reader: a format named with detection off asks none of the
            // image-format plug-ins, which would all be loaded to be asked.
            QByteArray data = QByteArray::fromRawData(icns.data() + at + 8, static_cast<qsizetype>(length - 8));
            QBuffer buffer(&data);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, "png");
            reader.setAutoDetectImageFormat(false);
            QImage image = reader.read();
            if (!image.isNull() && image.width() > best.width()) best = image;
        }
        at += length;
    }
    return best;
}

void AppIconImage::draw(QPainter& painter, const QRectF& area, const QImage& picture, const QColor& fallback) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!picture.isNull()) {
        painter.drawImage(area, picture);
        return;
    }
    SymbolIcons::paint(painter, "app.fill", area, fallback);
}

void AppIconImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor secondary = palette().color(QPalette::WindowText);
    secondary.setAlphaF(0.5);
    draw(painter, QRectF(rect()), image_, secondary);
}

}  // namespace kestrune
