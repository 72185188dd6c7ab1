#include "ReferenceFrame.h"

#include <animation/CanvasSurface.h>
#include <animation/PlayRun.h>
#include <graphics/Error.h>

namespace e2e {

namespace {

// The classic button face: what a window shows before anything is drawn on it.
constexpr gfx::Pixel background = gfx::make_pixel(212, 208, 200);

// The frame opens its pictures by relative name, as the program does.
class WorkingDirectory {
public:
    explicit WorkingDirectory(std::filesystem::path const& directory)
        : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(directory);
    }
    ~WorkingDirectory() { std::filesystem::current_path(m_previous); }

private:
    std::filesystem::path m_previous;
};

}

gfx::PixelBuffer reference_frame(int n, std::filesystem::path const& directory)
{
    gfx::PixelBuffer pixels(1024, 768, background);
    gfx::Canvas canvas(pixels.view());
    animation::CanvasSurface surface(canvas);
    WorkingDirectory here(directory);
    try {
        animation::draw_frame(surface, n);
    } catch (gfx::BitmapError const&) {
    }
    return pixels;
}

}
