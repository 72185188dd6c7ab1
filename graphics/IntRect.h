#pragma once

#include <cstdint>

namespace gfx {

// A half-open rectangle [left, right) x [top, bottom) of canvas pixels.
struct IntRect {
    std::int32_t left { 0 };
    std::int32_t top { 0 };
    std::int32_t right { 0 };
    std::int32_t bottom { 0 };

    bool is_empty() const { return left >= right || top >= bottom; }
    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    friend bool operator==(IntRect const&, IntRect const&) = default;
};

}
