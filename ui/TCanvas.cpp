/*
 * Connects the drawing surface to the front end's images: BufferedSurface decides when a frame is
 * sent and calls back through the FrameSink methods, which pass the call on to m_images. Sends
 * made by put or copy_picture mark the canvas unsynced, and flush clears that.
 */
#include "TCanvas.h"

namespace ui {

TCanvas::TCanvas(std::unique_ptr<FrameImages> images, gfx::Color background)
    : BufferedSurface(static_cast<FrameSink&>(*this))
{
    // Done in the body because the base class is constructed before m_images exists.
    use_images(std::move(images), background);
}

void TCanvas::use_images(std::unique_ptr<FrameImages> images, gfx::Color background)
{
    // This destroys the old images, so the surface must get the new buffers before it draws again.
    m_images = std::move(images);
    std::vector<gfx::PixelView> buffers = m_images->buffers();
    set_buffers(buffers, background);
}

void TCanvas::put(int index, std::span<gfx::IntRect const> areas)
{
    m_images->put(index, areas);
    m_unsynced = true;
}

bool TCanvas::has_read(int index)
{
    return m_images->has_read(index);
}

void TCanvas::wait_until_read(int index)
{
    m_images->wait_until_read(index);
}

bool TCanvas::reads_at_put() const
{
    return m_images->reads_at_put();
}

bool TCanvas::shows_bounds() const
{
    return m_images->shows_bounds();
}

bool TCanvas::allows_sending_thread() const
{
    return m_images->allows_sending_thread();
}

bool TCanvas::holds_picture() const
{
    return m_images->holds_picture();
}

bool TCanvas::hold_picture(gfx::PixelView pixels)
{
    return m_images->hold_picture(pixels);
}

void TCanvas::copy_picture(gfx::IntRect const& area, int from_x, int from_y)
{
    m_images->copy_picture(area, from_x, from_y);
    m_unsynced = true;
}

void TCanvas::flush()
{
    // Comes before the check, since ending the frame may itself send something and set m_unsynced.
    end_frame();
    if (!m_unsynced)
        return;
    m_images->sync();
    all_read();
    m_unsynced = false;
}

void TCanvas::replace_images(std::unique_ptr<FrameImages> images, gfx::Color background)
{
    use_images(std::move(images), background);
}

}
