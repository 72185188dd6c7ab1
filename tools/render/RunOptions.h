#pragma once

#include "FrameList.h"

#include <animation/PictureSource.h>

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace render {

// The options of the commands that play frames of the run.
struct RunOptions {
    FrameList frames = FrameList::all();
    animation::PictureFolder pictures;
    std::string out_dir = ".";
};

enum class OutOption { Refused, Allowed };

// Parses "--frames LIST", "--dir DIR" and, where allowed, "--out DIR"; prints the problem as
// "varnholm-render COMMAND: ..." and returns nothing on a bad argument or a picture folder
// that does not exist.
std::optional<RunOptions> parse_run_options(std::string_view command, std::span<std::string const> args, OutOption, std::ostream& err);

}
