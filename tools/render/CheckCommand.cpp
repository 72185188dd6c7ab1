#include "Commands.h"

#include <graphics/Bitmap.h>
#include <graphics/Error.h>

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

int run_check(std::span<std::string const> args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        print_usage(err, "check");
        return 2;
    }
    int status = 0;
    for (std::string const& name : args) {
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

}
