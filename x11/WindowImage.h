#pragma once

#include "BorrowedImage.h"
#include "Connection.h"
#include "SharedMemorySegment.h"

#include <graphics/Canvas.h>

#include <memory>

namespace x11 {

// A client-side image in the canvas's pixel layout that parts of can be sent to a window:
// through shared memory when the server offers it and can attach, else in the request.
class WindowImage {
public:
    enum class Transport { SharedMemory, Request };
    // Whether a shared-memory put reports that the server has read its pixels.
    enum class Completion { Report, Silent };

    // An image of a client area of `width` x `height`, cut to the screen's size.
    static Result<WindowImage> create(Connection const&, int width, int height);

    WindowImage(WindowImage&&) noexcept = default;
    WindowImage& operator=(WindowImage&&) noexcept;

    gfx::PixelView pixels() const;
    int width() const { return m_width; }
    int height() const { return m_image.get()->height; }
    Transport transport() const { return m_segment ? Transport::SharedMemory : Transport::Request; }

    // Queues the request that copies `area` to the same place in `drawable`, and returns its
    // serial. With shared memory the server reads the pixels only when it handles the
    // request, and then sends an event of `completion_type` if asked to: do not change them
    // before that unless they will be sent again.
    unsigned long put(Drawable, GC, gfx::IntRect const& area, Completion) const;
    // The type of that event, an XShmCompletionEvent; only for a shared-memory image.
    int completion_type() const;

private:
    WindowImage(Display*, int width, std::unique_ptr<SharedMemorySegment>, std::unique_ptr<gfx::Pixel[]>, BorrowedImage);

    Display* m_display;
    int m_width;
    // The pixels: the segment's, or else m_memory's.
    std::unique_ptr<SharedMemorySegment> m_segment;
    std::unique_ptr<gfx::Pixel[]> m_memory;
    BorrowedImage m_image; // freed before the pixels it shows
};

}
