#include "Commands.h"
#include "RunOptions.h"

#include <animation/PlayRun.h>
#include <animation/RecordingSurface.h>
#include <graphics/Error.h>

namespace render {

int run_trace(std::span<std::string const> args, std::ostream& out, std::ostream& err)
{
    auto options = parse_run_options("trace", args, OutOption::Refused, err);
    if (!options)
        return 2;
    animation::RecordingSurface surface;
    for (int n = 0; n < animation::frame_count; ++n) {
        if (!options->frames.contains(n))
            continue;
        out << "frame " << n << '\n';
        surface.clear();
        try {
            animation::draw_frame(surface, options->pictures, n);
        } catch (gfx::BitmapError const& error) {
            animation::print(out, surface.calls());
            out << "error " << error.message() << '\n';
            out.flush();
            return 1;
        }
        animation::print(out, surface.calls());
    }
    out.flush();
    return out ? 0 : 1;
}

}
