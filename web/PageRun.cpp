#include "PageRun.h"

#include <animation/Frame.h>
#include <graphics/Color.h>
#include <graphics/Error.h>
#include <ui/MessageText.h>
#include <ui/SystemColors.h>

#include <exception>

namespace web {

PageRun::PageRun()
    : m_buffer(animation::drawing_area_width, animation::drawing_area_height, ui::clBtnFace.to_pixel())
    // Frames are read only between steps, each after its flush, so clears may be held back.
    , m_canvas(m_buffer.view(), gfx::Canvas::FillMode::HoldBackClears)
    , m_surface(m_canvas)
    , m_rgba(std::size_t(client_width) * client_height * 4)
{
}

void PageRun::start()
{
    // Each frame is whole at its pause, where the canvas writes what it held back.
    m_run.emplace(m_surface, m_pictures, [this] {
        m_canvas.flush();
        animation::frame_pause();
    });
    m_state = State::Playing;
    m_next_frame = 0;
    m_failure_text.clear();
}

PageRun::State PageRun::step()
{
    if (m_state != State::Playing)
        return m_state;
    m_run->step();
    m_next_frame = m_run->next_frame();
    if (auto const& failure = m_run->failure()) {
        // What the frame drew before the failure stays, as on the window.
        m_canvas.flush();
        try {
            std::rethrow_exception(failure);
        } catch (std::exception const& error) {
            m_failure_text = ui::message_box_text(gfx::error_message(error));
        }
        m_state = State::Failed;
    } else if (m_run->done()) {
        m_state = State::Done;
    }
    return m_state;
}

std::uint8_t const* PageRun::client_rgba()
{
    std::uint8_t* out = m_rgba.data();
    for (int y = 0; y < client_height; ++y) {
        gfx::Pixel const* row = m_buffer.row(y);
        for (int x = 0; x < client_width; ++x) {
            gfx::Pixel p = row[x];
            *out++ = gfx::pixel_red(p);
            *out++ = gfx::pixel_green(p);
            *out++ = gfx::pixel_blue(p);
            *out++ = 255;
        }
    }
    return m_rgba.data();
}

}
