#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace icon {

// The program's icon: a skyline of grey blocks against a dusk sky on a rounded tile.
struct Image {
    int size { 0 };
    std::vector<std::uint32_t> pixels; // size x size, top-down, 0xAARRGGBB, alpha not premultiplied
};

// The icon at `size` x `size` pixels (at least 1), smoothed edges included.
Image draw(int size);

// The same design as a scalable SVG document.
std::string svg();

}
