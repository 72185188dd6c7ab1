#pragma once

#include <graphics/Color.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace png {

using RowSource = std::function<gfx::Pixel const*(int)>;

// Writes an 8-bit RGB PNG; `row(y)` gives `width` pixels of row y. Returns an error text
// naming the path and the system's reason ("cannot write PATH: No space left on device"),
// empty on success.
std::string write_rgb(std::string const& path, int width, int height, RowSource const& row);

// The same PNG into a stream, such as standard output; a failed write shows in the stream's
// state. Returns an error text, empty on success, if the picture could not be encoded.
std::string write_rgb(std::ostream& out, int width, int height, RowSource const& row);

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
