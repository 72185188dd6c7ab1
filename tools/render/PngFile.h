#pragma once

#include <png/Png.h>

#include <string>

namespace render {

// Writes an 8-bit RGB PNG file whole or not at all (see WholeFile). Returns the problem
// naming the path ("cannot write PATH: No space left on device"), empty on success.
std::string write_png_file(std::string const& path, int width, int height, png::RowSource const& row);

class OpenFolder;

// The same for `name` in `folder`, named `shown` in the problem.
std::string write_png_file(OpenFolder const& folder, std::string const& name, std::string const& shown, int width, int height,
    png::RowSource const& row);

}
