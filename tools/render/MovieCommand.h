#pragma once

#include <ostream>
#include <span>
#include <string>

namespace render {

// `movie OUT [--frames LIST] [--fps N] [--scale F]`: the run as an animated lossless WebP
// (OUT.webp) or a YUV4MPEG2 stream (OUT.y4m, or - for `out`). `args` are the words after
// the command's name. Returns 0, 1 when a picture failed to load (the movie then ends with
// that frame) or the output could not be written, 2 for bad arguments.
int run_movie(std::span<std::string const> args, std::ostream& out, std::ostream& err);

}
