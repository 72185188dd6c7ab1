#pragma once

#include "BufferedSurface.h"
#include "FrontEnd.h"

#include <memory>

namespace ui {

// The form's canvas: draws with the same canvas code as the headless renderer, into pixels
// of its own, and once a frame is complete copies what it changed into the front end's
// images of the client area and sends it from there (see BufferedSurface).
class TCanvas final : public BufferedSurface, private FrameSink {
public:
    // Draws through `images`, all erased to `background` first.
    TCanvas(std::unique_ptr<FrameImages> images, gfx::Color background);

    // `end_frame` sends a complete frame without waiting: the platform copies it to the window
    // while the program goes on (the frame pause, the next frame); `end_frame_during` sends it
    // while the frame pause runs. `flush` sends it too, and returns once the platform has shown
    // everything drawn so far.
    void flush();
    // Ends a dispatch that may have drawn, as the original gives back its device context.
    void release() { flush(); }

    // New images for a new client size, all erased (the platform forgets the window's
    // contents). The old ones are no longer read by then.
    void replace_images(std::unique_ptr<FrameImages> images, gfx::Color background);

    FrameImages& images() const { return *m_images; }
    // What the canvas holds, as the window shows it once flushed.
    gfx::PixelView pixels() { return image(); }

private:
    void put(int index, std::span<gfx::IntRect const> areas) override;
    bool has_read(int index) override;
    void wait_until_read(int index) override;
    bool reads_at_put() const override;
    bool shows_bounds() const override;
    bool allows_sending_thread() const override;
    bool holds_picture() const override;
    bool hold_picture(gfx::PixelView pixels) override;
    void copy_picture(gfx::IntRect const& area, int from_x, int from_y) override;
    void use_images(std::unique_ptr<FrameImages>, gfx::Color background);

    std::unique_ptr<FrameImages> m_images;
    bool m_unsynced { false }; // something was sent since the last sync
};

}
