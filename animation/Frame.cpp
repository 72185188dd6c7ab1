#include "Frame.h"

#include "Scene.h"

#include <graphics/Bitmap.h>

namespace animation {

namespace {

void clear(DrawingSurface& surface)
{
    surface.set_pen_color(black);
    surface.set_brush_color(black);
    surface.rectangle(0, 0, drawing_area_width, drawing_area_height);
}

void edge(DrawingSurface& surface, gfx::Color c, WorldPoint from, WorldPoint to, double depth)
{
    surface.set_pen_color(c);
    surface.set_brush_color(c);
    ScreenPoint a = project(from, depth);
    surface.move_to(a.x, a.y);
    ScreenPoint b = project(to, depth);
    surface.line_to(b.x, b.y);
}

void draw_building(DrawingSurface& surface, Building const& b, gfx::Color c, double depth)
{
    auto const& f = b.front;
    edge(surface, c, f[0], f[1], depth);
    edge(surface, c, f[1], f[2], depth);
    edge(surface, c, f[2], f[3], depth);
    edge(surface, c, f[3], f[0], depth);
    if (b.side) {
        auto const& s = *b.side;
        edge(surface, c, f[0], s[0], depth);
        edge(surface, c, s[0], s[1], depth);
        edge(surface, c, s[1], f[1], depth);
    }
    // F0 lies below F2 on the screen; the surface orders the corners.
    ScreenPoint base_left = project(f[0], depth);
    ScreenPoint top_right = project(f[2], depth);
    surface.rectangle(base_left.x, base_left.y, top_right.x, top_right.y);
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
    for (Building const& b : scene_table())
        draw_building(surface, b, warm_grey, depth);
}

void draw_approach_frame(DrawingSurface& surface, PictureSource const& pictures, double depth)
{
    clear(surface);
    auto const& table = scene_table();
    // D and F lie outside the window at every approach depth and are left out.
    for (int index : { 0, 1, 2, 4 })
        draw_building(surface, table[index], mid_grey, depth);

    gfx::TBitmap model_view;
    pictures.load(model_view, model_view_file_name);
    ScreenPoint corner1 = project_picture_corner(picture_half_width, -picture_half_height, depth);
    ScreenPoint corner2 = project_picture_corner(-picture_half_width, picture_half_height, depth);
    // A grey box under the picture, in the pen and brush left by the last building; x1 > x2,
    // so the stretch mirrors the picture left to right.
    surface.rectangle(corner1.x, corner1.y, corner2.x, corner2.y);
    surface.stretch_draw(corner1.x, corner1.y, corner2.x, corner2.y, model_view);
}

}
