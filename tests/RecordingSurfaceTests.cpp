/*
 * Puts a recording surface through pen, brush, line, rectangle and picture calls, then checks the
 * two things it yields: the list of recorded values in call order, and the trace text that print
 * makes from that list.
 */
#include <animation/RecordingSurface.h>
#include <graphics/Bitmap.h>

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <vector>

namespace {

using namespace animation;

TEST(RecordingSurface, RecordsEachCallAsAValueAndPrintsItAsATraceLine)
{
    gfx::TBitmap statue = gfx::TBitmap::from_pixels(3, 2, std::vector<gfx::Pixel>(6, 0x112233));
    gfx::TBitmap model_view = gfx::TBitmap::from_pixels(4, 1, std::vector<gfx::Pixel>(4, 0x445566));
    // The extreme values show that coordinates are kept and printed unclipped, down to
    // -2147483648.
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max(), min = std::numeric_limits<std::int32_t>::min();

    RecordingSurface surface;
    surface.set_pen_color(gfx::Color::rgb(116, 113, 110));
    surface.set_brush_color(gfx::Color::rgb(1, 2, 3));
    surface.move_to(-5, 7);
    surface.line_to(max, min);
    surface.rectangle(0, 0, 1024, 768);
    surface.draw(-200, 380, statue);
    surface.stretch_draw(1015, 89, 25, 679, model_view);
    surface.draw(0, 0, gfx::TBitmap {});

    Recording const expected {
        SetPenColor { gfx::Color::rgb(116, 113, 110) },
        SetBrushColor { gfx::Color::rgb(1, 2, 3) },
        MoveTo { -5, 7 },
        LineTo { max, min },
        DrawRectangle { 0, 0, 1024, 768 },
        DrawPicture { -200, 380, { 3, 2 } },
        StretchDrawPicture { 1015, 89, 25, 679, { 4, 1 } },
        DrawPicture { 0, 0, { 0, 0 } },
    };
    EXPECT_EQ(surface.calls(), expected);

    std::ostringstream out;
    print(out, surface.calls());
    // The word after the numbers follows the kind of call, not the bitmap: the 3 x 2 and the 0 x 0
    // picture both print as statue. Sizes are recorded but not printed.
    EXPECT_EQ(out.str(),
        "pen 116 113 110\n"
        "brush 1 2 3\n"
        "moveto -5 7\n"
        "lineto 2147483647 -2147483648\n"
        "rect 0 0 1024 768\n"
        "draw -200 380 statue\n"
        "stretch 1015 89 25 679 model\n"
        "draw 0 0 statue\n");
}

}
