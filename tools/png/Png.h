#pragma once

#include <graphics/Color.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace png {

// Writes an 8-bit RGB PNG; `row(y)` gives `width` pixels of row y. Returns an error text,
// empty on success.
std::string write_rgb(std::string const& path, int width, int height, std::function<gfx::Pixel const*(int)> const& row);

// Writes an 8-bit RGBA PNG from pixels 0xAARRGGBB with straight (not premultiplied) alpha.
std::string write_rgba(std::string const& path, int width, int height, std::function<std::uint32_t const*(int)> const& row);

struct Image {
    int width { 0 };
    int height { 0 };
    std::vector<std::uint8_t> rgba; // 8-bit RGBA, row-major, top-down
};

// Reads any PNG as 8-bit RGBA samples as stored, without gamma conversion. Returns nothing
// if the file cannot be read as a PNG.
std::optional<Image> read_rgba(std::string const& path);

}
