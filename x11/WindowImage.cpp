#include "WindowImage.h"

#include <X11/extensions/XShm.h>

#include <algorithm>
#include <bit>

namespace x11 {

static_assert(std::endian::native == std::endian::little, "canvas pixels are sent as little-endian 32-bit words");

namespace {

// Rows one cache line longer than the window: at 1024 pixels a row is 4 KiB, and every
// pixel of a vertical line would then fall into the same cache sets. The server learns a
// shared image's row length only from its width, so the image is this much wider than the
// part the canvas draws in.
constexpr int row_padding = 16;

}

Result<WindowImage> WindowImage::create(Connection const& connection, int width, int height)
{
    Display* display = connection.display();
    // Any client may size a window up to 32767 x 32767, but the original's platform never
    // makes one larger than the screen, and a window with its corner on the screen shows no
    // more of itself than the screen's size: an image cut to that shows the same, and keeps
    // memory bounded.
    Screen* screen = ScreenOfDisplay(display, connection.screen());
    width = std::clamp(width, 1, WidthOfScreen(screen));
    height = std::clamp(height, 1, HeightOfScreen(screen));
    int image_width = width + row_padding;
    PixelFormat const& format = connection.format();
    if (XShmQueryExtension(display)) {
        XShmSegmentInfo probe {};
        BorrowedImage image(XShmCreateImage(display, format.visual, unsigned(format.depth), ZPixmap, nullptr, &probe,
            unsigned(image_width), unsigned(height)));
        if (image) {
            auto segment = std::make_unique<SharedMemorySegment>(
                display, std::size_t(image.get()->bytes_per_line) * std::size_t(height));
            if (segment->attached()) {
                image.get()->data = segment->address();
                image.get()->obdata = reinterpret_cast<char*>(segment->info());
                return WindowImage(display, width, std::move(segment), nullptr, std::move(image));
            }
        }
    }
    auto memory = std::make_unique<gfx::Pixel[]>(std::size_t(image_width) * std::size_t(height));
    auto image = BorrowedImage::create(connection, { memory.get(), image_width, height, image_width });
    if (!image)
        return image.error();
    return WindowImage(display, width, nullptr, std::move(memory), std::move(*image));
}

WindowImage::WindowImage(Display* display, int width, std::unique_ptr<SharedMemorySegment> segment,
    std::unique_ptr<gfx::Pixel[]> memory, BorrowedImage image)
    : m_display(display)
    , m_width(width)
    , m_segment(std::move(segment))
    , m_memory(std::move(memory))
    , m_image(std::move(image))
{
}

WindowImage& WindowImage::operator=(WindowImage&& other) noexcept
{
    // The old image goes before its pixels, as in the destructor.
    m_image = std::move(other.m_image);
    m_segment = std::move(other.m_segment);
    m_memory = std::move(other.m_memory);
    m_display = other.m_display;
    m_width = other.m_width;
    return *this;
}

gfx::PixelView WindowImage::pixels() const
{
    XImage const& image = *m_image.get();
    return { reinterpret_cast<gfx::Pixel*>(image.data), m_width, image.height, image.bytes_per_line / 4 };
}

unsigned long WindowImage::put(Drawable drawable, GC gc, gfx::IntRect const& area, Completion completion) const
{
    unsigned long serial = NextRequest(m_display);
    if (area.is_empty())
        return serial;
    if (m_segment)
        XShmPutImage(m_display, drawable, gc, m_image.get(), area.left, area.top, area.left, area.top,
            unsigned(area.width()), unsigned(area.height()), completion == Completion::Report);
    else
        XPutImage(m_display, drawable, gc, m_image.get(), area.left, area.top, area.left, area.top,
            unsigned(area.width()), unsigned(area.height()));
    return serial;
}

int WindowImage::completion_type() const
{
    return XShmGetEventBase(m_display) + ShmCompletion;
}

}
