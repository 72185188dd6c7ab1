#pragma once

#include "FrameSink.h"
#include "HeldPicture.h"
#include "SendingBackoff.h"

#include <animation/CanvasSurface.h>
#include <graphics/Canvas.h>

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace ui {

class SendingThread;

// A canvas surface that draws into pixels of its own and, at each frame's end, copies what
// the frame changed into one of one or two buffers that the platform reads after the fact,
// and sends it from there.
//
// The drawing does not touch buffers the platform reads after the fact: a write of a pixel
// the platform has read (an X server, on another core) costs several times a write of the
// surface's own pixels, which stay close at hand from one frame to the next. A lone buffer
// that is never read while a frame is drawn (FrameSink::reads_at_put) is drawn in directly, and
// nothing is copied. Only the parts the canvas wrote are copied
// and sent (see gfx::Canvas::log_writes); clears are held back, so a frame writes, and sends,
// little more than the pixels it changes.
//
// A frame goes into a buffer whose every put the platform has read, the one the last frame
// went into while the platform keeps up; if it has not, the other one, and only with neither
// read does the frame wait, for the one sent the longer ago. A buffer needs only the parts a
// put sends, as they are then, so nothing else is ever copied into it.
//
// A platform that can hold a picture gets the last picture a frame drew one to one once, and
// then a copy from it for each frame that draws it again unchanged (see HeldPicture).
//
// A run's frames can end during its pauses (end_frame_during): the copy and the put then go
// on a thread of the surface's own (see SendingThread), which leaves what it sent out of the
// caches, since the drawing core writes there next and would otherwise wait for the thread's
// copies of it to be invalidated. When the thread cannot keep up, for want of a core, frames
// end in turn (see SendingBackoff).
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
    HeldPicture m_picture;
    bool m_in_turn_only { false }; // one core, no thread to be had, or a sink that allows none
    SendingBackoff m_backoff;
    // Last, so that its thread is gone before anything it uses.
    std::unique_ptr<SendingThread> m_sender;
};

}
