/*
 * Compares each picture drawn one to one with a private copy of the last, so that unchanged pixels
 * need no second upload. Within a frame, drawn notes the candidate, erased may cancel it, and take
 * uploads the pixels if needed and hands the copy over, leaving no candidate for the next frame.
 */
#include "HeldPicture.h"

#include <cstring>
#include <utility>

namespace ui {

void HeldPicture::drawn(FrameSink const& sink, gfx::TBitmap const& picture, int x, int y, std::size_t entry,
    gfx::IntRect const& area)
{
    if (!sink.holds_picture() || m_refused)
        return;
    std::size_t const row_bytes = std::size_t(picture.width()) * sizeof(gfx::Pixel);
    bool same = m_sent && m_pixels.width() == picture.width() && m_pixels.height() == picture.height();
    for (int row = 0; same && row < picture.height(); ++row)
        same = std::memcmp(m_pixels.row(row), picture.row(row), row_bytes) == 0;
    if (!same) {
        if (m_pixels.width() != picture.width() || m_pixels.height() != picture.height())
            m_pixels = gfx::PixelBuffer(picture.width(), picture.height());
        gfx::PixelView held = m_pixels.view();
        for (int row = 0; row < picture.height(); ++row)
            std::memcpy(held.row(row), picture.row(row), row_bytes);
        m_sent = false;
    }
    // The offset is where the shown area starts inside the picture: drawn at x = 10 and clipped to
    // start at 12, it is copied from column 2.
    m_copy = Copy { entry, area.left - x, area.top - y };
}

void HeldPicture::erased(gfx::IntRect const& area, std::span<gfx::IntRect const> written)
{
    if (m_copy && !gfx::intersection(written[m_copy->entry], area).is_empty())
        m_copy.reset();
}

std::optional<HeldPicture::Copy> HeldPicture::take(FrameSink& sink)
{
    std::optional<Copy> copy = std::exchange(m_copy, std::nullopt);
    // Uploading waits until here, so a picture erased before the frame ends costs no upload.
    if (copy && !m_sent && !(m_sent = sink.hold_picture(m_pixels.view()))) {
        copy.reset();
        m_refused = true;
    }
    return copy;
}

void HeldPicture::forget()
{
    m_copy.reset();
    m_sent = false;
    m_refused = false;
}

}
