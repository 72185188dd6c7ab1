/*
 * Loads each named file in turn and puts a line about it on out: size and format, or the
 * message-box text if the load throws. A failed file turns the status into 1 and adds its reason
 * on err, but the files after it are still checked.
 */
#include "Commands.h"

#include <graphics/Bitmap.h>
#include <graphics/Error.h>
#include <ui/MessageText.h>

#include <exception>
#include <string>

namespace render {

namespace {

// The text after the file name, e.g. "640 x 480, 24 bits per pixel, top-down"; Rgb compression
// adds no word.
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

int run_check(Arguments const& args, std::ostream& out, std::ostream& err)
{
    if (args.operands.empty()) {
        print_usage(err, "check");
        return 2;
    }
    int status = 0;
    // Output that cannot be written ends the check; run_tool says why.
    for (std::string const& name : args.operands) {
        if (!out)
            break;
        try {
            gfx::TBitmap picture;
            // A failed load throws before its normal line is begun, so only the catch block writes
            // about that file.
            picture.load_from_file(name);
            out << name << ": " << describe(picture) << '\n';
        } catch (std::exception const& error) {
            // The box's text on the report, and the reason for the person at the terminal.
            out << name << ": " << ui::message_box_text(gfx::error_message(error)) << '\n';
            report(err, "check") << gfx::describe_load_failure(name, error) << '\n';
            status = 1;
        }
    }
    return status;
}

}
