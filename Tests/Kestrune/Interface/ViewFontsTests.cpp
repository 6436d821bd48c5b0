// The views' fonts: sized in pixels, one per point of the layouts, in the family the views draw in.
#include "Kestrune/Interface/MenuTextMetrics.hpp"
#include "Kestrune/Interface/SettingsCards.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace kestrune {
namespace {

TEST(ViewFontsTest, SizesArePixelsOnePerPointWhateverTheDotsPerInch) {
    EXPECT_EQ(QFontInfo(ViewFonts::body()).family(), "Inter") << "the fonts-inter package provides the views' font";
    struct Case {
        QFont font;
        double size;
    };
    const Case cases[] = {
        {ViewFonts::body(), 13},       {ViewFonts::title3(), 15},           {ViewFonts::callout(), 12},
        {ViewFonts::caption(), 10},    {ViewFonts::menuFont(true, false), 13}, {ViewFonts::system(24, QFont::DemiBold), 24},
        {ViewFonts::monospaced(9), 9}, {ViewFonts::resized(ViewFonts::body(), 17), 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font.toString().toStdString());
        EXPECT_EQ(c.font.pixelSize(), static_cast<int>(c.size));
        EXPECT_DOUBLE_EQ(ViewFonts::size(c.font), c.size);
        // Drawn on a picture of 72 and of 192 dots per inch alike: as many pixels tall.
        for (const int dpi : {72, 192}) {
            QImage picture(10, 10, QImage::Format_RGB32);
            picture.setDotsPerMeterX(static_cast<int>(dpi / 0.0254));
            picture.setDotsPerMeterY(static_cast<int>(dpi / 0.0254));
            EXPECT_EQ(QFontInfo(QFont(c.font, &picture)).pixelSize(), static_cast<int>(c.size)) << dpi << " dpi";
        }
    }
    EXPECT_EQ(QApplication::font().pixelSize(), 13) << "widgets that set no font draw in the body font";
    EXPECT_EQ(QApplication::font().family(), ViewFonts::family());
}

// Choosing the views' font for the application reads no font of the system: that waits until a
// text is drawn. Checked in a fresh run of this program, whose start chose the font and drew
// nothing yet (the font configuration's caches are mapped once fonts are read).
TEST(ViewFontsDeathTest, ChoosingTheApplicationFontReadsNoFonts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ViewFonts::useForApplication();
            std::ifstream maps("/proc/self/maps");
            for (std::string line; std::getline(maps, line);) {
                if (line.find("fontconfig/") == std::string::npos && line.find("/fonts/") == std::string::npos) continue;
                std::fprintf(stderr, "mapped: %s\n", line.c_str());
                std::exit(2);
            }
            std::exit(QApplication::font().family() == "Inter" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ViewFontsTest, AHalfSizeIsDrawnAtTheNextWholePixelAsWideAsItsOwnSize) {
    const QString text = "White balance";
    const double ten = QFontMetricsF(ViewFonts::system(10, QFont::Medium)).horizontalAdvance(text);
    for (const double size : {9.5, 10.5, 7.5, 11.5}) {
        const QFont font = ViewFonts::system(size, QFont::Medium);
        SCOPED_TRACE(size);
        EXPECT_EQ(font.pixelSize(), static_cast<int>(size + 0.5)) << "never smaller than its size";
        EXPECT_NEAR(ViewFonts::size(font), size, 0.005 * size) << "its width in whole per cent";
        EXPECT_NEAR(QFontMetricsF(font).horizontalAdvance(text), ten * size / 10, 0.01 * ten * size / 10)
            << "as wide as the size asks";
    }
    EXPECT_LT(QFontMetricsF(ViewFonts::system(9.5)).horizontalAdvance(text),
              QFontMetricsF(ViewFonts::system(10)).horizontalAdvance(text));
}

TEST(ViewFontsTest, AShrinkingTextScalesOnlyAsFarAsItNeedsAndItsMinimum) {
    const QFont font = ViewFonts::system(12);
    const QString text = "\u2318\u21e7F12";
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    EXPECT_DOUBLE_EQ(ViewFonts::fittingScale(font, text, width + 1, 0.7), 1) << "room enough";
    EXPECT_NEAR(ViewFonts::fittingScale(font, text, width * 0.8, 0.7), 0.8, 1e-9);
    EXPECT_DOUBLE_EQ(ViewFonts::fittingScale(font, text, width * 0.5, 0.7), 0.7) << "never below its minimum";
    EXPECT_DOUBLE_EQ(ViewFonts::fittingScale(font, "", 0, 0.7), 1);
}

// A countdown in a menu keeps its width as its figures change: the views' font draws figures of
// different widths ("1" is narrower than "4"), so the figures are set in cells of one width.
TEST(ViewFontsTest, FiguresOfOneWidthKeepACountdownsWidthAndDrawEachDigitInItsCell) {
    const QFont font = ViewFonts::menuFont(false, true);
    ASSERT_NE(QFontMetricsF(font).horizontalAdvance("11"), QFontMetricsF(font).horizontalAdvance("48"))
        << "a font with figures of one width already";
    const double width = menuTextSize("Next check in 48 s", false, true).width;
    for (const char* text : {"Next check in 11 s", "Next check in 07 s", "Next check in 90 s"}) {
        EXPECT_DOUBLE_EQ(menuTextSize(text, false, true).width, width) << text;
    }
    EXPECT_DOUBLE_EQ(ViewFonts::tabularWidth(font, "0:11\n12:48"), ViewFonts::tabularWidth(font, "88:88"))
        << "the widest line";
    // Drawn: the "s" after the figures stands at the same place whatever the figures.
    const auto inkRight = [&](const QString& text) {
        QImage image(200, 24, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        ViewFonts::drawTabular(painter, QRectF(0, 0, 200, 24), text);
        painter.end();
        int right = -1;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) right = qRed(image.pixel(x, y)) < 128 ? x : right;
        }
        return right;
    };
    EXPECT_EQ(inkRight("in 11 s"), inkRight("in 48 s"));
    EXPECT_GT(inkRight("in 11 s"), 0);
}

// A card's title and subtitle take the header's room beside the badge and the accessory: a
// subtitle that fits there stays on one line instead of wrapping in a narrow column.
TEST(SettingsCardTest, TheHeaderTextsWrapOnlyWhenTheirRoomRunsOut) {
    for (const char* subtitle : {"Hold the key and move the mouse sideways.",
                                 "Hold the key and move the mouse to level the horizon; the crop frame follows. For "
                                 "other crops, use Lightroom's Crop tool."}) {
        SettingsCard card("sun.max.fill", QColor(255, 149, 0), "Exposure", std::string(subtitle));
        card.setAccessory(new QCheckBox);
        card.resize(430, card.heightForWidth(430));
        card.grab();  // lays the card out as drawn
        QLabel* label = card.subtitleLabel();
        const QFontMetrics metrics(label->font());
        const int lines = label->height() / metrics.lineSpacing();
        const int room = card.accessory()->x() - label->x();
        SCOPED_TRACE(subtitle);
        if (metrics.horizontalAdvance(label->text()) <= room - 12) {
            EXPECT_EQ(lines, 1) << "wrapped in " << label->width() << " px of " << room;
        } else {
            EXPECT_GE(label->width(), room - 12) << "wraps at the header's whole width";
        }
    }
}

}  // namespace
}  // namespace kestrune
