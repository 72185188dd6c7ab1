#pragma once

#include "Connection.h"
#include "Gc.h"
#include "WindowImage.h"

#include <ui/FrontEnd.h>

#include <array>
#include <vector>

namespace x11 {

// The images a form's canvas draws in and their puts to its window: two in shared memory
// when the server offers it, else one that plain puts copy from. The server copies a frame
// to the window while the program goes on; with shared memory, a second image takes the
// next frame if the server has not yet read the last one (see ui::BufferedSurface). With
// plain puts, a picture drawn again is held in a pixmap and copied from there.
//
// At a scale above 1 the canvas draws instead in one image of its own, of the window's size in
// window pixels, and each put enlarges what it sends at once into a window-sized image of the
// server's pixels, `scale` x `scale` for each, the second of two with shared memory if the
// server has not read the first: the canvas never waits on its image, only a put on both of
// those.
class CanvasImages final : public ui::FrameImages {
public:
    static Result<std::unique_ptr<CanvasImages>> create(Connection const&, Window, int width, int height, int scale = 1);

    std::vector<gfx::PixelView> buffers() const override;
    void put(int index, std::span<gfx::IntRect const> areas) override;
    bool has_read(int index) override;
    void wait_until_read(int index) override;
    bool reads_at_put() const override { return m_scale > 1 || transport() == WindowImage::Transport::Request; }
    // Only that thread makes X calls while it sends.
    bool allows_sending_thread() const override { return true; }
    // With plain puts only: shared memory sends a picture's pixels as cheaply as a copy.
    bool holds_picture() const override { return m_scale == 1 && transport() == WindowImage::Transport::Request; }
    bool hold_picture(gfx::PixelView pixels) override;
    void copy_picture(gfx::IntRect const& area, int from_x, int from_y) override;
    void sync() override;

    ~CanvasImages() override;
    CanvasImages(CanvasImages const&) = delete;
    CanvasImages& operator=(CanvasImages const&) = delete;

    WindowImage::Transport transport() const { return m_images.front().transport(); }

private:
    CanvasImages(Connection const&, Window, std::vector<WindowImage>, int scale, int width, int height);
    bool is_read(int index) const;
    // Whether the server has read every put of image `index`, and the wait until it has.
    bool image_read(int index) const;
    void wait_for_image(int index);
    void take_completions();
    // With a scale: the image the next put enlarges into, waited for if need be.
    int free_image();
    void put_image(int index, std::span<gfx::IntRect const> areas);

    Connection const& m_connection;
    Window m_window;
    Gc m_gc;
    std::vector<WindowImage> m_images;
    int m_completion_type;
    std::array<unsigned long, 2> m_put_serial {}; // of the last put of each image
    int m_scale;
    gfx::PixelBuffer m_canvas_pixels; // with a scale: what the canvas draws in
    int m_last { 0 }; // with a scale: the image the last put went into
    Pixmap m_picture { None }; // the held picture
    int m_picture_width { 0 };
    int m_picture_height { 0 };
};

}
