/*
 * Two commands over one option parser: one writes the surface calls of the chosen frames as text,
 * the other draws them and saves PNG files. Each parses its arguments, then walks the whole run in
 * ascending order and skips what was not chosen, so the order of the list has no effect. Both stop
 * at the first picture that fails to load, after putting out what they have. The return value is 0
 * for done, 1 for a failure while working and 2 for arguments that were refused.
 */
#include "RenderCommands.h"

#include "FrameList.h"
#include "TraceSurface.h"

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
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace render {

namespace {

// With no options given, the whole run is chosen and files go to the current folder.
struct Options {
    FrameList frames = FrameList::all();
    std::string out_dir = ".";
};

// Parses "--frames LIST" and, where allowed, "--out DIR"; prints the problem and returns
// nothing on a bad argument.
std::optional<Options> parse_options(int argc, char** argv, bool allow_out)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Where --out is not allowed it falls through to the unknown argument message.
        bool is_frames = arg == "--frames", is_out = allow_out && arg == "--out";
        if (!is_frames && !is_out) {
            std::fprintf(stderr, "varnholm-render %s: unknown argument \"%s\"\n", argv[0], argv[i]);
            return std::nullopt;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "varnholm-render %s: %s needs a value\n", argv[0], argv[i]);
            return std::nullopt;
        }
        // Takes the next word whatever it looks like and steps past it, so in "--frames --out" the
        // word "--out" is read as a list and refused as malformed.
        char const* value = argv[++i];
        if (is_out) {
            options.out_dir = value;
            continue;
        }
        std::string error;
        auto list = FrameList::parse(value, error);
        if (!list) {
            std::fprintf(stderr, "varnholm-render %s: %s\n", argv[0], error.c_str());
            return std::nullopt;
        }
        // A repeated --frames replaces the earlier list; the two are not merged.
        options.frames = *list;
    }
    return options;
}

}

int run_trace(int argc, char** argv)
{
    auto options = parse_options(argc, argv, false);
    if (!options)
        return 2;
    // Must come before the first output on std::cout, since its effect after that is
    // implementation-defined.
    std::ios::sync_with_stdio(false);
    TraceSurface surface(std::cout);
    for (int n = 0; n < animation::frame_count; ++n) {
        if (!options->frames.contains(n))
            continue;
        std::cout << "frame " << n << '\n';
        try {
            animation::draw_frame(surface, n);
        } catch (gfx::BitmapError const& error) {
            std::cout << "error " << error.message() << '\n';
            std::cout.flush();
            return 1;
        }
    }
    // Buffered text may fail to be written only now, so the stream is tested after the flush.
    std::cout.flush();
    return std::cout ? 0 : 1;
}

int run_frames(int argc, char** argv)
{
    auto options = parse_options(argc, argv, true);
    if (!options)
        return 2;
    struct stat st {};
    if (::stat(options->out_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "varnholm-render frames: output folder \"%s\" does not exist\n", options->out_dir.c_str());
        return 2;
    }
    // Creating a file in a folder needs search permission as well as write permission.
    if (::access(options->out_dir.c_str(), W_OK | X_OK) != 0) {
        std::fprintf(stderr, "varnholm-render frames: cannot write to \"%s\": %s\n", options->out_dir.c_str(), std::strerror(errno));
        return 2;
    }

    // The canvas starts as an empty window shows, in the button face.
    gfx::PixelBuffer buffer(animation::drawing_area_width, animation::drawing_area_height, gfx::clBtnFace.to_pixel());
    // One canvas serves the whole loop, so each frame is drawn over what the previous one left.
    gfx::Canvas canvas(buffer.view());
    animation::CanvasSurface surface(canvas);
    bool progress = ::isatty(STDERR_FILENO);
    int total = int(options->frames.frames.count()), done = 0;
    auto write = [&](int n) {
        char name[32];
        // Frame 7 in the default folder becomes "./frame-007.png".
        std::snprintf(name, sizeof name, "/frame-%03d.png", n);
        std::string path = options->out_dir + name;
        std::string error = png::write_rgb(path, buffer.width(), buffer.height(), [&](int y) { return buffer.row(y); });
        if (!error.empty())
            std::fprintf(stderr, "%svarnholm-render frames: %s\n", progress ? "\n" : "", error.c_str());
        return error.empty();
    };
    for (int n = 0; n < animation::frame_count; ++n) {
        if (!options->frames.contains(n))
            continue;
        try {
            animation::draw_frame(surface, n);
        } catch (gfx::BitmapError const& error) {
            // Saves the frame as far as it was drawn before the load failure is reported.
            write(n);
            std::fprintf(stderr, "%sframe %d: %s\n", progress ? "\n" : "", n, gfx::message_box_text(error.message()).c_str());
            return 1;
        }
        if (!write(n))
            return 1;
        if (progress)
            std::fprintf(stderr, "\rframe %d (%d of %d)", n, ++done, total);
    }
    if (progress)
        std::fputc('\n', stderr);
    return 0;
}

}
