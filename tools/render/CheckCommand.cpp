#include "Commands.h"

#include <graphics/Bitmap.h>
#include <graphics/Error.h>

#include <iostream>
#include <string>

namespace render {

namespace {

std::string describe(gfx::TBitmap const& picture)
{
    if (picture.empty())
        return "empty";
    gfx::BmpFormat const& format = picture.format();
    std::string text = std::to_string(picture.width()) + " x " + std::to_string(picture.height()) + ", "
        + std::to_string(format.bits_per_pixel) + " bits per pixel";
    switch (format.compression) {
    case gfx::BmpCompression::Rle8:
        text += ", RLE8";
        break;
    case gfx::BmpCompression::Rle4:
        text += ", RLE4";
        break;
    case gfx::BmpCompression::BitFields:
        text += ", bit fields";
        break;
    case gfx::BmpCompression::Rgb:
        break;
    }
    if (format.top_down)
        text += ", top-down";
    return text;
}

}

int run_check(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    if (argc < 2) {
        err << "usage: varnholm-render check FILE...\n";
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::string const name = argv[i];
        try {
            gfx::TBitmap picture;
            picture.load_from_file(name);
            out << name << ": " << describe(picture) << '\n';
        } catch (gfx::BitmapError const& error) {
            out << name << ": " << gfx::message_box_text(error.message()) << '\n';
            status = 1;
        }
    }
    out.flush();
    return status;
}

int run_check(int argc, char** argv)
{
    return run_check(argc, argv, std::cout, std::cerr);
}

}
