// Golden frames of the tour pictures: each picture drawn at scale 2 at the start of its story, at
// each step its story table names, and at its end, compared with the frames kept beside this file
// in Goldens/ (one PNG per picture, its moments stacked from top to bottom).
//
// To rewrite the kept frames after an intended change of a picture, run
//     KESTRUNE_REWRITE_GOLDENS=1 build/Tests/KestruneTests --gtest_filter='TourGoldenFramesTest.*'
// and look at every rewritten PNG before committing it.
#include "Kestrune/Tour/TourIllustration.hpp"
#include "Kestrune/Tour/TourFixtures.hpp"
#include "Support/BuildPaths.hpp"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using testing::TourTest;
using Picture = FirstStartTour::Picture;

struct Golden {
    const char* name;
    Picture picture;
    std::vector<double> moments;  // seconds into the story: its start, one per step, its end
};

// The moments: the end of each step of a picture's story (the middle of a click, pop or flash,
// whose end looks like its start).
const Golden kGoldens[] = {
    {"develop", Picture::develop, {0}},
    {"edit", Picture::edit, {0, 1.6, 1.95, 3.4, 3.75, 7.0}},
    {"exclusionsList", Picture::exclusionsList, {0, 1.55, 2.5, 3.4, 6.4}},
    {"exclusionsMenu", Picture::exclusionsMenu, {0, 0.4, 1.0, 1.4, 1.6, 2.6, 2.8, 3.45, 3.55, 6.4}},
    {"copyChanged", Picture::copyChanged, {0, 0.4, 1.0, 1.375, 1.75, 3.55, 3.9, 5.6, 7.4}},
    {"copyAll", Picture::copyAll, {0, 0.4, 1.0, 1.375, 1.75, 3.55, 4.6, 5.6, 7.4}},
    {"copyOne", Picture::copyOne, {0, 0.4, 1.1, 1.2, 1.55, 2.8, 5.6, 7.4}},
    {"drag", Picture::drag, {0, 0.4, 0.9, 1.1, 2.0, 2.2, 3.6, 5.0}},
    {"control", Picture::control, {0, 0.2, 0.5, 0.9, 1.3, 1.7, 3.6, 7.5}},
    {"quickExposure", Picture::quickExposure, {0, 1.4, 2.4, 4.0, 5.4, 8.5}},
    {"quickWhiteBalance", Picture::quickWhiteBalance, {0, 2.8, 3.9, 4.3, 6.0, 9.6}},
    {"quickCrop", Picture::quickCrop, {0, 1.4, 3.0, 4.5, 8.5}},
    {"quickBrush", Picture::quickBrush, {0, 1.4, 2.4, 4.0, 5.4, 8.5}},
    {"autoExposure",
     Picture::autoExposure,
     {0, 0.4, 1.0, 1.4, 1.6, 2.6, 2.8, 3.3, 4.1, 4.2, 4.45, 4.9, 5.0, 5.4, 5.8, 7.4, 10.8, 11.2}},
    {"keyEditor",
     Picture::keyEditor,
     {0, 0.4, 0.7, 0.95, 1.6, 1.9, 2.2, 2.45, 3.1, 3.4, 3.7, 3.95, 4.6, 4.9, 5.6, 6.1, 6.6}},
    {"menuBar", Picture::menuBar, {0, 0.4, 1.1, 1.65, 2.7, 3.15, 5.2, 5.6, 5.7, 6.4}},
};

constexpr int kScale = 2;
const QSize kFrame(static_cast<int>(TourScene::kWidth) * kScale, static_cast<int>(TourScene::kHeight) * kScale);
// A pixel differs when one of its channels is off by more than this (antialiasing of the same
// edge lands within it); a frame differs when more than kStrayPixels of its pixels do. Moving a
// label, a pointer or a chip by half a point, or changing a colour, changes far more.
constexpr int kChannelTolerance = 24;
constexpr int kStrayPixels = 24;

std::filesystem::path goldenFolder() {
    return std::filesystem::path(testing::scenarioFolder()).parent_path() / "Kestrune" / "Tour" / "Goldens";
}

// The picture's moments stacked from top to bottom, each over the light window background a
// card shows it on.
QImage sheet(const Golden& golden) {
    const TourScene scene = TourIllustration::scene(golden.picture);
    QImage image(kFrame.width(), kFrame.height() * static_cast<int>(golden.moments.size()), QImage::Format_RGB32);
    image.fill(QColor(236, 236, 236));
    QPainter painter(&image);
    for (std::size_t i = 0; i < golden.moments.size(); ++i) {
        painter.save();
        painter.translate(0, static_cast<double>(kFrame.height()) * static_cast<double>(i));
        painter.scale(kScale, kScale);
        TourIllustration::paintFrame(painter, scene, golden.moments[i], 1);
        painter.restore();
    }
    painter.end();
    return image;
}

// How many pixels of the frame at `index` differ beyond the tolerance, and by how much at most.
struct Difference {
    int pixels = 0;
    int largest = 0;
};
Difference compare(const QImage& actual, const QImage& expected, int index) {
    Difference difference;
    const int top = index * kFrame.height();
    for (int y = top; y < top + kFrame.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        const auto* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < kFrame.width(); ++x) {
            const int off = std::max({std::abs(qRed(a[x]) - qRed(e[x])), std::abs(qGreen(a[x]) - qGreen(e[x])),
                                      std::abs(qBlue(a[x]) - qBlue(e[x]))});
            difference.largest = std::max(difference.largest, off);
            if (off > kChannelTolerance) ++difference.pixels;
        }
    }
    return difference;
}

class TourGoldenFramesTest : public TourTest {};

TEST_F(TourGoldenFramesTest, EveryPictureMatchesItsKeptFramesAtEachMomentOfItsStory) {
    const bool rewrite = [] {
        const char* value = std::getenv("KESTRUNE_REWRITE_GOLDENS");
        return value && *value && std::string(value) != "0";
    }();
    for (const Golden& golden : kGoldens) {
        SCOPED_TRACE(golden.name);
        const QImage actual = sheet(golden);
        const auto file = goldenFolder() / (std::string(golden.name) + ".png");
        const QString path = QString::fromStdString(file.string());
        if (rewrite) {
            std::filesystem::create_directories(file.parent_path());
            ASSERT_TRUE(actual.save(path, "PNG", 0)) << file;
            continue;
        }
        QImage expected(path);
        ASSERT_FALSE(expected.isNull()) << file << " is missing: run with KESTRUNE_REWRITE_GOLDENS=1 to make it";
        expected = expected.convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(expected.size(), actual.size()) << file << " holds another number of moments or another size";
        for (std::size_t i = 0; i < golden.moments.size(); ++i) {
            const Difference difference = compare(actual, expected, static_cast<int>(i));
            EXPECT_LE(difference.pixels, kStrayPixels)
                << golden.name << " at t = " << golden.moments[i] << " s: " << difference.pixels
                << " pixels differ from the kept frame (by up to " << difference.largest << " of 255)";
        }
    }
}

}  // namespace
}  // namespace kestrune
