/*
 * Writes recorded surface calls as trace text. The variant overload picks the writer for the call
 * type held, and print ends each call with a newline. The writers add none themselves, so a call
 * can also stand inside a longer line.
 */
#include "RecordingSurface.h"

namespace animation {

namespace {

std::ostream& print_color(std::ostream& out, char const* what, gfx::Color c)
{
    return out << what << ' ' << int(c.red()) << ' ' << int(c.green()) << ' ' << int(c.blue());
}

}

std::ostream& operator<<(std::ostream& out, SetPenColor const& call)
{
    return print_color(out, "pen", call.color);
}

std::ostream& operator<<(std::ostream& out, SetBrushColor const& call)
{
    return print_color(out, "brush", call.color);
}

std::ostream& operator<<(std::ostream& out, MoveTo const& call)
{
    return out << "moveto " << call.x << ' ' << call.y;
}

std::ostream& operator<<(std::ostream& out, LineTo const& call)
{
    return out << "lineto " << call.x << ' ' << call.y;
}

std::ostream& operator<<(std::ostream& out, DrawRectangle const& call)
{
    return out << "rect " << call.x1 << ' ' << call.y1 << ' ' << call.x2 << ' ' << call.y2;
}

std::ostream& operator<<(std::ostream& out, DrawPicture const& call)
{
    // The picture's size is not printed, so calls that differ only in it give the same line.
    return out << "draw " << call.x << ' ' << call.y << " statue";
}

std::ostream& operator<<(std::ostream& out, StretchDrawPicture const& call)
{
    return out << "stretch " << call.x1 << ' ' << call.y1 << ' ' << call.x2 << ' ' << call.y2 << " model";
}

std::ostream& operator<<(std::ostream& out, SurfaceCall const& call)
{
    // A call type without a writer of its own would convert back to SurfaceCall and recurse
    // without end. The spelled-out return type keeps the stream a reference, as streams cannot be
    // copied.
    return std::visit([&](auto const& c) -> std::ostream& { return out << c; }, call);
}

void print(std::ostream& out, std::span<SurfaceCall const> calls)
{
    for (SurfaceCall const& call : calls)
        out << call << '\n';
}

}
