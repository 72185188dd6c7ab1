#pragma once

#include <animation/CanvasSurface.h>
#include <graphics/Canvas.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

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
    // Whether a put takes its pixels as it is queued (a copy in the request), so that the
    // buffer is never read after the fact and may be drawn in.
    virtual bool reads_at_put() const { return false; }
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

// A canvas surface that draws into pixels of its own and, at each frame's end, copies what
// the frame changed into one of one or two buffers that the platform reads after the fact,
// and sends it from there.
//
// The drawing does not touch buffers the platform reads after the fact: a write of a pixel
// the platform has read (an X server, on another core) costs several times a write of the
// surface's own pixels, which stay close at hand from one frame to the next. A lone buffer
// that each put copies from at once is drawn in directly, and nothing is copied. Only the parts the canvas wrote are copied
// and sent (see gfx::Canvas::log_writes); clears are held back, so a frame writes, and sends,
// little more than the pixels it changes.
//
// A frame goes into a buffer whose every put the platform has read, the one the last frame
// went into while the platform keeps up; if it has not, the other one, and only with neither
// read does the frame wait, for the one sent the longer ago. A buffer needs only the parts a
// put sends, as they are then, so nothing else is ever copied into it.
//
// A platform that can hold a picture (see FrameSink::holds_picture) gets the last picture a
// frame drew one to one once, and then a copy from it for each frame that draws it again
// unchanged: the run's statue, which moves a pixel a frame, then costs the server one copy
// instead of its pixels through the socket.
//
// A run's frames can end during its pauses (end_frame_during): the copy and the put then go
// on a thread of the surface's own, which leaves what it sent out of the caches, since the
// drawing core writes there next and would otherwise wait for the thread's copies of it to
// be invalidated. When the thread cannot keep up, for want of a core, frames end in turn.
class BufferedSurface : public animation::CanvasSurface {
public:
    ~BufferedSurface() override;

    // The frame is complete: copies what it changed into a buffer and queues the put of it,
    // without waiting for the platform unless every buffer is still to be read.
    void end_frame();
    // The same, while `pause` runs: the copy and the put go on a thread of the surface's own,
    // so that with a core to spare they cost the program little more than the hand-over.
    // Returns once both are done, with the frame's put queued (what end_frame would throw,
    // after the pause). `pause` must not touch the surface or its sink: until then they
    // belong to that thread.
    void end_frame_during(std::function<void()> const& pause);

    // Sets `area` to `color` without sending it: the platform did the same to the window.
    void erase(gfx::IntRect const& area, gfx::Color color);

    // The image, to read; valid until the next call.
    gfx::PixelView image();

    void draw(std::int32_t x, std::int32_t y, gfx::TBitmap const& picture) override;

protected:
    explicit BufferedSurface(FrameSink&);

    // Sends from `buffers` (one or two, of one size) from now on, with the image erased to
    // `background`; the platform must have read every put of the old ones.
    void set_buffers(std::span<gfx::PixelView const> buffers, gfx::Color background);
    // The platform has read every put so far, e.g. after a round trip.
    void all_read() { m_unread = {}; }

private:
    class Sender;
    // Frames ended in turn the first time the sending thread falls behind.
    static constexpr int min_in_turn = 16;

    // `from_elsewhere`: on a thread other than the drawing's.
    void send_frame(bool from_elsewhere);
    int writable_buffer();

    FrameSink& m_sink;
    gfx::PixelBuffer m_pixels { 0, 0 }; // empty when the canvas draws in the one buffer
    gfx::Canvas m_drawing;
    std::vector<gfx::PixelView> m_buffers;
    int m_current { 0 };
    std::array<bool, 2> m_unread {}; // a put of that buffer that the platform may not have read
    std::vector<gfx::IntRect> m_written; // what the canvas wrote since the last put, overlapping
    // Last, so that its thread is gone before anything it uses.
    std::unique_ptr<Sender> m_sender;
    bool m_in_turn_only { false }; // one core, or no thread to be had
    int m_in_turn { 0 }; // frames still to end in turn, since the thread fell behind
    int m_in_turn_next { min_in_turn }; // how many the next time it does
    int m_kept_up { 0 }; // frames the thread has sent in a row since

    // The last picture this frame drew one to one, if the platform holds pictures: its entry
    // in m_written and where in the picture that area starts.
    struct PictureDraw {
        std::size_t entry;
        int from_x;
        int from_y;
    };
    std::optional<PictureDraw> m_picture_draw;
    gfx::PixelBuffer m_held { 0, 0 }; // what the platform holds as the picture
    bool m_held_sent { false }; // the platform holds m_held
    bool m_hold_refused { false }; // it could not, and is not asked again
};

}
