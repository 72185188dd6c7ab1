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
    std::size_t plane = std::size_t(frame.width()) * std::size_t(frame.height());
    out.resize(frame_marker_size + 3 * plane);
    std::memcpy(out.data(), frame_marker, frame_marker_size);
    std::uint8_t* luma = out.data() + frame_marker_size;
    std::uint8_t* blue = luma + plane;
    std::uint8_t* red = blue + plane;
    for (int y = 0; y < frame.height(); ++y) {
        gfx::Pixel const* in = frame.row(y);
        std::size_t at = std::size_t(y) * std::size_t(frame.width());
        for (int x = 0; x < frame.width(); ++x, ++at) {
            std::int32_t r = gfx::pixel_red(in[x]), g = gfx::pixel_green(in[x]), b = gfx::pixel_blue(in[x]);
            // The sums are positive, so the shifts round to nearest.
            luma[at] = std::uint8_t((y_base + y_r * r + y_g * g + y_b * b) >> fraction_bits);
            blue[at] = std::uint8_t((c_base + cb_r * r + cb_g * g + cb_b * b) >> fraction_bits);
            red[at] = std::uint8_t((c_base + cr_r * r + cr_g * g + cr_b * b) >> fraction_bits);
        }
    }
}

bool Y4mStream::write_frame(std::vector<std::uint8_t> const& converted)
{
    m_out.write(reinterpret_cast<char const*>(converted.data()), std::streamsize(converted.size()));
    return bool(m_out);
}

}
