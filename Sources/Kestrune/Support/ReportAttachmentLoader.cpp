#include "Kestrune/Support/ReportAttachmentLoader.hpp"

#include "Kestrune/Support/HeifPictureModule.hpp"

#include "Platform/Files.hpp"
#include "Platform/Unicode.hpp"

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace kestrune {
namespace {

using Problem = ReportAttachmentPolicy::Problem;

bool isRegularFile(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

QSize bounded(QSize size, int maxSide) {
    if (size.width() <= maxSide && size.height() <= maxSide) return size;
    return size.scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// The picture read at most `maxSide` pixels on its longer side, upright.
QImage readBounded(const std::filesystem::path& path, int maxSide) {
    const std::string extension = Unicode::asciiLowercased(path.extension().string());
    QImage image;
    if (extension == ".heic" || extension == ".heif") {
        image = HeifPictureModule::read(path);
    } else {
        QImageReader reader(QString::fromStdString(path.string()));
        reader.setDecideFormatFromContent(true);
        reader.setAutoTransform(true);
        // Decoders that can (JPEG) decode straight at the smaller size.
        if (const QSize size = reader.size(); size.isValid()) reader.setScaledSize(bounded(size, maxSide));
        image = reader.read();
    }
    if (image.isNull()) return {};
    if (const QSize target = bounded(image.size(), maxSide); target != image.size()) {
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

}  // namespace

std::optional<std::string> ReportAttachmentLoader::shrunkJPEG(const std::filesystem::path& at, int maxSide,
                                                              double quality) {
    if (maxSide <= 0 || !isRegularFile(at)) return std::nullopt;
    QImage image = readBounded(at, maxSide);
    if (image.isNull()) return std::nullopt;
    if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb)) {
        image.convertToColorSpace(QColorSpace::SRgb);
    }
    // Drawn into a new image, so that nothing but the pixels (no texts, no colour profile) reaches
    // the encoder; transparency falls on white.
    QImage clean(image.size(), QImage::Format_RGB32);
    if (clean.isNull()) return std::nullopt;
    clean.fill(Qt::white);
    {
        QPainter painter(&clean);
        painter.drawImage(0, 0, image);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(std::clamp(static_cast<int>(quality * 100 + 0.5), 0, 100));
    if (!writer.write(clean)) return std::nullopt;
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

ReportAttachmentLoader::Result ReportAttachmentLoader::load(const std::filesystem::path& file) {
    const std::string extension = Unicode::asciiLowercased(file.extension().string());
    const std::string bare = extension.empty() ? std::string() : extension.substr(1);
    if (ReportAttachmentPolicy::textExtensions().count(bare)) {
        // Regular files only, and never more than one byte past the limit is read: a huge log or
        // a pipe is refused before any reading. A link the person chose is read through its
        // target, under the same checks.
        std::error_code error;
        const std::filesystem::path target = std::filesystem::canonical(file, error);
        if (error) return Problem::unreadable;
        auto bytes = Files::readRegularFile(target, ReportAttachmentPolicy::kMaximumTextBytes, error);
        if (!bytes) return error == std::errc::file_too_large ? Problem::tooLarge : Problem::unreadable;
        if (bytes->find('\0') != std::string::npos || !Unicode::isValidUtf8(*bytes)) return Problem::unsupported;
        return ReportAttachment{Uuid::random(), file.filename().string(), "text/plain", std::move(*bytes)};
    }
    if (ReportAttachmentPolicy::pictureExtensions().count(bare)) {
        auto jpeg = shrunkJPEG(file, ReportAttachmentPolicy::kMaximumPictureSide, ReportAttachmentPolicy::kJpegQuality);
        if (!jpeg) return Problem::unreadable;
        if (jpeg->size() > ReportAttachmentPolicy::kMaximumFileBytes) return Problem::tooLarge;
        return ReportAttachment{Uuid::random(), file.stem().string() + ".jpg", "image/jpeg", std::move(*jpeg)};
    }
    return Problem::unsupported;
}

}  // namespace kestrune
