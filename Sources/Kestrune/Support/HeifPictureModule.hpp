#pragma once

#include <QImage>

#include <filesystem>

namespace kestrune {

// HEIC and HEIF pictures are decoded by a module of the bundle (KestruneHeif.so: libheif with its
// codecs), mapped when the first such picture is read, so that a session that attaches none never
// loads them. Any thread.
struct HeifPictureModule {
    static constexpr const char* kModuleName = "KestruneHeif.so";
    static constexpr const char* kEntryPoint = "kestrune_read_heif";
    using Entry = bool (*)(const char* path, QImage* picture);

    // The file's primary picture, upright; a null image when it holds none or the module of the
    // current platform's bundle cannot be loaded (logged once, with the loader's words).
    static QImage read(const std::filesystem::path& path);
};

}  // namespace kestrune
