// The bundle's HEIF module (libheif with its codecs), loaded by HeifPictureModule when a problem
// report first attaches a HEIC or HEIF picture.
#include "Kestrune/Support/HeifPictureModule.hpp"

#include <QImage>

#include <libheif/heif.h>

#include <memory>
#include <type_traits>

// The primary image of a HEIF file, with its rotation and mirroring applied, into `picture`;
// false when the file holds none that can be decoded.
extern "C" __attribute__((visibility("default"))) bool kestrune_read_heif(const char* path, QImage* picture) {
    std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(), heif_context_free);
    if (!context || heif_context_read_from_file(context.get(), path, nullptr).code != heif_error_Ok) return false;
    heif_image_handle* handleRaw = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &handleRaw).code != heif_error_Ok) return false;
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(handleRaw, heif_image_handle_release);
    heif_image* imageRaw = nullptr;
    if (heif_decode_image(handle.get(), &imageRaw, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok) {
        return false;
    }
    std::unique_ptr<heif_image, void (*)(const heif_image*)> image(imageRaw, heif_image_release);
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || width <= 0 || height <= 0) return false;
    *picture = QImage(pixels, width, height, stride, QImage::Format_RGBA8888).copy();
    return true;
}

// The entry point has the type the loader expects.
static_assert(std::is_same_v<decltype(&kestrune_read_heif), kestrune::HeifPictureModule::Entry>);
