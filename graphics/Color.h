#pragma once

#include <cstdint>

namespace gfx {

// One pixel of a canvas or picture as it sits in memory, in the layout of the screen's images,
// so that a frame goes to the screen unconverted: on the desktop 0x00RRGGBB, a little-endian
// 24/32-bit TrueColor X image; in the web page the bytes red, green, blue and 255, a
// browser's image data.
using Pixel = std::uint32_t;

#ifdef __EMSCRIPTEN__
inline constexpr int pixel_red_shift = 0;
inline constexpr int pixel_blue_shift = 16;
inline constexpr Pixel pixel_opaque = 0xFF000000; // image data's alpha, which must be 255
#else
inline constexpr int pixel_red_shift = 16;
inline constexpr int pixel_blue_shift = 0;
inline constexpr Pixel pixel_opaque = 0;
#endif

constexpr std::uint8_t pixel_red(Pixel p) { return std::uint8_t(p >> pixel_red_shift); }
constexpr std::uint8_t pixel_green(Pixel p) { return std::uint8_t(p >> 8); }
constexpr std::uint8_t pixel_blue(Pixel p) { return std::uint8_t(p >> pixel_blue_shift); }
constexpr Pixel make_pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return Pixel(r) << pixel_red_shift | Pixel(g) << 8 | Pixel(b) << pixel_blue_shift | pixel_opaque;
}
// The pixel of colour 0xRRGGBB (higher bits ignored): the value itself on the desktop.
constexpr Pixel pixel_from_rgb(std::uint32_t rgb)
{
    return make_pixel(std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb));
}
inline constexpr Pixel black_pixel = make_pixel(0, 0, 0);

// A colour value as the original platform stores it: red in the low byte, green in the
// middle byte, blue in the high byte.
class Color {
public:
    constexpr Color() = default;
    constexpr explicit Color(std::uint32_t value)
        : m_value(value & 0xFFFFFFu)
    {
    }

    static constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        return Color(std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16);
    }

    constexpr std::uint32_t value() const { return m_value; }
    constexpr std::uint8_t red() const { return std::uint8_t(m_value); }
    constexpr std::uint8_t green() const { return std::uint8_t(m_value >> 8); }
    constexpr std::uint8_t blue() const { return std::uint8_t(m_value >> 16); }

    constexpr Pixel to_pixel() const { return make_pixel(red(), green(), blue()); }
    static constexpr Color from_pixel(Pixel p) { return rgb(pixel_red(p), pixel_green(p), pixel_blue(p)); }

    friend constexpr bool operator==(Color, Color) = default;

private:
    std::uint32_t m_value { 0 };
};

}
