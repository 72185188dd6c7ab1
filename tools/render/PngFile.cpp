#include "PngFile.h"

#include "WholeFile.h"

#include <cerrno>
#include <cstring>

namespace render {

namespace {

std::string write_png(WholeFile& file, std::string const& path, int width, int height, png::RowSource const& row)
{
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

std::string write_png_file(std::string const& path, int width, int height, png::RowSource const& row)
{
    WholeFile file(path);
    return write_png(file, path, width, height, row);
}

std::string write_png_file(OpenFolder const& folder, std::string const& name, std::string const& shown, int width, int height,
    png::RowSource const& row)
{
    WholeFile file(folder, name, shown);
    return write_png(file, shown, width, height, row);
}

}
