#include "BufferedSurface.h"

#include "FrameAreas.h"
#include "SendingThread.h"

#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace ui {

// The base only keeps the reference to m_drawing, which is made after it.
BufferedSurface::BufferedSurface(FrameSink& sink)
    : animation::CanvasSurface(m_drawing)
    , m_sink(sink)
    , m_drawing(gfx::PixelView {}, gfx::Canvas::FillMode::HoldBackClears)
{
    m_drawing.log_writes(&m_written);
}

BufferedSurface::~BufferedSurface() = default;

void BufferedSurface::set_buffers(std::span<gfx::PixelView const> buffers, gfx::Color background)
{
    m_buffers.assign(buffers.begin(), buffers.end());
    m_current = 0;
    m_unread = {};
    // A buffer the platform never reads later is as close at hand as pixels of our own, and
    // drawing there spares the copy.
    if (m_buffers.size() == 1 && m_sink.reads_at_put()) {
        m_pixels = gfx::PixelBuffer(0, 0);
        m_drawing.retarget(m_buffers.front());
    } else {
        m_pixels = gfx::PixelBuffer(m_buffers.front().width, m_buffers.front().height, background.to_pixel());
        m_drawing.retarget(m_pixels.view());
    }
    m_written.clear();
    m_picture.forget(); // the platform's images are new
    erase({ 0, 0, m_drawing.width(), m_drawing.height() }, background);
}

void BufferedSurface::end_frame()
{
    send_frame(false);
}

// A picture drawn one to one that the platform can hold is copied there from its own copy
// rather than sent; what the frame wrote there before the picture lies under it.
void BufferedSurface::draw(std::int32_t x, std::int32_t y, gfx::TBitmap const& picture)
{
    std::size_t const before = m_written.size();
    animation::CanvasSurface::draw(x, y, picture);
    // A picture larger than the canvas costs more to hold than its visible part to send.
    if (m_written.size() == before + 1 && picture.width() <= m_drawing.width() && picture.height() <= m_drawing.height())
        m_picture.drawn(m_sink, picture, x, y, before, m_written.back());
}

void BufferedSurface::send_frame(bool from_elsewhere)
{
    m_drawing.flush();
    std::optional<HeldPicture::Copy> picture = m_picture.take(m_sink);
    gfx::IntRect copied;
    if (picture) {
        copied = m_written[picture->entry];
        std::vector<gfx::IntRect> rest;
        for (std::size_t i = 0; i < m_written.size(); ++i) {
            if (i < picture->entry)
                gfx::subtract(m_written[i], copied, [&](gfx::IntRect const& piece) { rest.push_back(piece); });
            else if (i > picture->entry)
                rest.push_back(m_written[i]);
        }
        m_written = std::move(rest);
    }
    if (m_written.empty() && copied.is_empty())
        return;
    std::vector<gfx::IntRect> const areas = m_sink.shows_bounds() ? bounds_to_send(m_written) : areas_to_send(m_written);
    m_written.clear();
    int index = writable_buffer();
    if (m_drawing.target().data != m_buffers[std::size_t(index)].data)
        copy_areas(m_buffers[std::size_t(index)], m_pixels.view(), areas);
    if (!copied.is_empty())
        m_sink.copy_picture(copied, picture->from_x, picture->from_y);
    m_sink.put(index, areas);
    m_unread[std::size_t(index)] = true;
    m_current = index;
    // The frame is read off the drawing core, which is the next to write there.
    if (from_elsewhere)
        evict_areas(m_drawing.target(), areas);
}

void BufferedSurface::end_frame_during(std::function<void()> const& pause)
{
    if (!m_sender && !m_in_turn_only) {
        // One core does it all in turn either way, and a thread would only add the hand-over.
        m_in_turn_only = !m_sink.allows_sending_thread() || std::thread::hardware_concurrency() < 2;
        try {
            if (!m_in_turn_only)
                m_sender = std::make_unique<SendingThread>([this] { send_frame(true); });
        } catch (std::system_error const&) {
            m_in_turn_only = true;
        }
    }
    if (!m_sender || m_backoff.in_turn()) {
        end_frame();
        pause();
        return;
    }
    // The held-back clears are the drawing's: written here, they stay where the drawing is.
    m_drawing.flush();
    m_sender->start();
    try {
        pause();
    } catch (...) {
        if (m_sender->finish() == SendingThread::Outcome::TakenBack)
            end_frame();
        throw;
    }
    SendingThread::Outcome const outcome = m_sender->finish();
    if (outcome == SendingThread::Outcome::TakenBack)
        end_frame();
    m_backoff.record(outcome == SendingThread::Outcome::KeptUp);
}

// Not sent: the platform erased the window there itself. What was drawn before and is not
// sent yet still goes, from the image as it is then.
void BufferedSurface::erase(gfx::IntRect const& area, gfx::Color color)
{
    m_picture.erased(area, m_written);
    m_drawing.flush();
    m_drawing.log_writes(nullptr);
    m_drawing.fill_rect(area, color.to_pixel());
    m_drawing.flush();
    m_drawing.log_writes(&m_written);
}

gfx::PixelView BufferedSurface::image()
{
    m_drawing.flush();
    return m_drawing.target();
}

// The buffer the last frame went into while the platform keeps up; the other only when the
// platform has not yet read the last frame, instead of waiting for it.
int BufferedSurface::writable_buffer()
{
    int const count = int(m_buffers.size());
    for (int i = 0; i < count; ++i) {
        int index = (m_current + i) % count;
        if (!m_unread[std::size_t(index)] || m_sink.has_read(index)) {
            m_unread[std::size_t(index)] = false;
            return index;
        }
    }
    // Neither is read: the one sent the longer ago is the first the platform gets to.
    int oldest = count - 1 - m_current;
    m_sink.wait_until_read(oldest);
    m_unread[std::size_t(oldest)] = false;
    return oldest;
}

}
