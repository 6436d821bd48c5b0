#pragma once

#include "Kestrune/Interface/ViewFonts.hpp"
#include "Kestrune/Tour/TourDrawing.hpp"
#include "Support/PlatformTest.hpp"

#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <functional>
#include <string>

namespace kestrune::testing {

// A simulated platform whose pictures draw in the views' own font, installed from a package, so
// that text measures the same on every machine. With KESTRUNE_RENDER_DIR set, pictures are also
// written there as PNGs.
class TourTest : public PlatformTest {
protected:
    TourTest() { EXPECT_EQ(QFontInfo(ViewFonts::body()).family(), "Inter") << "the fonts-inter package provides the views' font"; }

    // Draws `draw` on a canvas of `width` × `height` points at `scale` pixels per point over a
    // transparent background.
    static QImage render(double width, double height, const std::function<void(QPainter&)>& draw, double scale = 2,
                         const std::string& name = {}) {
        QImage image(static_cast<int>(width * scale), static_cast<int>(height * scale),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(scale, scale);
        draw(painter);
        painter.end();
        if (const char* folder = std::getenv("KESTRUNE_RENDER_DIR"); folder && *folder && !name.empty()) {
            // Over a light window background, as a card shows it.
            QImage shown(image.size(), QImage::Format_ARGB32_Premultiplied);
            shown.fill(QColor(236, 236, 236));
            QPainter over(&shown);
            over.drawImage(0, 0, image);
            over.end();
            shown.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
        }
        return image;
    }

    // How many pixels of `area` (in points) lie within `tolerance` of `colour` and are opaque.
    static int pixelsNear(const QImage& image, QColor colour, QRectF area = {}, double scale = 2, int tolerance = 30) {
        QRect pixels = area.isNull() ? image.rect()
                                     : QRectF(area.topLeft() * scale, area.size() * scale).toAlignedRect() & image.rect();
        int count = 0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() > 200 && std::abs(pixel.red() - colour.red()) < tolerance &&
                    std::abs(pixel.green() - colour.green()) < tolerance &&
                    std::abs(pixel.blue() - colour.blue()) < tolerance) {
                    ++count;
                }
            }
        }
        return count;
    }

    // How many pixels of `area` are not fully transparent.
    static int inkedPixels(const QImage& image, QRectF area = {}, double scale = 2) {
        QRect pixels = area.isNull() ? image.rect()
                                     : QRectF(area.topLeft() * scale, area.size() * scale).toAlignedRect() & image.rect();
        int count = 0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) count += image.pixelColor(x, y).alpha() > 8 ? 1 : 0;
        }
        return count;
    }
};

}  // namespace kestrune::testing
