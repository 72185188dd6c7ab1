#pragma once

#include "Connection.h"
#include "Gc.h"
#include "WindowImage.h"

#include <animation/CanvasSurface.h>
#include <graphics/Canvas.h>

namespace x11 {

// The form's canvas: draws with the same canvas code as the headless renderer into an image
// of the client area, and queues the put of the part each call changed straight away. The
// server is not waited for per call; `flush` sends the queue and makes everything drawn so
// far visible.
class TCanvas final : public animation::CanvasSurface {
public:
    // Draws on `window` through `image`, which starts erased to `background`.
    TCanvas(Connection const&, Window, WindowImage image, gfx::Color background);

    // Returns once the server has shown everything drawn so far. Safe to change any pixel
    // afterwards: the server is done reading them.
    void flush();
    // Ends a dispatch that may have drawn, as the original gives back its device context.
    void release() { flush(); }

    // Makes the image match what the server did to the window: an exposure erased `area`.
    void erase(gfx::IntRect const& area, gfx::Color);
    // A new client size: a new image, all erased (the server forgets the window's contents).
    // If no image can be made, the canvas keeps drawing into the old one.
    Result<void> resize(int width, int height, gfx::Color background);

    WindowImage::Transport transport() const { return m_image.transport(); }
    gfx::PixelView pixels() const { return m_image.pixels(); }

protected:
    void changed(gfx::IntRect const&) override;

private:
    Connection const& m_connection;
    Window m_window;
    Gc m_gc;
    WindowImage m_image;
    gfx::Canvas m_drawing;
    bool m_unflushed { false };
    gfx::IntRect m_queued; // the largest put in the queue since the last flush
};

}
