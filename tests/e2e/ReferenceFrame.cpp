#include "ReferenceFrame.h"

#include <animation/CanvasSurface.h>
#include <animation/PlayRun.h>
#include <graphics/Error.h>

namespace e2e {

namespace {

// The classic button face: what a window shows before anything is drawn on it.
constexpr gfx::Pixel background = gfx::make_pixel(212, 208, 200);

}

gfx::PixelBuffer reference_frame(int n, std::filesystem::path const& directory)
{
    gfx::PixelBuffer pixels(1024, 768, background);
    gfx::Canvas canvas(pixels.view());
    animation::CanvasSurface surface(canvas);
    try {
        animation::draw_frame(surface, animation::PictureFolder(directory), n);
    } catch (gfx::BitmapError const&) {
    }
    return pixels;
}

}
