// Budget: ReportAttachmentLoader::load of a 6000 × 4000 JPEG (read scaled, redrawn and encoded
//         as a JPEG of 2000 × 1333 at quality 0.72) ≤ 1 s; it runs on the main thread when the
//         user attaches a picture to a problem report.
#include "BenchmarkSupport.hpp"

#include "Kestrune/Support/ReportAttachmentLoader.hpp"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <variant>

#include <unistd.h>

namespace kestrune {
namespace {

void reencodeLargeJpeg(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / ("kestrune-picture-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "IMG_6000x4000.jpg";
    {
        // A camera-like picture: gradients and detail, so the decoder has real work.
        QImage picture(6000, 4000, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                line[x] = qRgb((x * 255) / 6000, (y * 255) / 4000, ((x ^ y) * 7) & 0xFF);
            }
        }
        if (!picture.save(QString::fromStdString(file.string()), "JPEG", 90)) {
            state.SkipWithError("could not write the picture");
            return;
        }
    }
    for (auto _ : state) {
        auto result = ReportAttachmentLoader::load(file);
        if (!std::holds_alternative<ReportAttachment>(result)) {
            state.SkipWithError("the picture was refused");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(reencodeLargeJpeg)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrune

KESTRUNE_BENCHMARK_MAIN_WITH_WIDGETS()
