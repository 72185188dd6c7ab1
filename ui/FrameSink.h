#pragma once

#include <graphics/Canvas.h>
#include <graphics/IntRect.h>

#include <span>

namespace ui {

// Where a BufferedSurface sends its frames: the window, by way of the platform, which may
// read a put's pixels at any time until it says it has. FrontEnd.h says on which thread
// each call comes.
class FrameSink {
public:
    // Queues the copy of `areas` (disjoint) of buffer `index` to the same places on the window.
    virtual void put(int index, std::span<gfx::IntRect const> areas) = 0;
    // Whether the platform is known to have read the pixels of every put of buffer `index` so
    // far; does not wait, and may say no to spare asking the platform.
    virtual bool has_read(int index) = 0;
    // Returns once it has.
    virtual void wait_until_read(int index) = 0;
    // Whether the buffer is never read while a frame is drawn in it, so that it may be drawn
    // in: a put takes its pixels as it is queued (a copy in the request), or the platform reads
    // them only while the program has given control back, between whole frames.
    virtual bool reads_at_put() const { return false; }
    // Whether a put shows the bounds of its areas whatever they are (the page puts one
    // rectangle of its image): a surface then sends just the bounds of what changed, and
    // spares cutting them into areas.
    virtual bool shows_bounds() const { return false; }
    // Whether the surface's sending thread may make the calls of this interface while the
    // program's thread is in a frame pause (see FrontEnd.h); if not, every frame ends on the
    // program's thread.
    virtual bool allows_sending_thread() const { return false; }

    // Whether the platform can hold a picture of its own and copy parts of it to the window:
    // a picture drawn again unchanged, where it was or elsewhere, then costs a copy there
    // instead of its pixels.
    virtual bool holds_picture() const { return false; }
    // Holds a copy of `pixels` as that picture, in place of the last; false if it cannot,
    // and then it holds none.
    virtual bool hold_picture(gfx::PixelView /*pixels*/) { return false; }
    // Queues the copy of the held picture's part at (`from_x`, `from_y`), of `area`'s size,
    // to `area` of the window. The puts queued after it land over it.
    virtual void copy_picture(gfx::IntRect const& /*area*/, int /*from_x*/, int /*from_y*/) { }

protected:
    ~FrameSink() = default;
};

}
