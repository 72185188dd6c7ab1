/*
 * Decodes a PNG file with libpng into 8-bit RGBA for comparison in tests. A file that cannot be
 * opened or decoded gives nothing, and each way out after the reader is created frees libpng's
 * structures.
 */
#include "ReferencePng.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace bmptest {

std::optional<ReferenceImage> read_reference_png(std::string const& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return std::nullopt;
    png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = reader ? png_create_info_struct(reader) : nullptr;
    // This covers both failures, since info also stays null when there is no reader.
    if (!info) {
        png_destroy_read_struct(&reader, nullptr, nullptr);
        return std::nullopt;
    }
    ReferenceImage image;
    // libpng reports errors by longjmp; `image` is declared before the jump point.
    if (setjmp(png_jmpbuf(reader))) {
        png_destroy_read_struct(&reader, &info, nullptr);
        return std::nullopt;
    }
    png_init_io(reader, file.get());
    png_read_png(reader, info,
        PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_SCALE_16 | PNG_TRANSFORM_GRAY_TO_RGB, nullptr);
    image.width = int(png_get_image_width(reader, info));
    image.height = int(png_get_image_height(reader, info));
    // Asked after the transforms, this is 3 or 4, so each pixel has separate red, green and blue
    // bytes.
    int channels = png_get_channels(reader, info);
    png_bytepp rows = png_get_rows(reader, info);
    image.rgba.resize(std::size_t(image.width) * std::size_t(image.height) * 4);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            png_bytep in = rows[y] + x * channels;
            std::uint8_t* out = &image.rgba[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4];
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            // Without an alpha channel the pixel is opaque.
            out[3] = channels == 4 ? in[3] : 255;
        }
    }
    // The rows belong to info, so they must be copied before this call.
    png_destroy_read_struct(&reader, &info, nullptr);
    return image;
}

}
