#include "Frame.h"

#include "Scene.h"

#include <graphics/Bitmap.h>

#include <array>
#include <cstddef>

namespace animation {

namespace {

void clear(DrawingSurface& surface)
{
    surface.set_pen_color(black);
    surface.set_brush_color(black);
    surface.rectangle(0, 0, drawing_area_width, drawing_area_height);
}

void edge(DrawingSurface& surface, gfx::Color c, ScreenPoint from, ScreenPoint to)
{
    surface.set_pen_color(c);
    surface.set_brush_color(c);
    surface.move_to(from.x, from.y);
    surface.line_to(to.x, to.y);
}

void draw_building(DrawingSurface& surface, Building const& b, gfx::Color c, Projection const& projection)
{
    // Each corner projected once for every edge and the box that use it.
    std::array<ScreenPoint, 4> f;
    for (std::size_t k = 0; k < f.size(); ++k)
        f[k] = projection.point(b.front[k]);
    edge(surface, c, f[0], f[1]);
    edge(surface, c, f[1], f[2]);
    edge(surface, c, f[2], f[3]);
    edge(surface, c, f[3], f[0]);
    if (b.side) {
        ScreenPoint const s0 = projection.point((*b.side)[0]);
        ScreenPoint const s1 = projection.point((*b.side)[1]);
        edge(surface, c, f[0], s0);
        edge(surface, c, s0, s1);
        edge(surface, c, s1, f[1]);
    }
    // F0 lies below F2 on the screen; the surface orders the corners.
    surface.rectangle(f[0].x, f[0].y, f[2].x, f[2].y);
}

}

void draw_opening_frame(DrawingSurface& surface, PictureSource const& pictures, std::int32_t i, double depth)
{
    clear(surface);
    {
        gfx::TBitmap statue;
        pictures.load(statue, statue_file_name);
        surface.draw(300 - i, 380, statue);
    }
    Projection const projection(depth);
    for (Building const& b : scene_table())
        draw_building(surface, b, warm_grey, projection);
}

void draw_approach_frame(DrawingSurface& surface, PictureSource const& pictures, double depth)
{
    clear(surface);
    auto const& table = scene_table();
    // D and F lie outside the window at every approach depth and are left out.
    Projection const projection(depth);
    for (int index : { 0, 1, 2, 4 })
        draw_building(surface, table[index], mid_grey, projection);

    gfx::TBitmap model_view;
    pictures.load(model_view, model_view_file_name);
    ScreenPoint corner1 = projection.picture_corner(picture_half_width, -picture_half_height);
    ScreenPoint corner2 = projection.picture_corner(-picture_half_width, picture_half_height);
    // A grey box under the picture, in the pen and brush left by the last building; x1 > x2,
    // so the stretch mirrors the picture left to right.
    surface.rectangle(corner1.x, corner1.y, corner2.x, corner2.y);
    surface.stretch_draw(corner1.x, corner1.y, corner2.x, corner2.y, model_view);
}

}
