#pragma once

#include "BufferedSurface.h"
#include "Connection.h"
#include "Gc.h"
#include "WindowImage.h"

#include <array>
#include <vector>

namespace x11 {

// The form's canvas: draws with the same canvas code as the headless renderer into images
// of the client area, and sends what a frame changed once the frame is complete. The server
// copies a frame to the window while the program goes on; with shared memory, a second image
// takes the next frame if the server has not yet read the last one (see BufferedSurface).
class TCanvas final : public BufferedSurface, private FrameSink {
public:
    // The images a canvas of that size draws in: two in shared memory when the server offers
    // it, else one that plain puts copy from.
    static Result<std::vector<WindowImage>> create_images(Connection const&, int width, int height);

    // Draws on `window` through `images`, which start erased to `background`.
    TCanvas(Connection const&, Window, std::vector<WindowImage> images, gfx::Color background);

    // `end_frame` sends a complete frame without waiting: the server copies it to the window
    // while the program goes on (the frame pause, the next frame). `flush` sends it too, and
    // returns once the server has shown everything drawn so far.
    void flush();
    // Ends a dispatch that may have drawn, as the original gives back its device context.
    void release() { flush(); }

    // A new client size: new images, all erased (the server forgets the window's contents).
    // If no image can be made, the canvas keeps drawing into the old ones.
    Result<void> resize(int width, int height, gfx::Color background);

    WindowImage::Transport transport() const { return m_images.front().transport(); }
    // What the canvas holds, as the window shows it once flushed.
    gfx::PixelView pixels() { return image(); }

private:
    void put(int index, std::span<gfx::IntRect const> areas) override;
    bool has_read(int index) override;
    void wait_until_read(int index) override;
    void use_images(std::vector<WindowImage>, gfx::Color background);
    bool is_read(int index) const;
    void take_completions();

    Connection const& m_connection;
    Window m_window;
    Gc m_gc;
    std::vector<WindowImage> m_images;
    int m_completion_type;
    std::array<unsigned long, 2> m_put_serial {}; // of the last put of each image
    bool m_unsynced { false };                    // something was sent since the last round trip
};

}
