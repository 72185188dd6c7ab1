#include "WindowImage.h"

#include <X11/extensions/XShm.h>

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace x11 {

static_assert(std::endian::native == std::endian::little, "canvas pixels are sent as little-endian 32-bit words");

namespace {

// Rows one cache line longer than the window: at 1024 pixels a row is 4 KiB, and every
// pixel of a vertical line would then fall into the same cache sets. The server learns a
// shared image's row length only from its width, so the image is this much wider than the
// part the canvas draws in.
constexpr int row_padding = 16;

}

WindowImage::WindowImage(Connection const& connection, int width, int height)
    : m_display(connection.display())
    , m_width(std::max(width, 1))
{
    height = std::max(height, 1);
    int image_width = m_width + row_padding;
    PixelFormat const& format = connection.format();
    if (XShmQueryExtension(m_display)) {
        XShmSegmentInfo probe {};
        XImage* image = XShmCreateImage(m_display, format.visual, unsigned(format.depth), ZPixmap, nullptr, &probe,
            unsigned(image_width), unsigned(height));
        if (image) {
            auto segment = std::make_unique<SharedMemorySegment>(m_display, std::size_t(image->bytes_per_line) * std::size_t(height));
            if (segment->attached()) {
                image->data = segment->address();
                image->obdata = reinterpret_cast<char*>(segment->info());
                m_image = image;
                m_segment = std::move(segment);
            } else {
                XDestroyImage(image);
            }
        }
    }
    if (!m_image) {
        m_memory = std::make_unique<gfx::Pixel[]>(std::size_t(image_width) * std::size_t(height));
        m_image = XCreateImage(m_display, format.visual, unsigned(format.depth), ZPixmap, 0,
            reinterpret_cast<char*>(m_memory.get()), unsigned(image_width), unsigned(height), 32, image_width * 4);
        if (!m_image)
            throw std::runtime_error("cannot create an X image");
    }
    m_image->byte_order = LSBFirst;
}

WindowImage::~WindowImage()
{
    // The pixels belong to the segment or to m_memory, not to the image.
    m_image->data = nullptr;
    XDestroyImage(m_image);
}

gfx::PixelView WindowImage::pixels() const
{
    return { reinterpret_cast<gfx::Pixel*>(m_image->data), m_width, m_image->height, m_image->bytes_per_line / 4 };
}

void WindowImage::put(Drawable drawable, GC gc, gfx::IntRect const& area) const
{
    if (area.is_empty())
        return;
    if (m_segment)
        XShmPutImage(m_display, drawable, gc, m_image, area.left, area.top, area.left, area.top, unsigned(area.width()),
            unsigned(area.height()), False);
    else
        XPutImage(m_display, drawable, gc, m_image, area.left, area.top, area.left, area.top, unsigned(area.width()),
            unsigned(area.height()));
}

}
