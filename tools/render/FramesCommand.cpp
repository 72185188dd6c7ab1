/*
 * Draws the listed frames one after another on a single in-memory canvas and saves each as a
 * numbered PNG before the next is drawn. The first failed load or write ends the run with status
 * 1.
 */
#include "Commands.h"
#include "PngFile.h"
#include "Progress.h"
#include "RunOptions.h"
#include "WholeFile.h"

#include <animation/Frame.h>
#include <animation/FrameCanvasSurface.h>
#include <animation/PlayRun.h>
#include <graphics/Canvas.h>
#include <graphics/FrameCanvas.h>
#include <ui/SystemColors.h>

#include <cstdio>
#include <optional>
#include <string>

namespace render {

int run_frames(Arguments const& args, std::ostream&, std::ostream& err)
{
    auto options = parse_run_options("frames", args, err);
    if (!options)
        return 2;
    std::string const& out_dir = options->out_dir;
    std::optional<OpenFolder> folder;
    // From here on `folder` is taken to be set; `write` dereferences it unchecked.
    if (int status = prepare_output_folder("frames", out_dir, folder, err); status != 0)
        return status;

    // The canvas starts as an empty window shows, in the button face. Frames are read only
    // once each is done, so each is written then, where it differs from the one before.
    gfx::PixelBuffer buffer(animation::drawing_area_width, animation::drawing_area_height, ui::clBtnFace.to_pixel());
    // The canvas draws into the buffer's own pixels and the surface draws through the canvas, so
    // the buffer must be declared first and outlive both.
    gfx::FrameCanvas canvas(buffer.view());
    animation::FrameCanvasSurface surface(canvas);
    Progress progress(err, options->frames.frames.count());
    // The progress line is ended first, so that the message starts on a line of its own.
    auto problem = [&]() -> std::ostream& {
        progress.finish();
        return report(err, "frames");
    };
    int current = -1;
    animation::ReportedLoads pictures(options->pictures, [&](std::string const& reason) {
        problem() << "frame " << current << ": " << reason << '\n';
    });
    auto write = [&](int n) {
        // This must come before any row is read, as the pixels count as done only afterwards.
        canvas.finish_frame();
        char name[32];
        // Padded to three digits: 7 gives "frame-007.png".
        std::snprintf(name, sizeof name, "frame-%03d.png", n);
        std::string error = write_png_file(*folder, name, out_dir + "/" + name, buffer.width(), buffer.height(), [&](int y) { return buffer.row(y); });
        if (!error.empty())
            problem() << error << '\n';
        return error.empty();
    };
    for (int n : options->frames.numbers()) {
        // Set before drawing, because the load reporter reads it by reference to name the frame.
        current = n;
        try {
            animation::draw_frame(surface, pictures, n);
        } catch (std::exception const&) {
            // The frame is kept as far as it was drawn; the status is 1 whether or not this write
            // succeeds.
            write(n);
            return 1;
        }
        if (!write(n))
            return 1;
        progress.frame_done(n);
    }
    progress.finish();
    return 0;
}

}
