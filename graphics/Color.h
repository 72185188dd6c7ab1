#pragma once

#include <cstdint>

namespace gfx {

// One pixel of a canvas or picture as it sits in memory: 0x00RRGGBB, the layout of a
// little-endian 24/32-bit TrueColor X image, so a frame can go to the screen unconverted.
using Pixel = std::uint32_t;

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

    constexpr Pixel to_pixel() const
    {
        return Pixel(red()) << 16 | Pixel(green()) << 8 | Pixel(blue());
    }
    static constexpr Color from_pixel(Pixel p)
    {
        return rgb(std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p));
    }

    friend constexpr bool operator==(Color, Color) = default;

private:
    std::uint32_t m_value { 0 };
};

constexpr std::uint8_t pixel_red(Pixel p) { return std::uint8_t(p >> 16); }
constexpr std::uint8_t pixel_green(Pixel p) { return std::uint8_t(p >> 8); }
constexpr std::uint8_t pixel_blue(Pixel p) { return std::uint8_t(p); }
constexpr Pixel make_pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return Pixel(r) << 16 | Pixel(g) << 8 | Pixel(b);
}

}
