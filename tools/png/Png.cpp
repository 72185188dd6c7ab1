#include "Png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace png {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng's own handlers print "libpng error: ..." on stderr; ours stay silent and let the
// caller say what failed in its own words.
[[noreturn]] void on_error(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp)
{
}

// Where the encoded bytes go: `write` returns false once it cannot take more.
struct Sink {
    std::function<bool(png_bytep, std::size_t)> write;
};

void write_to_sink(png_structp png, png_bytep data, png_size_t size)
{
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    if (!sink->write(data, size))
        png_error(png, "write failed");
}

void no_flush(png_structp)
{
}

// Puts row y's samples, `channels` per pixel, into `line`.
using LineFill = std::function<void(int y, png_byte* line)>;

// Encodes into `sink`; false if libpng gave up, for want of memory or because the sink failed.
bool encode(Sink& sink, int width, int height, int channels, LineFill const& fill)
{
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
    png_infop info = writer ? png_create_info_struct(writer) : nullptr;
    if (!info) {
        png_destroy_write_struct(&writer, nullptr);
        return false;
    }
    std::vector<png_byte> line(std::size_t(width) * std::size_t(channels));
    // libpng reports errors by longjmp; nothing with a destructor is created past this point.
    if (setjmp(png_jmpbuf(writer))) {
        png_destroy_write_struct(&writer, &info);
        return false;
    }
    png_set_write_fn(writer, &sink, write_to_sink, no_flush);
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
    return true;
}

LineFill rgb_lines(int width, RowSource const& row)
{
    return [width, &row](int y, png_byte* line) {
        gfx::Pixel const* pixels = row(y);
        for (int x = 0; x < width; ++x, line += 3) {
            line[0] = gfx::pixel_red(pixels[x]);
            line[1] = gfx::pixel_green(pixels[x]);
            line[2] = gfx::pixel_blue(pixels[x]);
        }
    };
}

std::string write_file(std::string const& path, int width, int height, int channels, LineFill const& fill)
{
    File file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return "cannot create " + path + ": " + std::strerror(errno);
    int write_error = 0;
    Sink sink { [&](png_bytep data, std::size_t size) {
        if (std::fwrite(data, 1, size, file.get()) == size)
            return true;
        write_error = errno;
        return false;
    } };
    bool encoded = encode(sink, width, height, channels, fill);
    if (write_error == 0 && std::fflush(file.get()) != 0)
        write_error = errno;
    // Closing reports what a delayed write (NFS, a full quota) could not do.
    if (write_error == 0 && std::fclose(file.release()) != 0)
        write_error = errno;
    if (write_error != 0)
        return "cannot write " + path + ": " + std::strerror(write_error);
    if (!encoded)
        return "cannot write " + path + ": " + std::strerror(ENOMEM);
    return {};
}

}

std::string write_rgb(std::string const& path, int width, int height, RowSource const& row)
{
    return write_file(path, width, height, 3, rgb_lines(width, row));
}

std::string write_rgba(std::string const& path, int width, int height, std::function<std::uint32_t const*(int)> const& row)
{
    return write_file(path, width, height, 4, [&](int y, png_byte* line) {
        std::uint32_t const* pixels = row(y);
        for (int x = 0; x < width; ++x, line += 4) {
            line[0] = png_byte(pixels[x] >> 16);
            line[1] = png_byte(pixels[x] >> 8);
            line[2] = png_byte(pixels[x]);
            line[3] = png_byte(pixels[x] >> 24);
        }
    });
}

std::string write_rgb(std::ostream& out, int width, int height, RowSource const& row)
{
    Sink sink { [&](png_bytep data, std::size_t size) {
        out.write(reinterpret_cast<char const*>(data), std::streamsize(size));
        return bool(out);
    } };
    if (encode(sink, width, height, 3, rgb_lines(width, row)) || !out)
        return {};
    return std::string("cannot encode the PNG: ") + std::strerror(ENOMEM);
}

std::optional<Image> read_rgba(std::string const& path)
{
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return std::nullopt;
    png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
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
