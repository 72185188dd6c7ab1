/*
 * Converts rows of 16- or 32-bit pixels through tables that the constructor builds once, one per
 * channel. The constructor also works out whether the channels can be read as bytes of a 32-bit
 * pixel. If so, a row goes to the byte converters, SSSE3 taking groups of four pixels and the
 * portable loop the rest. Whatever they leave goes through the tables.
 */
#include "BitFieldRows.h"

#include <bit>

#ifdef VARNHOLM_X86_ROW_KERNELS
#include <tmmintrin.h>
#endif

namespace gfx::bmp {

namespace {

#ifdef VARNHOLM_X86_ROW_KERNELS
// One byte shuffle per four pixels; control byte -1 (top bit set) gives a zero byte.
__attribute__((target("ssse3"))) std::size_t convert_whole_bytes_ssse3(std::uint8_t const* source, Pixel* destination,
    std::size_t count, std::array<int, 3> const& bytes)
{
    // Entry 4 * p + c picks the source byte for that byte of pixel p. With red, green and blue in
    // bytes 2, 1 and 0 it starts 0, 1, 2, -1, 4, 5, 6, -1.
    std::int8_t control[16];
    for (int p = 0; p < 4; ++p) {
        for (int c = 0; c < 3; ++c) // blue, green, red: the low three bytes of a pixel
            control[4 * p + c] = std::int8_t(bytes[std::size_t(2 - c)] < 0 ? -1 : 4 * p + bytes[std::size_t(2 - c)]);
        control[4 * p + 3] = -1;
    }
    __m128i const pick = _mm_loadu_si128(reinterpret_cast<__m128i const*>(control));
    std::size_t x = 0;
    // Each round reads and writes 16 bytes, so it needs four whole pixels; the caller converts the
    // last one to three.
    for (; x + 4 <= count; x += 4) {
        __m128i in = _mm_loadu_si128(reinterpret_cast<__m128i const*>(source + 4 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + x), _mm_shuffle_epi8(in, pick));
    }
    return x;
}
#endif

std::size_t convert_whole_bytes_portable(std::uint8_t const* source, Pixel* destination, std::size_t count, std::array<int, 3> const& bytes)
{
    auto channel = [&](std::uint8_t const* pixel, int c) { return bytes[std::size_t(c)] < 0 ? std::uint8_t(0) : pixel[bytes[std::size_t(c)]]; };
    for (std::size_t x = 0; x < count; ++x, source += 4)
        destination[x] = make_pixel(channel(source, 0), channel(source, 1), channel(source, 2));
    return count;
}

}

BitFieldRows::Channel BitFieldRows::channel_for(std::uint32_t mask)
{
    Channel c;
    if (mask == 0)
        return c; // mask 0 selects entry 0, which is 0
    std::uint32_t shift = std::uint32_t(std::countr_zero(mask));
    std::uint32_t width = std::uint32_t(std::popcount(mask)); // contiguous, checked by the header
    // Moving the shift up drops the low bits: mask 0x3FF00000 starts at bit 20 and is 10 wide, so
    // the shift becomes 22.
    if (width >= 8) {
        c.shift = shift + width - 8;
        c.mask = 0xFF;
        for (std::uint32_t v = 0; v < 256; ++v)
            c.table[v] = std::uint8_t(v);
        return c;
    }
    c.shift = shift;
    c.mask = (1u << width) - 1;
    // Copies of v are joined until they fill at least 8 bits, then the surplus low bits go. With
    // width 3 and v = 5, three copies make 365, and 365 >> 1 gives 182.
    for (std::uint32_t v = 0; v <= c.mask; ++v) {
        std::uint32_t repeated = 0;
        std::uint32_t filled = 0;
        for (; filled < 8; filled += width)
            repeated = repeated << width | v;
        c.table[v] = std::uint8_t(repeated >> (filled - 8));
    }
    return c;
}

// A channel of 8 bits or more whose top 8 bits are one byte of the pixel is that byte as
// stored; an empty mask reads as 0.
std::optional<int> BitFieldRows::whole_byte(std::uint32_t mask, Channel const& channel)
{
    // Unlike nullopt, -1 leaves the byte converters open to the other channels when one mask is
    // empty.
    if (mask == 0)
        return -1;
    if (std::popcount(mask) >= 8 && channel.shift % 8 == 0)
        return int(channel.shift / 8);
    return std::nullopt;
}

BitFieldRows::BitFieldRows(ChannelMasks const& masks, std::uint32_t bits_per_pixel, RowKernel kernel)
    : m_bits(bits_per_pixel)
    , m_kernel(kernel)
    , m_red(channel_for(masks.red))
    , m_green(channel_for(masks.green))
    , m_blue(channel_for(masks.blue))
{
    auto red = whole_byte(masks.red, m_red), green = whole_byte(masks.green, m_green), blue = whole_byte(masks.blue, m_blue);
    // The byte converters step four bytes per pixel, so 16-bit pixels must stay out even if their
    // masks cover whole bytes.
    if (m_bits == 32 && red && green && blue)
        m_whole_bytes = std::array<int, 3> { *red, *green, *blue };
}

void BitFieldRows::operator()(std::uint8_t const* source, Pixel* destination, std::size_t count) const
{
    std::size_t x = 0;
    if (m_whole_bytes && m_kernel == RowKernel::Portable) {
        x = convert_whole_bytes_portable(source, destination, count, *m_whole_bytes);
    } else if (m_whole_bytes && may_use_sse(m_kernel)) {
#ifdef VARNHOLM_X86_ROW_KERNELS
        if (cpu_has_ssse3())
            x = convert_whole_bytes_ssse3(source, destination, count, *m_whole_bytes);
#endif
        x += convert_whole_bytes_portable(source + 4 * x, destination + x, count - x, *m_whole_bytes);
    }
    source += std::size_t(m_bits / 8) * x;

    auto convert = [&](std::uint32_t v) {
        return make_pixel(m_red.table[(v >> m_red.shift) & m_red.mask], m_green.table[(v >> m_green.shift) & m_green.mask],
            m_blue.table[(v >> m_blue.shift) & m_blue.mask]);
    };
    // Pixels are built from single bytes, low byte first, so neither source alignment nor the
    // host's byte order matters.
    if (m_bits == 16) {
        for (; x < count; ++x, source += 2)
            destination[x] = convert(std::uint32_t(source[0]) | std::uint32_t(source[1]) << 8);
    } else {
        for (; x < count; ++x, source += 4)
            destination[x] = convert(std::uint32_t(source[0]) | std::uint32_t(source[1]) << 8
                | std::uint32_t(source[2]) << 16 | std::uint32_t(source[3]) << 24);
    }
}

}
