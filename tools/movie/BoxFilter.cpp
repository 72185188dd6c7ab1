#include "BoxFilter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace movie {

namespace {

// Weights are 14-bit fractions. A horizontal sum (at most 255 << 14) is kept to 8 fraction
// bits, so the vertical sum stays below 2^30 and every pass runs in 32 bits; at scale 1/2
// the two roundings give exactly the rounded mean of each 2 x 2 block.
constexpr int weight_bits = 14;
constexpr std::uint32_t weight_one = 1u << weight_bits;
constexpr int kept_bits = 8;
constexpr int row_shift = weight_bits - kept_bits;
constexpr int out_shift = weight_bits + kept_bits;

}

BoxFilter::BoxFilter(int source_width, int source_height, int width, int height)
    : m_source_width(source_width)
    , m_source_height(source_height)
    , m_width(width)
    , m_height(height)
{
    if (width <= 0 || height <= 0 || width > source_width || height > source_height)
        throw std::invalid_argument("a box filter only shrinks");
    m_x = taps(source_width, width);
    m_y = taps(source_height, height);
}

BoxFilter::Taps BoxFilter::taps(int source, int size)
{
    // Measured in units of 1/size of a source pixel, output pixel i covers [i * source,
    // (i + 1) * source) and source pixel s covers [s * size, (s + 1) * size): integers, so
    // the overlaps are exact.
    Taps t;
    for (std::int64_t i = 0; i < size; ++i) {
        std::int64_t begin = i * source, end = begin + source;
        int first = int(begin / size), last = int((end - 1) / size);
        t.first.push_back(first);
        t.count.push_back(last - first + 1);
        t.offset.push_back(int(t.weights.size()));
        std::uint32_t total = 0;
        std::size_t heaviest = t.weights.size();
        for (std::int64_t s = first; s <= last; ++s) {
            std::int64_t overlap = std::min(end, (s + 1) * size) - std::max(begin, s * size);
            auto w = std::uint32_t((overlap * weight_one + source / 2) / source);
            t.weights.push_back(w);
            total += w;
            if (w > t.weights[heaviest])
                heaviest = t.weights.size() - 1;
        }
        // Rounding may leave the sum a little off; the heaviest tap takes the difference.
        t.weights[heaviest] += weight_one - total;
    }
    return t;
}

std::pair<int, int> BoxFilter::affected(Taps const& t, int from, int to)
{
    // Both ends of the taps only grow from one output to the next.
    auto const size = int(t.first.size());
    int first = 0;
    while (first < size && t.first[std::size_t(first)] + t.count[std::size_t(first)] <= from)
        ++first;
    int last = first;
    while (last < size && t.first[std::size_t(last)] < to)
        ++last;
    return { first, last };
}

gfx::IntRect BoxFilter::affected(gfx::IntRect const& source_area) const
{
    if (source_area.is_empty())
        return {};
    auto [left, right] = affected(m_x, source_area.left, source_area.right);
    auto [top, bottom] = affected(m_y, source_area.top, source_area.bottom);
    gfx::IntRect area { left, top, right, bottom };
    return area.is_empty() ? gfx::IntRect {} : area;
}

void BoxFilter::apply_row(gfx::PixelBuffer const& source, int y, int left, int right, std::vector<std::uint32_t>& row) const
{
    gfx::Pixel const* in = source.row(y);
    for (int x = left; x < right; ++x) {
        std::uint32_t r = 0, g = 0, b = 0;
        std::uint32_t const* w = &m_x.weights[std::size_t(m_x.offset[std::size_t(x)])];
        gfx::Pixel const* p = in + m_x.first[std::size_t(x)];
        for (int k = 0, n = m_x.count[std::size_t(x)]; k < n; ++k) {
            r += w[k] * gfx::pixel_red(p[k]);
            g += w[k] * gfx::pixel_green(p[k]);
            b += w[k] * gfx::pixel_blue(p[k]);
        }
        constexpr std::uint32_t half = 1u << (row_shift - 1);
        std::size_t const i = std::size_t(x - left) * 3;
        row[i + 0] = (r + half) >> row_shift;
        row[i + 1] = (g + half) >> row_shift;
        row[i + 2] = (b + half) >> row_shift;
    }
}

void BoxFilter::apply(gfx::PixelBuffer const& source, gfx::PixelBuffer& out) const
{
    apply(source, out, { 0, 0, m_width, m_height });
}

void BoxFilter::apply(gfx::PixelBuffer const& source, gfx::PixelBuffer& out, gfx::IntRect const& area) const
{
    gfx::PixelView target = out.view();
    if (area.is_empty())
        return;
    std::size_t const count = std::size_t(area.width());
    if (m_width == m_source_width && m_height == m_source_height) {
        for (int y = area.top; y < area.bottom; ++y)
            std::memcpy(target.row(y) + area.left, source.row(y) + area.left, count * sizeof(gfx::Pixel));
        return;
    }
    std::vector<std::uint32_t> row(count * 3), sums(count * 3);
    for (int y = area.top; y < area.bottom; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        std::uint32_t const* w = &m_y.weights[std::size_t(m_y.offset[std::size_t(y)])];
        for (int k = 0, n = m_y.count[std::size_t(y)]; k < n; ++k) {
            apply_row(source, m_y.first[std::size_t(y)] + k, area.left, area.right, row);
            for (std::size_t i = 0; i < sums.size(); ++i)
                sums[i] += w[k] * row[i];
        }
        constexpr std::uint32_t half = 1u << (out_shift - 1);
        gfx::Pixel* o = target.row(y) + area.left;
        for (std::size_t x = 0; x < count; ++x) {
            auto channel = [&](std::size_t c) { return std::uint8_t((sums[x * 3 + c] + half) >> out_shift); };
            o[x] = gfx::make_pixel(channel(0), channel(1), channel(2));
        }
    }
}

}
