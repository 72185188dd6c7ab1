/*
 * Captures drawing as data instead of pixels, so that it can be compared or printed.
 * RecordingSurface stands in for a drawing surface, and each drawing override appends one value
 * with its arguments to a vector of variants. The values compare member by member, so two
 * recordings are equal when they hold equal calls in the same order. Coordinates are kept as
 * given, neither clipped nor sorted.
 */
#pragma once

#include "DrawingSurface.h"

#include <cstdint>
#include <ostream>
#include <span>
#include <variant>
#include <vector>

namespace animation {

// The surface calls as values. A picture is kept by its size only: which picture a frame
// drew shows in the call, the statue unscaled and the model view stretched.
struct PictureSize {
    int width;
    int height;
    // Different pictures of the same size compare equal, and so do calls that draw them at the
    // same place.
    friend bool operator==(PictureSize, PictureSize) = default;
};

struct SetPenColor {
    gfx::Color color;
    friend bool operator==(SetPenColor, SetPenColor) = default;
};

struct SetBrushColor {
    gfx::Color color;
    friend bool operator==(SetBrushColor, SetBrushColor) = default;
};

struct MoveTo {
    std::int32_t x;
    std::int32_t y;
    friend bool operator==(MoveTo, MoveTo) = default;
};

struct LineTo {
    std::int32_t x;
    std::int32_t y;
    friend bool operator==(LineTo, LineTo) = default;
};

struct DrawRectangle {
    std::int32_t x1;
    std::int32_t y1;
    std::int32_t x2;
    std::int32_t y2;
    friend bool operator==(DrawRectangle, DrawRectangle) = default;
};

struct DrawPicture {
    std::int32_t x;
    std::int32_t y;
    PictureSize picture;
    friend bool operator==(DrawPicture, DrawPicture) = default;
};

// The corners may run backwards, and their order carries meaning: from x1 = 1015 to x2 = 25 is a
// mirrored stretch 990 wide. Sorting them would lose the mirroring.
struct StretchDrawPicture {
    std::int32_t x1;
    std::int32_t y1;
    std::int32_t x2;
    std::int32_t y2;
    PictureSize picture;
    friend bool operator==(StretchDrawPicture, StretchDrawPicture) = default;
};

using SurfaceCall = std::variant<SetPenColor, SetBrushColor, MoveTo, LineTo, DrawRectangle, DrawPicture, StretchDrawPicture>;
using Recording = std::vector<SurfaceCall>;

// Each call as one line of `varnholm-render trace`, without the line end: "pen 116 113 110",
// "brush 0 0 0", "moveto 480 584", "lineto 480 184", "rect 0 0 1024 768",
// "draw 300 380 statue", "stretch 1015 89 25 679 model".
std::ostream& operator<<(std::ostream&, SetPenColor const&);
std::ostream& operator<<(std::ostream&, SetBrushColor const&);
std::ostream& operator<<(std::ostream&, MoveTo const&);
std::ostream& operator<<(std::ostream&, LineTo const&);
std::ostream& operator<<(std::ostream&, DrawRectangle const&);
std::ostream& operator<<(std::ostream&, DrawPicture const&);
std::ostream& operator<<(std::ostream&, StretchDrawPicture const&);
std::ostream& operator<<(std::ostream&, SurfaceCall const&);

// One line per call.
void print(std::ostream&, std::span<SurfaceCall const> calls);

// Records every call it is given, in order.
class RecordingSurface final : public DrawingSurface {
public:
    // Refers to the live vector: later calls show up in it and clear() empties it, so copy it to
    // keep a recording.
    Recording const& calls() const { return m_calls; }
    void clear() { m_calls.clear(); }

    // The type is named because a bare colour would not tell a pen call from a brush call; MoveTo
    // and LineTo are alike in the same way.
    void set_pen_color(gfx::Color c) override { m_calls.emplace_back(SetPenColor { c }); }
    void set_brush_color(gfx::Color c) override { m_calls.emplace_back(SetBrushColor { c }); }
    void move_to(std::int32_t x, std::int32_t y) override { m_calls.emplace_back(MoveTo { x, y }); }
    void line_to(std::int32_t x, std::int32_t y) override { m_calls.emplace_back(LineTo { x, y }); }
    void rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override
    {
        m_calls.emplace_back(DrawRectangle { x1, y1, x2, y2 });
    }
    void draw(std::int32_t x, std::int32_t y, gfx::TBitmap const& picture) override
    {
        // Only the size is read, so the caller may reload or destroy the picture afterwards.
        m_calls.emplace_back(DrawPicture { x, y, size_of(picture) });
    }
    void stretch_draw(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, gfx::TBitmap const& picture) override
    {
        m_calls.emplace_back(StretchDrawPicture { x1, y1, x2, y2, size_of(picture) });
    }

private:
    static PictureSize size_of(gfx::TBitmap const& picture) { return { picture.width(), picture.height() }; }

    Recording m_calls;
};

}
