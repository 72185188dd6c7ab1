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

}

std::string write_rgb(std::string const& path, int width, int height, std::function<gfx::Pixel const*(int)> const& row)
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
    std::vector<png_byte> line(std::size_t(width) * 3);
    // libpng reports errors by longjmp; nothing with a destructor is created past this point.
    if (setjmp(png_jmpbuf(writer))) {
        png_destroy_write_struct(&writer, &info);
        return "cannot write " + path;
    }
    png_init_io(writer, file.get());
    png_set_compression_level(writer, 3);
    png_set_IHDR(writer, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer, info);
    for (int y = 0; y < height; ++y) {
        gfx::Pixel const* pixels = row(y);
        for (int x = 0; x < width; ++x) {
            line[std::size_t(x) * 3 + 0] = gfx::pixel_red(pixels[x]);
            line[std::size_t(x) * 3 + 1] = gfx::pixel_green(pixels[x]);
            line[std::size_t(x) * 3 + 2] = gfx::pixel_blue(pixels[x]);
        }
        png_write_row(writer, line.data());
    }
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    if (std::fflush(file.get()) != 0)
        return "cannot write " + path;
    return {};
}

std::optional<Image> read_rgba(std::string const& path)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return std::nullopt;
    image.format = PNG_FORMAT_RGBA;
    Image result;
    result.width = int(image.width);
    result.height = int(image.height);
    result.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, result.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return result;
}

}
