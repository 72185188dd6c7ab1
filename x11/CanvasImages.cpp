#include "CanvasImages.h"

#include <X11/extensions/XShm.h>

namespace x11 {

Result<std::unique_ptr<CanvasImages>> CanvasImages::create(Connection const& connection, Window window, int width, int height)
{
    auto first = WindowImage::create(connection, width, height);
    if (!first)
        return first.error();
    std::vector<WindowImage> images;
    images.push_back(std::move(*first));
    // A plain put copies the pixels into the request, so one image is never waited for.
    if (images.front().transport() == WindowImage::Transport::SharedMemory) {
        auto second = WindowImage::create(connection, width, height);
        if (second && second->transport() == WindowImage::Transport::SharedMemory)
            images.push_back(std::move(*second));
    }
    return std::unique_ptr<CanvasImages>(new CanvasImages(connection, window, std::move(images)));
}

CanvasImages::CanvasImages(Connection const& connection, Window window, std::vector<WindowImage> images)
    : m_connection(connection)
    , m_window(window)
    , m_gc(connection.display(), window)
    , m_images(std::move(images))
    , m_completion_type(transport() == WindowImage::Transport::SharedMemory ? m_images.front().completion_type() : -1)
{
}

std::vector<gfx::PixelView> CanvasImages::buffers() const
{
    std::vector<gfx::PixelView> buffers;
    for (WindowImage const& image : m_images)
        buffers.push_back(image.pixels());
    return buffers;
}

void CanvasImages::put(int index, std::span<gfx::IntRect const> areas)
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

bool CanvasImages::has_read(int index)
{
    // A plain put carries its pixels in the request.
    if (transport() == WindowImage::Transport::Request)
        return true;
    take_completions();
    return is_read(index);
}

void CanvasImages::wait_until_read(int index)
{
    if (has_read(index))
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
