#include "Commands.h"
#include "RunOptions.h"

#include <animation/CanvasSurface.h>
#include <animation/Frame.h>
#include <animation/PlayRun.h>
#include <graphics/Canvas.h>
#include <graphics/Error.h>
#include <graphics/SystemColors.h>
#include <png/Png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace render {

int run_frames(std::span<std::string const> args, std::ostream&, std::ostream& err)
{
    auto options = parse_run_options("frames", args, OutOption::Allowed, err);
    if (!options)
        return 2;
    std::string const& out_dir = options->out_dir;
    struct stat st {};
    if (::stat(out_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        err << "varnholm-render frames: output folder \"" << out_dir << "\" does not exist\n";
        return 2;
    }
    if (::access(out_dir.c_str(), W_OK | X_OK) != 0) {
        err << "varnholm-render frames: cannot write to \"" << out_dir << "\": " << std::strerror(errno) << '\n';
        return 2;
    }

    // The canvas starts as an empty window shows, in the button face.
    gfx::PixelBuffer buffer(animation::drawing_area_width, animation::drawing_area_height, gfx::clBtnFace.to_pixel());
    gfx::Canvas canvas(buffer.view());
    animation::CanvasSurface surface(canvas);
    // Progress overwrites one line, so only on a terminal.
    bool progress = &err == &std::cerr && ::isatty(STDERR_FILENO);
    char const* line_break = progress ? "\n" : "";
    int total = int(options->frames.frames.count()), done = 0;
    auto write = [&](int n) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%03d.png", n);
        std::string error = png::write_rgb(out_dir + name, buffer.width(), buffer.height(), [&](int y) { return buffer.row(y); });
        if (!error.empty())
            err << line_break << "varnholm-render frames: " << error << '\n';
        return error.empty();
    };
    for (int n = 0; n < animation::frame_count; ++n) {
        if (!options->frames.contains(n))
            continue;
        try {
            animation::draw_frame(surface, options->pictures, n);
        } catch (gfx::BitmapError const& error) {
            write(n);
            err << line_break << "frame " << n << ": " << gfx::message_box_text(error.message()) << '\n';
            return 1;
        }
        if (!write(n))
            return 1;
        if (progress)
            err << "\rframe " << n << " (" << ++done << " of " << total << ")" << std::flush;
    }
    if (progress)
        err << '\n';
    return 0;
}

}
