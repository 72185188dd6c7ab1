#include "Rle.h"

#include <graphics/Error.h>

#include <algorithm>
#include <cstddef>

namespace gfx::bmp {

namespace {

// The position of the stream, in stored rows counted from the bottom. It only moves
// forward in storage order, so filling each gap with black as it is crossed touches every
// pixel once.
class RleCanvas {
public:
    RleCanvas(Pixel* pixels, std::uint32_t width, std::uint32_t height)
        : m_pixels(pixels)
        , m_width(width)
        , m_height(height)
    {
    }

    std::uint32_t x() const { return m_x; }
    std::uint32_t y() const { return m_y; }

    bool in_picture() const { return m_y < m_height; }
    // How many of `count` pixels from the position on fit in its row.
    std::uint32_t room_for(std::uint32_t count) const { return std::min(count, m_width - m_x); }

    Pixel* here() { return row(m_y) + m_x; }
    void advance(std::uint32_t count) { m_x += count; }

    // Moves forward to (x, y), blacking out what is skipped; y == height means the end.
    void move_to(std::uint32_t x, std::uint32_t y)
    {
        if (m_y >= m_height)
            return;
        if (y == m_y) {
            std::fill(row(m_y) + m_x, row(m_y) + x, black_pixel);
            m_x = x;
            return;
        }
        std::fill(row(m_y) + m_x, row(m_y) + m_width, black_pixel);
        for (std::uint32_t r = m_y + 1; r < y && r < m_height; ++r)
            std::fill(row(r), row(r) + m_width, black_pixel);
        m_y = std::min(y, m_height);
        m_x = m_y < m_height ? x : 0;
        if (m_y < m_height)
            std::fill(row(m_y), row(m_y) + m_x, black_pixel);
    }

    void end_of_line() { move_to(0, m_y + 1); }
    void finish() { move_to(0, m_height); }

private:
    Pixel* row(std::uint32_t stored_row) { return m_pixels + std::size_t(m_height - 1 - stored_row) * m_width; }

    Pixel* m_pixels;
    std::uint32_t m_width;
    std::uint32_t m_height;
    std::uint32_t m_x { 0 };
    std::uint32_t m_y { 0 };
};

[[noreturn]] void outside_picture()
{
    throw BitmapError(ErrorCause::InvalidBitmap);
}

}

void decode_rle(std::span<std::uint8_t const> data, BmpHeader const& header, Palette const& palette, Pixel* pixels)
{
    bool const four_bits = header.compression == BmpCompression::Rle4;
    RleCanvas canvas(pixels, header.width, header.height);
    std::uint8_t const* p = data.data();
    std::size_t const size = data.size();
    std::size_t i = 0;

    while (size - i >= 2) {
        std::uint32_t count = p[i];
        std::uint32_t value = p[i + 1];
        i += 2;

        if (count > 0) { // encoded run: `count` pixels of one index, or two alternating ones
            if (!canvas.in_picture())
                outside_picture();
            std::uint32_t const shown = canvas.room_for(count);
            Pixel* out = canvas.here();
            if (four_bits) {
                Pixel const pair[2] = { palette[value >> 4], palette[value & 0x0F] };
                for (std::uint32_t k = 0; k < shown; ++k)
                    out[k] = pair[k & 1];
            } else {
                std::fill(out, out + shown, palette[value]);
            }
            canvas.advance(shown);
            continue;
        }

        if (value == 0) { // end of line
            canvas.end_of_line();
        } else if (value == 1) { // end of picture
            break;
        } else if (value == 2) { // delta: move right and up
            if (size - i < 2)
                break;
            std::uint32_t x = canvas.x() + p[i];
            std::uint32_t y = canvas.y() + p[i + 1];
            i += 2;
            bool inside = (y < header.height && x <= header.width) || (y == header.height && x == 0);
            if (!inside)
                outside_picture();
            canvas.move_to(x, y);
        } else { // absolute run of `value` indices, padded to a 16-bit boundary
            if (!canvas.in_picture())
                outside_picture();
            std::size_t bytes = four_bits ? (value + 1) / 2 : value;
            std::size_t present = std::min(bytes, size - i);
            std::uint32_t available = four_bits ? std::min<std::uint32_t>(value, std::uint32_t(present * 2)) : std::uint32_t(present);
            std::uint32_t const written = canvas.room_for(available);
            Pixel* out = canvas.here();
            std::uint8_t const* in = p + i;
            if (four_bits) {
                for (std::uint32_t k = 0; k < written; ++k)
                    out[k] = palette[(k & 1) ? in[k / 2] & 0x0F : in[k / 2] >> 4];
            } else {
                for (std::uint32_t k = 0; k < written; ++k)
                    out[k] = palette[in[k]];
            }
            canvas.advance(written);
            if (present < bytes)
                break;
            i += bytes + (bytes & 1);
            i = std::min(i, size);
        }
    }
    canvas.finish();
}

}
