#pragma once

#include "Commands.h"
#include "FrameList.h"

#include <animation/PictureSource.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace render {

// The options of the commands that play frames of the run. Their surfaces draw pictures
// straight from the rows their files store, or only look at their sizes, so pictures are
// kept as stored.
struct RunOptions {
    FrameList frames = FrameList::all();
    animation::PictureFolder pictures { ".", gfx::TBitmap::Decoding::WhenDrawn };
    std::string out_dir = ".";
};

// Takes --frames, --dir and --out from the parsed arguments of `command`; prints the
// problem as "varnholm-render COMMAND: ..." and returns nothing for a bad frame list, a
// picture folder that does not exist, or an operand.
std::optional<RunOptions> parse_run_options(std::string_view command, Arguments const& args, std::ostream& err);

class OpenFolder;

// Makes the output folder with its parents when missing and opens it into `opened`. Prints
// the problem and returns the exit status when it is not a writable folder (2 when the name
// is not a folder at all, 1 when it cannot be made or written); 0 when it is.
int prepare_output_folder(std::string_view command, std::string const& folder, std::optional<OpenFolder>& opened, std::ostream& err);

}
