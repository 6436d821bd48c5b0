#include "Kestrune/Interface/SymbolIcons.hpp"

#include "Support/PlatformTest.hpp"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace kestrune {
namespace {

using SymbolIconsTest = testing::PlatformTest;

// Pixels at least half covered by the drawing.
int inkedPixels(const QImage& image) {
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) >= 128 ? 1 : 0;
    }
    return inked;
}

QImage drawn(const std::string& name, bool bold) {
    return SymbolIcons::pixmap(name, 24, Qt::black, bold).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Every drawing covers part of its box in both weights: none is empty (a cut-out swallowing its
// fill, a path that never closes) and none floods the whole box.
TEST_F(SymbolIconsTest, EveryDrawingInksPartOfItsBox) {
    const auto names = SymbolIcons::names();
    ASSERT_TRUE(std::is_sorted(names.begin(), names.end()));
    for (const auto& name : names) {
        for (bool bold : {false, true}) {
            const QImage image = drawn(name, bold);
            const int area = image.width() * image.height();
            const int inked = inkedPixels(image);
            EXPECT_GT(inked, area / 30) << name << (bold ? " bold" : "");
            EXPECT_LT(inked, area * 9 / 10) << name << (bold ? " bold" : "");
        }
    }
}

// The updates card's glyph: two arrows round a circle, so its centre stays open while the ring
// around it is drawn, and the bold weight is heavier.
TEST_F(SymbolIconsTest, TheCirclingArrowsLeaveTheirCentreOpen) {
    ASSERT_TRUE(SymbolIcons::knows("arrow.triangle.2.circlepath"));
    const QImage regular = drawn("arrow.triangle.2.circlepath", false);
    const QImage bold = drawn("arrow.triangle.2.circlepath", true);
    const QPoint centre(regular.width() / 2, regular.height() / 2);
    EXPECT_EQ(qAlpha(regular.pixel(centre)), 0);
    // The ring crosses the vertical through the centre above and below it.
    int above = 0;
    int below = 0;
    for (int y = 0; y < regular.height(); ++y) {
        if (qAlpha(regular.pixel(centre.x(), y)) < 128) continue;
        (y < centre.y() ? above : below) += 1;
    }
    EXPECT_GT(above, 0);
    EXPECT_GT(below, 0);
    EXPECT_GT(inkedPixels(bold), inkedPixels(regular));
    // Large, for a person to look at.
    if (const char* folder = std::getenv("KESTRUNE_RENDER_DIR"); folder && *folder) {
        for (bool weight : {false, true}) {
            SymbolIcons::pixmap("arrow.triangle.2.circlepath", 64, Qt::black, weight)
                .save(QString(folder) + (weight ? "/symbol-circlepath-bold.png" : "/symbol-circlepath.png"));
        }
    }
}

// A name without a drawing shows a placeholder and says so once in the log; an empty name is
// "no symbol" and draws nothing.
TEST_F(SymbolIconsTest, AnUnknownNameDrawsAPlaceholderAndLogsAFault) {
    const std::string unknown = "symbol.without.a.drawing";
    ASSERT_FALSE(SymbolIcons::knows(unknown));
    EXPECT_GT(inkedPixels(drawn(unknown, false)), 0);
    (void)drawn(unknown, false);
    const auto records = sim().logRecords();
    const auto faults = std::count_if(records.begin(), records.end(), [&](const LogRecord& record) {
        return record.level == LogLevel::fault && record.message.find(unknown) != std::string::npos;
    });
    EXPECT_EQ(faults, 1);
    EXPECT_EQ(inkedPixels(drawn("", false)), 0);
}

}  // namespace
}  // namespace kestrune
