/*
 * Makes a test picture with known colours: pixels are filled in memory, encoded and written out,
 * with one flag that skips the later stages once an earlier one fails, while the releases at the
 * end run either way.
 */
#pragma once

#include <libheif/heif.h>

#include <cstdint>
#include <filesystem>

namespace kestrune::testing {

// Writes a HEIC picture of `width` × `height` made with libheif's encoder, red on its left half and
// blue on its right; false when the encoder fails.
inline bool writeHalvesHeic(const std::filesystem::path& file, int width, int height) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    bool written = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok;
    if (written) {
        heif_encoder_set_lossy_quality(encoder, 90);
        written = heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code ==
                      heif_error_Ok &&
                  heif_image_add_plane(image, heif_channel_interleaved, width, height, 8).code == heif_error_Ok;
    }
    if (written) {
        int stride = 0;
        uint8_t* pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The stride is the plane's real row length in bytes and may exceed width * 3, so
                // rows are found through it.
                uint8_t* px = pixels + y * stride + x * 3;
                // Integer division sets the split: at width 5 it is 2, so columns 0 and 1 are red
                // and 2 to 4 blue.
                px[0] = x < width / 2 ? 255 : 0;
                px[1] = 0;
                px[2] = x < width / 2 ? 0 : 255;
            }
        }
        written = heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok &&
                  heif_context_write_to_file(context, file.c_str()).code == heif_error_Ok;
    }
    // Still null when creation failed or was not reached.
    if (image) heif_image_release(image);
    if (encoder) heif_encoder_release(encoder);
    heif_context_free(context);
    return written;
}

}  // namespace kestrune::testing
