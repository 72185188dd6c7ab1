#include "Design.h"

namespace icon {

namespace {

constexpr double ground = 37;         // the horizon: the blocks stand on it
constexpr Point vanishing { 24, 37 }; // side faces recede toward the centre of the horizon

constexpr Rgb front_near { 176, 176, 184 };
constexpr Rgb front_far { 146, 146, 156 };
constexpr Rgb side { 96, 96, 110 };
constexpr Rgb earth { 64, 58, 88 };
constexpr Rgb lit { 255, 212, 128 };

struct Block {
    double left;
    double right;
    double top;
    double side_width; // 0: seen straight on, as the centre block of the animation
    Rgb front;
    unsigned dark_windows; // bits 2n and 2n+1: the left and right window of floor n from the top are unlit
};

Shape rectangle(double left, double top, double right, double bottom, Rgb colour)
{
    return { colour, { { left, top }, { right, top }, { right, bottom }, { left, bottom } } };
}

// The side face on the block's edge toward the centre, its top edge on the line to the
// vanishing point.
Shape side_face(Block const& block)
{
    bool left_of_centre = block.right <= vanishing.x;
    double edge = left_of_centre ? block.right : block.left;
    double far_edge = left_of_centre ? edge + block.side_width : edge - block.side_width;
    double t = (far_edge - vanishing.x) / (edge - vanishing.x);
    double far_top = vanishing.y + (block.top - vanishing.y) * t;
    return { side, { { edge, block.top }, { far_edge, far_top }, { far_edge, ground }, { edge, ground } } };
}

Shape front_face(Block const& block)
{
    return rectangle(block.left, block.top, block.right, ground, block.front);
}

// Lit windows, one unit square, two to a floor.
void add_windows(std::vector<Shape>& shapes, Block const& block)
{
    unsigned dark = block.dark_windows;
    int floor = 0;
    for (double y = block.top + 2; y + 1 <= ground - 2; y += 3, ++floor) {
        if (!(dark >> (2 * floor) & 1))
            shapes.push_back(rectangle(block.left + 1, y, block.left + 2, y + 1, lit));
        if (!(dark >> (2 * floor + 1) & 1))
            shapes.push_back(rectangle(block.right - 2, y, block.right - 1, y + 1, lit));
    }
}

Design make_design()
{
    Design d;
    d.tile_left = 3;
    d.tile_top = 3;
    d.tile_size = 42;
    d.tile_radius = 7;
    // Dusk: night blue overhead, violet, then the afterglow on the horizon.
    d.sky = {
        { 3, { 20, 28, 70 } },
        { 22, { 96, 64, 132 } },
        { 37, { 244, 156, 96 } },
    };
    d.shapes.push_back(rectangle(0, ground, design_size, design_size, earth));

    Block const blocks[] = {
        { 21, 27, 12, 0, front_far, 0b00'10'00'01'10'00'00 },
        { 13, 19, 19, 2, front_near, 0b00'00'01'00'10 },
        { 29, 35, 21, 2, front_near, 0b00'10'00'01'00 },
        { 5, 11, 27, 1, front_far, 0b00'01 },
        { 37, 43, 28, 1, front_far, 0b10'00 },
    };
    for (Block const& block : blocks) {
        if (block.side_width > 0)
            d.shapes.push_back(side_face(block));
        d.shapes.push_back(front_face(block));
        add_windows(d.shapes, block);
    }
    return d;
}

}

Design const& design()
{
    static Design const d = make_design();
    return d;
}

}
