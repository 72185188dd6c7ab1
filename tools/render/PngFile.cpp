#include "PngFile.h"

#include "WholeFile.h"

#include <cerrno>
#include <cstring>

namespace render {

std::string write_png_file(std::string const& path, int width, int height, png::RowSource const& row)
{
    WholeFile file(path);
    if (file.error() != 0)
        return "cannot create " + path + ": " + std::strerror(file.error());
    // A failed write shows in the stream, which commit() reports; a picture that could not
    // be encoded at all is short of memory.
    if (!png::write_rgb(file.stream(), width, height, row).empty())
        return "cannot write " + path + ": " + std::strerror(ENOMEM);
    if (int error = file.commit(); error != 0)
        return "cannot write " + path + ": " + std::strerror(error);
    return {};
}

}
