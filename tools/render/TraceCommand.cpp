/*
 * Prints the chosen frames as text, one after another, each from the calls a recording surface
 * collected while it was drawn.
 */
#include "Commands.h"
#include "RunOptions.h"

#include <animation/PlayRun.h>
#include <animation/RecordingSurface.h>
#include <graphics/Error.h>

namespace render {

int run_trace(Arguments const& args, std::ostream& out, std::ostream& err)
{
    auto options = parse_run_options("trace", args, err);
    if (!options)
        return 2;
    // The callback holds this by reference, so it must be set before draw_frame for a failed load
    // to name the right frame.
    int current = -1;
    animation::ReportedLoads pictures(options->pictures, [&](std::string const& reason) {
        report(err, "trace") << "frame " << current << ": " << reason << '\n';
    });
    animation::RecordingSurface surface;
    // Output that cannot be written ends the trace; run_tool says why.
    for (int n : options->frames.numbers()) {
        if (!out)
            break;
        out << "frame " << n << '\n';
        surface.clear();
        current = n;
        try {
            animation::draw_frame(surface, pictures, n);
        } catch (std::exception const& error) {
            // The calls recorded before the exception come first, showing how far the frame got;
            // later frames are not tried.
            animation::print(out, surface.calls());
            out << "error " << gfx::error_message(error) << '\n';
            return 1;
        }
        animation::print(out, surface.calls());
    }
    return 0;
}

}
