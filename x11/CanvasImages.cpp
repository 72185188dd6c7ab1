#include "CanvasImages.h"

#include "ErrorTrap.h"

#include <ui/DeviceScale.h>

#include <X11/extensions/XShm.h>

namespace x11 {

Result<std::unique_ptr<CanvasImages>> CanvasImages::create(Connection const& connection, Window window, int width, int height,
    int scale)
{
    auto first = WindowImage::create(connection, width * scale, height * scale);
    if (!first)
        return first.error();
    std::vector<WindowImage> images;
    images.push_back(std::move(*first));
    // A plain put copies the pixels into the request, so one image is never waited for.
    if (images.front().transport() == WindowImage::Transport::SharedMemory) {
        auto second = WindowImage::create(connection, width * scale, height * scale);
        if (second && second->transport() == WindowImage::Transport::SharedMemory)
            images.push_back(std::move(*second));
    }
    return std::unique_ptr<CanvasImages>(new CanvasImages(connection, window, std::move(images), scale, width, height));
}

CanvasImages::CanvasImages(Connection const& connection, Window window, std::vector<WindowImage> images, int scale, int width,
    int height)
    : m_connection(connection)
    , m_window(window)
    , m_gc(connection.display(), window)
    , m_images(std::move(images))
    , m_completion_type(transport() == WindowImage::Transport::SharedMemory ? m_images.front().completion_type() : -1)
    , m_scale(scale)
    , m_canvas_pixels(scale > 1 ? width : 0, scale > 1 ? height : 0)
{
}

CanvasImages::~CanvasImages()
{
    if (m_picture != None)
        XFreePixmap(m_connection.display(), m_picture);
}

bool CanvasImages::hold_picture(gfx::PixelView pixels)
{
    Display* display = m_connection.display();
    auto image = BorrowedImage::create(m_connection, pixels);
    if (!image)
        return false;
    if (m_picture == None || m_picture_width != pixels.width || m_picture_height != pixels.height) {
        if (m_picture != None)
            XFreePixmap(display, m_picture);
        m_picture = None;
        // A server short of memory refuses the pixmap: a round trip, once a picture size,
        // rather than Xlib's default of ending the program.
        ErrorTrap trap(display);
        Pixmap pixmap = XCreatePixmap(display, m_window, unsigned(pixels.width), unsigned(pixels.height),
            unsigned(m_connection.format().depth));
        if (trap.failed())
            return false;
        m_picture = pixmap;
        m_picture_width = pixels.width;
        m_picture_height = pixels.height;
    }
    XPutImage(display, m_picture, m_gc, image->get(), 0, 0, 0, 0, unsigned(pixels.width), unsigned(pixels.height));
    return true;
}

void CanvasImages::copy_picture(gfx::IntRect const& area, int from_x, int from_y)
{
    XCopyArea(m_connection.display(), m_picture, m_window, m_gc, from_x, from_y, unsigned(area.width()),
        unsigned(area.height()), area.left, area.top);
}

std::vector<gfx::PixelView> CanvasImages::buffers() const
{
    if (m_scale > 1)
        return { const_cast<gfx::PixelBuffer&>(m_canvas_pixels).view() };
    std::vector<gfx::PixelView> buffers;
    for (WindowImage const& image : m_images)
        buffers.push_back(image.pixels());
    return buffers;
}

void CanvasImages::put(int index, std::span<gfx::IntRect const> areas)
{
    if (m_scale == 1) {
        put_image(index, areas);
        return;
    }
    int const target = free_image();
    gfx::PixelView const pixels = m_images[std::size_t(target)].pixels();
    std::vector<gfx::IntRect> device;
    for (gfx::IntRect const& area : areas) {
        ui::enlarge(pixels, m_canvas_pixels.view(), area, m_scale);
        gfx::IntRect shown = gfx::intersection(ui::to_device(area, m_scale), { 0, 0, pixels.width, pixels.height });
        if (!shown.is_empty())
            device.push_back(shown);
    }
    put_image(target, device);
    m_last = target;
}

int CanvasImages::free_image()
{
    int const count = int(m_images.size());
    for (int i = 0; i < count; ++i) {
        int index = (m_last + i) % count;
        if (image_read(index))
            return index;
    }
    // Neither is read: the one sent the longer ago is the first the server gets to.
    int oldest = (m_last + 1) % count;
    wait_for_image(oldest);
    return oldest;
}

void CanvasImages::put_image(int index, std::span<gfx::IntRect const> areas)
{
    // The server handles the puts in turn: the completion of the last one covers them all.
    WindowImage const& image = m_images[std::size_t(index)];
    for (std::size_t i = 0; i < areas.size(); ++i) {
        auto completion = i + 1 == areas.size() ? WindowImage::Completion::Report : WindowImage::Completion::Silent;
        m_put_serial[std::size_t(index)] = image.put(m_window, m_gc, areas[i], completion);
    }
    // Out at once, so that the server copies while the program pauses.
    m_connection.flush();
}

// Only what is known from what was read off the connection already: a read of the socket on
// every frame cost about as much as the frame's put. With the other image at hand the frame
// goes there, and the connection is read only once neither is known to be free.
bool CanvasImages::has_read(int index)
{
    // With a scale the canvas's own image is read at each put, which waits if it must.
    return m_scale > 1 || image_read(index);
}

void CanvasImages::wait_until_read(int index)
{
    if (m_scale == 1)
        wait_for_image(index);
}

bool CanvasImages::image_read(int index) const
{
    // A plain put carries its pixels in the request.
    return transport() == WindowImage::Transport::Request || is_read(index);
}

void CanvasImages::wait_for_image(int index)
{
    if (image_read(index))
        return;
    // What the server has sent by now, without waiting; it has usually read both images.
    take_completions();
    if (is_read(index))
        return;
    // The completion is not in yet. A round trip also ends the wait for a put that failed
    // and so sends none.
    m_connection.sync();
    take_completions();
}

bool CanvasImages::is_read(int index) const
{
    // Events carry the serial of the request the server last handled: the completion of a
    // put carries the put's own.
    return XLastKnownRequestProcessed(m_connection.display()) >= m_put_serial[std::size_t(index)];
}

// Completion events are only for the wait: taken off the queue before the message loop
// would dispatch them.
void CanvasImages::take_completions()
{
    struct Match {
        int type;
        Window window;
    } match { m_completion_type, m_window };
    auto is_match = [](Display*, XEvent* event, XPointer arg) -> Bool {
        Match const& m = *reinterpret_cast<Match const*>(arg);
        return event->type == m.type && reinterpret_cast<XShmCompletionEvent const*>(event)->drawable == m.window;
    };
    XEvent event;
    while (XCheckIfEvent(m_connection.display(), &event, is_match, reinterpret_cast<XPointer>(&match))) {
    }
}

void CanvasImages::sync()
{
    m_connection.sync();
    if (transport() == WindowImage::Transport::SharedMemory)
        take_completions();
}

}
