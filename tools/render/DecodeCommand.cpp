#include "Commands.h"

#include <graphics/Bitmap.h>
#include <graphics/Error.h>
#include <png/Png.h>

#include <string>

namespace render {

int run_decode(std::span<std::string const> args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 2) {
        print_usage(err, "decode");
        return 2;
    }
    std::string const& name = args[0];
    std::string const& output = args[1];
    gfx::TBitmap picture;
    try {
        picture.load_from_file(name);
    } catch (gfx::BitmapError const& error) {
        err << name << ": " << gfx::message_box_text(error.message()) << '\n';
        return 1;
    }
    if (picture.empty()) {
        out << name << ": empty picture, nothing written\n";
        return 0;
    }
    std::string problem = png::write_rgb(output, picture.width(), picture.height(), [&](int y) { return picture.row(y); });
    if (!problem.empty()) {
        err << problem << '\n';
        return 1;
    }
    return 0;
}

}
