#include "Bitmap.h"

#include <stdexcept>
#include <utility>

namespace gfx {

TBitmap TBitmap::from_pixels(int width, int height, std::vector<Pixel> pixels)
{
    if (width < 0 || height < 0 || pixels.size() != std::size_t(width) * std::size_t(height))
        throw std::invalid_argument("TBitmap::from_pixels: size does not match the pixels");
    TBitmap picture;
    picture.m_width = width;
    picture.m_height = height;
    picture.m_pixels = std::move(pixels);
    return picture;
}

}

// FIXME: interim reader for uncompressed 8- and 24-bit files with a 40-byte header; the
// full staged loader replaces it.
#include "Error.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gfx {

namespace {

std::uint32_t u32(std::uint8_t const* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t u16(std::uint8_t const* p) { return std::uint16_t(p[0] | p[1] << 8); }

}

void TBitmap::load_from_file(std::string const& file_name)
{
    int fd = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw BitmapError(ErrorCause::CannotOpen, file_name);
    struct stat st {};
    std::vector<std::uint8_t> bytes;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw BitmapError(ErrorCause::CannotOpen, file_name);
    }
    bytes.resize(std::size_t(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    ::close(fd);
    bytes.resize(got);
    *this = decode(bytes);
}

TBitmap TBitmap::decode(std::span<std::uint8_t const> file)
{
    if (file.empty())
        return {};
    if (file.size() < 54)
        throw BitmapError(ErrorCause::ReadError);
    if (file[0] != 'B' || file[1] != 'M')
        throw BitmapError(ErrorCause::InvalidBitmap);
    std::uint8_t const* h = file.data() + 14;
    std::int32_t w = std::int32_t(u32(h + 4)), hh = std::int32_t(u32(h + 8));
    int bits = u16(h + 14);
    if (u32(h) != 40 || u16(h + 12) != 1 || u32(h + 16) != 0 || (bits != 8 && bits != 24) || w <= 0 || hh == 0 || w > 65535 || hh > 65535 || hh < -65535)
        throw BitmapError(ErrorCause::InvalidBitmap);
    bool top_down = hh < 0;
    int height = top_down ? -hh : hh;
    std::size_t stride = (std::size_t(w) * std::size_t(bits) + 31) / 32 * 4;
    std::size_t palette_count = bits == 8 ? (u32(h + 32) ? u32(h + 32) : 256) : 0;
    if (palette_count > 256 || 54 + palette_count * 4 > file.size())
        throw BitmapError(ErrorCause::ReadError);
    Pixel palette[256] {};
    for (std::size_t i = 0; i < palette_count; ++i) {
        std::uint8_t const* e = file.data() + 54 + i * 4;
        palette[i] = make_pixel(e[2], e[1], e[0]);
    }
    std::size_t offset = u32(file.data() + 10);
    TBitmap picture;
    picture.m_width = w;
    picture.m_height = height;
    picture.m_format = { bits, BmpCompression::None, top_down };
    picture.m_pixels.assign(std::size_t(w) * std::size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        std::size_t start = offset + std::size_t(top_down ? y : height - 1 - y) * stride;
        if (start >= file.size() || file.size() - start < stride)
            continue;
        std::uint8_t const* in = file.data() + start;
        Pixel* out = picture.m_pixels.data() + std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w; ++x)
            out[x] = bits == 24 ? make_pixel(in[3 * x + 2], in[3 * x + 1], in[3 * x]) : palette[in[x]];
    }
    return picture;
}

}
