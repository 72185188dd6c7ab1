#include "Commands.h"

#include <graphics/Bitmap.h>
#include <graphics/Error.h>
#include <png/Png.h>

#include <iostream>
#include <string>

namespace render {

int run_decode(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    if (argc != 3) {
        err << "usage: varnholm-render decode FILE OUT.png\n";
        return 2;
    }
    std::string const name = argv[1];
    std::string const output = argv[2];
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

int run_decode(int argc, char** argv)
{
    return run_decode(argc, argv, std::cout, std::cerr);
}

}
