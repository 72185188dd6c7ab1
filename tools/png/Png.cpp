#include "Png.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace png {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// `fill(y, line)` puts row y's samples, `channels` per pixel, into `line`.
std::string write(std::string const& path, int width, int height, int channels,
    std::function<void(int, png_byte*)> const& fill)
{
    File file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return "cannot create " + path;
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = writer ? png_create_info_struct(writer) : nullptr;
    if (!info) {
        png_destroy_write_struct(&writer, nullptr);
        return "out of memory writing " + path;
    }
    std::vector<png_byte> line(std::size_t(width) * std::size_t(channels));
    // libpng reports errors by longjmp; nothing with a destructor is created past this point.
    if (setjmp(png_jmpbuf(writer))) {
        png_destroy_write_struct(&writer, &info);
        return "cannot write " + path;
    }
    png_init_io(writer, file.get());
    png_set_compression_level(writer, 3);
    png_set_IHDR(writer, info, png_uint_32(width), png_uint_32(height), 8,
        channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer, info);
    for (int y = 0; y < height; ++y) {
        fill(y, line.data());
        png_write_row(writer, line.data());
    }
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    if (std::fflush(file.get()) != 0)
        return "cannot write " + path;
    return {};
}

}

std::string write_rgb(std::string const& path, int width, int height, std::function<gfx::Pixel const*(int)> const& row)
{
    return write(path, width, height, 3, [&](int y, png_byte* line) {
        gfx::Pixel const* pixels = row(y);
        for (int x = 0; x < width; ++x, line += 3) {
            line[0] = gfx::pixel_red(pixels[x]);
            line[1] = gfx::pixel_green(pixels[x]);
            line[2] = gfx::pixel_blue(pixels[x]);
        }
    });
}

std::string write_rgba(std::string const& path, int width, int height, std::function<std::uint32_t const*(int)> const& row)
{
    return write(path, width, height, 4, [&](int y, png_byte* line) {
        std::uint32_t const* pixels = row(y);
        for (int x = 0; x < width; ++x, line += 4) {
            line[0] = png_byte(pixels[x] >> 16);
            line[1] = png_byte(pixels[x] >> 8);
            line[2] = png_byte(pixels[x]);
            line[3] = png_byte(pixels[x] >> 24);
        }
    });
}

std::optional<Image> read_rgba(std::string const& path)
{
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return std::nullopt;
    png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = reader ? png_create_info_struct(reader) : nullptr;
    if (!info) {
        png_destroy_read_struct(&reader, nullptr, nullptr);
        return std::nullopt;
    }
    Image image;
    // libpng reports errors by longjmp; `image` is declared before the jump point.
    if (setjmp(png_jmpbuf(reader))) {
        png_destroy_read_struct(&reader, &info, nullptr);
        return std::nullopt;
    }
    png_init_io(reader, file.get());
    // Samples as stored: palette and grey expanded, 16 bits scaled to 8, and no gamma or
    // colour-space conversion (the simplified reader would treat 16-bit files as linear).
    png_read_png(reader, info, PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_SCALE_16 | PNG_TRANSFORM_GRAY_TO_RGB, nullptr);
    image.width = int(png_get_image_width(reader, info));
    image.height = int(png_get_image_height(reader, info));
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
            out[3] = channels == 4 ? in[3] : 255;
        }
    }
    png_destroy_read_struct(&reader, &info, nullptr);
    return image;
}

}
