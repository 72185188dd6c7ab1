#include "Y4mStream.h"

#include <cstring>
#include <string>

namespace movie {

namespace {

constexpr char frame_marker[] = "FRAME\n";
constexpr std::size_t frame_marker_size = sizeof frame_marker - 1;

// BT.601: Y = 0.299 R + 0.587 G + 0.114 B; Cb and Cr are (B - Y) / 1.772 and (R - Y) / 1.402.
// Limited range scales Y by 219/255 and the colour differences by 224/255. Coefficients are
// those products in 16-bit fixed point; each chroma row adds up to 0 so that every grey
// gets exactly 128, and the luma row to 219/255 so that black and white land on 16 and 235.
constexpr int fraction_bits = 16;
constexpr std::int32_t round_half = 1 << (fraction_bits - 1);
constexpr std::int32_t y_r = 16829, y_g = 33039, y_b = 6416;
constexpr std::int32_t cb_r = -9714, cb_g = -19070, cb_b = 28784;
constexpr std::int32_t cr_r = 28784, cr_g = -24103, cr_b = -4681;
static_assert(cb_r + cb_g + cb_b == 0 && cr_r + cr_g + cr_b == 0);
static_assert(((y_r + y_g + y_b) * 255 + round_half) >> fraction_bits == 219);

constexpr std::int32_t y_base = (16 << fraction_bits) + round_half;
constexpr std::int32_t c_base = (128 << fraction_bits) + round_half;

// A stream is over a gigabyte of samples, so this loop is most of its cost. It is written
// for the vectoriser (see CMakeLists.txt) and also built for AVX2, which runs it several
// times faster where the processor has it. Chosen at run time rather than by an ifunc,
// whose resolver runs before a sanitizer's runtime is ready.
[[gnu::always_inline]] inline void convert_row_body(gfx::Pixel const* __restrict in, std::uint8_t* __restrict luma, std::uint8_t* __restrict blue,
    std::uint8_t* __restrict red, int count)
{
    for (int x = 0; x < count; ++x) {
        std::int32_t r = gfx::pixel_red(in[x]), g = gfx::pixel_green(in[x]), b = gfx::pixel_blue(in[x]);
        // The sums are positive, so the shifts round to nearest.
        luma[x] = std::uint8_t((y_base + y_r * r + y_g * g + y_b * b) >> fraction_bits);
        blue[x] = std::uint8_t((c_base + cb_r * r + cb_g * g + cb_b * b) >> fraction_bits);
        red[x] = std::uint8_t((c_base + cr_r * r + cr_g * g + cr_b * b) >> fraction_bits);
    }
}

using ConvertRow = void (*)(gfx::Pixel const*, std::uint8_t*, std::uint8_t*, std::uint8_t*, int);

void convert_row_baseline(gfx::Pixel const* in, std::uint8_t* luma, std::uint8_t* blue, std::uint8_t* red, int count)
{
    convert_row_body(in, luma, blue, red, count);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void convert_row_avx2(gfx::Pixel const* in, std::uint8_t* luma, std::uint8_t* blue, std::uint8_t* red, int count)
{
    convert_row_body(in, luma, blue, red, count);
}

ConvertRow best_convert_row()
{
    static ConvertRow const best = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") ? convert_row_avx2 : convert_row_baseline;
    }();
    return best;
}
#else
ConvertRow best_convert_row()
{
    return convert_row_baseline;
}
#endif

}

Y4mStream::Y4mStream(std::ostream& out, int width, int height, int fps)
    : m_out(out)
    , m_width(width)
    , m_height(height)
    , m_fps(fps)
{
}

bool Y4mStream::write_header()
{
    std::string header = "YUV4MPEG2 W" + std::to_string(m_width) + " H" + std::to_string(m_height) + " F" + std::to_string(m_fps) + ":1 Ip A1:1 C444\n";
    m_out.write(header.data(), std::streamsize(header.size()));
    return bool(m_out);
}

void Y4mStream::convert(gfx::PixelBuffer const& frame, std::vector<std::uint8_t>& out)
{
    std::size_t width = std::size_t(frame.width()), plane = width * std::size_t(frame.height());
    out.resize(frame_marker_size + 3 * plane);
    std::memcpy(out.data(), frame_marker, frame_marker_size);
    std::uint8_t* luma = out.data() + frame_marker_size;
    ConvertRow const convert_row = best_convert_row();
    for (int y = 0; y < frame.height(); ++y) {
        std::size_t at = std::size_t(y) * width;
        // Frames are mostly upright blocks on black: many a row repeats the one above it,
        // and comparing it costs less than converting it.
        if (y > 0 && std::memcmp(frame.row(y), frame.row(y - 1), width * sizeof(gfx::Pixel)) == 0) {
            for (std::size_t p = 0; p < 3; ++p)
                std::memcpy(luma + p * plane + at, luma + p * plane + at - width, width);
            continue;
        }
        convert_row(frame.row(y), luma + at, luma + plane + at, luma + 2 * plane + at, frame.width());
    }
}

bool Y4mStream::write_frame(std::vector<std::uint8_t> const& converted)
{
    m_out.write(reinterpret_cast<char const*>(converted.data()), std::streamsize(converted.size()));
    return bool(m_out);
}

}
