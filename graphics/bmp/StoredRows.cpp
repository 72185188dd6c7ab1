#include "StoredRows.h"

#include "PixelRows.h"
#include "RgbRows.h"

#include <algorithm>
#include <utility>

#ifdef VARNHOLM_X86_ROW_KERNELS
#include <immintrin.h>
#endif

namespace gfx::bmp {

namespace {

#ifdef VARNHOLM_X86_ROW_KERNELS
// out[k] = the pixel of column columns[k] of a whole row of `width` indices, sixteen at a time
// where sixteen columns lie within sixteen of the least of their ends, as a stretch that
// enlarges has them: those pixels are decoded once into a window and permuted from there.
// Other columns are looked up one by one.
VARNHOLM_AVX512_VBMI void sample_indexed_avx512(std::uint8_t const* bytes, std::uint32_t width, IndexedRows const& indexed,
    Pixel const* palette, std::int32_t const* columns, std::size_t count, Pixel* out)
{
    constexpr std::int32_t window_size = 512;
    // Room for a whole vector past the last decoded pixel, zeroed where that is read.
    Pixel window[window_size + 16];
    std::int32_t window_left = 0, window_count = 0;
    auto const row_end = std::int32_t(width);
    __m512i const sixteen = _mm512_set1_epi32(16);
    std::size_t k = 0;
    for (; k + 16 <= count; k += 16) {
        __m512i const wanted = _mm512_loadu_si512(columns + k);
        std::int32_t const base = std::min(columns[k], columns[k + 15]);
        __m512i const lanes = _mm512_sub_epi32(wanted, _mm512_set1_epi32(base));
        if (_mm512_cmplt_epu32_mask(lanes, sixteen) != 0xFFFF) {
            for (std::size_t j = k; j < k + 16; ++j)
                out[j] = palette[bytes[columns[j]]];
            continue;
        }
        if (base < window_left || (base + 16 > window_left + window_count && window_left + window_count < row_end)) {
            // Columns that go leftwards, as a mirrored stretch's do, look for theirs below.
            window_left = columns[k + 15] < columns[k] ? std::max(0, base + 16 - window_size) : base;
            window_count = std::min(window_size, row_end - window_left);
            indexed(bytes + window_left, window, std::size_t(window_count));
            std::fill(window + window_count, window + window_count + 16, Pixel(0));
        }
        __m512i const pixels = _mm512_loadu_si512(window + (base - window_left));
        _mm512_storeu_si512(out + k, _mm512_maskz_permutexvar_epi32(0xFFFF, lanes, pixels));
    }
    for (; k < count; ++k)
        out[k] = palette[bytes[columns[k]]];
}
#endif

bool has_rgb32_layout(BmpHeader const& header)
{
    return header.bits_per_pixel == 32 && header.masks.red == 0xFF0000 && header.masks.green == 0xFF00 && header.masks.blue == 0xFF;
}

// A stored pixel's blue, green and red bytes; a fourth byte is not part of the colour.
Pixel stored_pixel(std::uint8_t const* p)
{
    return make_pixel(p[2], p[1], p[0]);
}

}

bool StoredRows::takes(BmpHeader const& header)
{
    if (header.compression == BmpCompression::Rgb && (header.bits_per_pixel == 8 || header.bits_per_pixel == 24))
        return true;
    // The decoder reads these as it does 32-bit pixels without masks.
    return has_rgb32_layout(header) && (header.compression == BmpCompression::Rgb || header.compression == BmpCompression::BitFields);
}

StoredRows::StoredRows(BmpHeader const& header, Palette const& palette, ReadBuffer buffer, std::span<std::uint8_t const> data)
    : m_header(header)
    , m_palette(palette)
    , m_buffer(std::move(buffer))
    , m_data(data)
    , m_indexed(m_palette, header.bits_per_pixel)
{
}

std::uint8_t const* StoredRows::row_bytes(int y, std::size_t& available) const
{
    // As convert_rows: a row wholly inside the data, a partial row, then nothing.
    std::uint32_t file_row = m_header.top_down ? std::uint32_t(y) : m_header.height - 1 - std::uint32_t(y);
    std::uint64_t start = std::uint64_t(file_row) * m_header.row_stride;
    if (start + m_header.row_bytes <= m_data.size())
        available = m_header.width;
    else if (start < m_data.size())
        available = std::size_t(std::min<std::uint64_t>(m_header.width, (m_data.size() - start) * 8 / m_header.bits_per_pixel));
    else
        available = 0;
    return available > 0 ? m_data.data() + start : nullptr;
}

void StoredRows::copy_rows(int y, int rows, int x, std::size_t count, Pixel* out, std::ptrdiff_t stride) const
{
    std::size_t const first = std::size_t(x);
    std::size_t const pixel_bytes = m_header.bits_per_pixel / 8;
    if (m_header.bits_per_pixel == 24 && rows > 0) {
        // Rows the file holds whole, which the picture's mostly are, in one go.
        // The file's whole rows are the first ones it stores, so with the first and the last
        // of these all are.
        std::size_t first_available = 0, last_available = 0;
        std::uint8_t const* first_row = row_bytes(y, first_available);
        row_bytes(y + rows - 1, last_available);
        if (first_available == m_header.width && last_available == m_header.width) {
            auto const step = std::ptrdiff_t(m_header.row_stride);
            Rgb24Rows {}.rows(first_row + first * 3, m_header.top_down ? step : -step, out, stride, count, rows);
            return;
        }
    }
    for (int r = 0; r < rows; ++r, out += stride) {
        std::size_t available = 0;
        std::uint8_t const* bytes = row_bytes(y + r, available);
        std::size_t const n = first < available ? std::min(count, available - first) : 0;
        if (n > 0) {
            std::uint8_t const* from = bytes + first * pixel_bytes;
            switch (m_header.bits_per_pixel) {
            case 8:
                m_indexed(from, out, n);
                break;
            case 24:
                Rgb24Rows {}(from, out, n);
                break;
            default:
                Rgb32Rows {}(from, out, n);
                break;
            }
        }
        std::fill(out + n, out + count, black_pixel);
    }
}

void StoredRows::sample_row(int y, std::int32_t const* columns, std::size_t count, Pixel* out) const
{
    std::size_t available = 0;
    std::uint8_t const* bytes = row_bytes(y, available);
    auto const limit = std::int64_t(available);
    switch (m_header.bits_per_pixel) {
    case 8:
        if (available == m_header.width) {
#ifdef VARNHOLM_X86_ROW_KERNELS
            if (count >= 16 && cpu_has_avx512_vbmi()) {
                sample_indexed_avx512(bytes, m_header.width, m_indexed, m_palette.data(), columns, count, out);
                break;
            }
#endif
            // Every column inside the row: four lookups before their stores.
            Pixel const* palette = m_palette.data();
            std::size_t k = 0;
            for (; k + 4 <= count; k += 4) {
                Pixel a = palette[bytes[columns[k]]], b = palette[bytes[columns[k + 1]]];
                Pixel c = palette[bytes[columns[k + 2]]], d = palette[bytes[columns[k + 3]]];
                out[k] = a;
                out[k + 1] = b;
                out[k + 2] = c;
                out[k + 3] = d;
            }
            for (; k < count; ++k)
                out[k] = palette[bytes[columns[k]]];
            break;
        }
        for (std::size_t k = 0; k < count; ++k)
            out[k] = columns[k] < limit ? m_palette[bytes[columns[k]]] : black_pixel;
        break;
    case 24:
        for (std::size_t k = 0; k < count; ++k)
            out[k] = columns[k] < limit ? stored_pixel(bytes + 3 * std::size_t(columns[k])) : black_pixel;
        break;
    default:
        for (std::size_t k = 0; k < count; ++k)
            out[k] = columns[k] < limit ? stored_pixel(bytes + 4 * std::size_t(columns[k])) : black_pixel;
        break;
    }
}

void StoredRows::decode(Pixel* pixels) const
{
    switch (m_header.bits_per_pixel) {
    case 8:
        convert_rows(m_data, m_header, pixels, m_indexed);
        break;
    case 24:
        convert_rows(m_data, m_header, pixels, Rgb24Rows {});
        break;
    default:
        convert_rows(m_data, m_header, pixels, Rgb32Rows {});
        break;
    }
}

}
