#pragma once

#include <animation/CanvasSurface.h>
#include <graphics/Canvas.h>

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace ui {

// Where a BufferedSurface sends its frames: the window, by way of the platform (a display
// server, say), which may read a put's pixels at any time until it says it has.
class FrameSink {
public:
    // Queues the copy of `areas` (disjoint) of buffer `index` to the same places on the window.
    virtual void put(int index, std::span<gfx::IntRect const> areas) = 0;
    // Whether the platform has read the pixels of every put of buffer `index` so far; does not
    // wait.
    virtual bool has_read(int index) = 0;
    // Returns once it has.
    virtual void wait_until_read(int index) = 0;

protected:
    ~FrameSink() = default;
};

// A canvas surface over one or two client-side buffers that the platform reads after the
// fact. A frame is drawn into the buffer the last one was sent from once the platform has read
// it, which it usually does during the pause between them; if it has not, the frame goes
// into the other buffer, so that neither waits for the other.
//
// The image is at every point what a single canvas would hold (`image`), whichever buffer
// the pixels are in:
// - Nothing is written into a buffer that the platform may still have to read: the first
//   write after a put of it waits for the platform.
// - The buffer turned to lacks what was drawn since it was last turned from. Those pixels are
//   copied over from the other buffer, but only where no later call covers them first:
//   a rectangle or picture sets every pixel of the area it reports, so a frame that starts
//   by clearing the whole buffer needs no copy. Before a line, which sets only some pixels
//   of its area, and before a put, the copy is made.
// - A put sends everything changed since the last one, from a buffer that holds the image
//   there; puts of a later frame are queued after those of an earlier one.
// - Clears are held back (see gfx::Canvas): the frame is written whole only at its end,
//   just before its put, so a clear costs only what the frame's drawing leaves of it.
//
// What a frame sends is kept small, because the platform reading a pixel makes the next write
// of it slow: a solid fill of the same area in the same colour as an earlier one (a frame's
// clear) changes only what was drawn over the earlier one since.
class BufferedSurface : public animation::CanvasSurface {
public:
    void line_to(std::int32_t x, std::int32_t y) override;
    void rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void draw(std::int32_t x, std::int32_t y, gfx::TBitmap const& picture) override;
    void stretch_draw(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, gfx::TBitmap const& picture) override;

    // The frame is complete: queues the put of what it changed, without waiting for the
    // server.
    void end_frame();

    // Sets `area` to `color` without sending it: the platform did the same to the window.
    void erase(gfx::IntRect const& area, gfx::Color color);

    // The image, to read; valid until the next call.
    gfx::PixelView image();

protected:
    explicit BufferedSurface(FrameSink&);

    // Draws into `buffers` (one or two, of one size) from now on, all erased to `background`;
    // the platform must have read every put of the old ones.
    void set_buffers(std::span<gfx::PixelView const> buffers, gfx::Color background);
    // The server has read every put so far, e.g. after a sync.
    void all_read() { m_unread = {}; }

private:
    // What a drawing call sets of the area it reports: all of it, in one colour or not, or
    // only some pixels.
    struct Cover {
        bool whole;
        std::optional<gfx::Color> solid;
    };
    // The last solid fill that later ones may repeat, and what was drawn over it since.
    struct SolidFill {
        gfx::IntRect area;
        gfx::Color color;
        std::vector<gfx::IntRect> drawn_over;
    };

    void before_call(Cover);
    void changed(gfx::IntRect const&) override;
    void record_change(gfx::IntRect const&, Cover, bool sent);
    void make_writable();
    void turn();
    void bring_up_to_date();

    FrameSink& m_sink;
    gfx::Canvas m_drawing;
    std::vector<gfx::PixelView> m_buffers;
    int m_current { 0 };
    std::array<bool, 2> m_unread {}; // a put of that buffer that the platform may not have read
    Cover m_cover { false, std::nullopt };
    // Where the current buffer lacks the image, which the other buffer holds there; disjoint.
    std::vector<gfx::IntRect> m_stale;
    std::vector<gfx::IntRect> m_scratch;
    std::vector<gfx::IntRect> m_unsent; // what changed since the last put, overlapping
    gfx::IntRect m_since_turn;          // bounds of what changed since the last turn: what the other buffer lacks
    std::optional<SolidFill> m_solid;
};

}
