/*
 * Loads one picture, turns down an empty one, then encodes it as PNG to a file or to standard
 * output. Both writers hand back a problem text, and an empty text means success, so one check at
 * the end serves them both.
 */
#include "Commands.h"
#include "PngFile.h"

#include <graphics/Bitmap.h>
#include <graphics/Error.h>
#include <png/Png.h>

#include <exception>
#include <string>

namespace render {

int run_decode(Arguments const& args, std::ostream& out, std::ostream& err)
{
    if (args.operands.size() != 2) {
        print_usage(err, "decode");
        return 2;
    }
    std::string const& name = args.operands[0];
    std::string const& output = args.operands[1];
    bool to_standard_output = output == "-";
    gfx::TBitmap picture;
    try {
        picture.load_from_file(name);
    } catch (std::exception const& error) {
        report(err, "decode") << gfx::describe_load_failure(name, error) << '\n';
        return 1;
    }
    if (picture.empty()) {
        // Standard output would be the PNG.
        (to_standard_output ? err : out) << name << ": empty picture, nothing written\n";
        // An empty picture counts as done, status 0, yet no output file is created or replaced.
        return 0;
    }
    // Rows are fetched from the picture on demand, so it must stay loaded until the writer
    // returns.
    auto rows = [&](int y) { return picture.row(y); };
    std::string problem = to_standard_output ? png::write_rgb(out, picture.width(), picture.height(), rows)
                                             : write_png_file(output, picture.width(), picture.height(), rows);
    if (!problem.empty()) {
        report(err, "decode") << problem << '\n';
        return 1;
    }
    return 0;
}

}
