/*
 * Opens the X connection and makes on it the windows, frame images and fonts that the ui layer
 * asks for. Window rectangles arrive in the ui layer's units and are converted to device pixels
 * here, while the screen size is converted back. Windows passed back in are cast to PlatformWindow
 * unchecked, so they must come from this front end.
 */
#include "X11FrontEnd.h"

#include "CanvasImages.h"
#include "Font.h"
#include "PlatformWindow.h"
#include "WindowProperties.h"

#include <ui/DeviceScale.h>

#include <csignal>

namespace x11 {

namespace {

// KeymapStateMask brings the state of the whole keyboard right after each FocusIn, covering keys
// that changed while another window had the focus.
constexpr long top_level_events
    = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | KeymapStateMask | FocusChangeMask;
// Children do not select key events, so X passes those on to the top-level window; motion is
// reported only while a button is held.
constexpr long child_events = ExposureMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask;

}

Result<std::unique_ptr<X11FrontEnd>> X11FrontEnd::open(std::string const& display_name, std::string executable_name,
    std::string title, int scale)
{
    auto connection = Connection::open(display_name);
    if (!connection)
        return connection.error();
    // The constructor is private, out of reach of std::make_unique.
    return std::unique_ptr<X11FrontEnd>(
        new X11FrontEnd(std::move(*connection), std::move(executable_name), std::move(title), scale));
}

// m_events and m_dpi are made from *m_connection, so the connection must stay declared before
// them; it is then also destroyed after m_events.
X11FrontEnd::X11FrontEnd(std::unique_ptr<Connection> connection, std::string executable_name, std::string title, int scale)
    : m_connection(std::move(connection))
    , m_events(*m_connection, scale)
    , m_executable_name(std::move(executable_name))
    , m_title(std::move(title))
    , m_dpi(font_dpi(m_connection->display()))
    , m_scale(scale)
{
    exit_on_lost_connection(m_executable_name);
    exit_on_lost_window([this](Window window) { return m_events.owns(window); });
    // Writing to a server that went away must end in the lost-connection line, not in a
    // silent death by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
}

X11FrontEnd::~X11FrontEnd()
{
    // The callback set in the constructor captures this object, so it is replaced before the
    // members go.
    exit_on_lost_window({});
}

Result<std::unique_ptr<ui::NativeWindow>> X11FrontEnd::create_window(ui::WindowDescription const& description,
    ui::TWinControl& target)
{
    Connection const& connection = *m_connection;
    Window parent = description.parent ? static_cast<PlatformWindow*>(description.parent)->handle() : None;
    ui::IntRect const rect = ui::to_device(description.rect, m_scale);
    Window window = x11::create_window(connection, parent, rect, description.background.to_pixel(),
        parent == None ? top_level_events : child_events);
    // Window managers deal only with top-level windows, so a child gets none of these properties.
    if (parent == None) {
        set_top_level_properties(connection, window, description.caption, m_executable_name, m_title);
        set_placement(connection, window, rect, description.placement);
        if (description.modal_owner)
            set_modal_dialog(connection, window, static_cast<PlatformWindow*>(description.modal_owner)->handle());
    }
    m_events.add(window, target);
    return std::unique_ptr<ui::NativeWindow>(std::make_unique<PlatformWindow>(connection, m_events, window, m_scale));
}

Result<std::unique_ptr<ui::FrameImages>> X11FrontEnd::create_frame_images(ui::NativeWindow& window, ui::Size size)
{
    // The size goes on unscaled, with the scale beside it, unlike the rectangle in create_window.
    auto images
        = CanvasImages::create(*m_connection, static_cast<PlatformWindow&>(window).handle(), size.width, size.height, m_scale);
    if (!images)
        return images.error();
    return std::unique_ptr<ui::FrameImages>(std::move(*images));
}

Result<std::unique_ptr<ui::TextRenderer>> X11FrontEnd::open_font(int pixel_size)
{
    auto font = Font::open(*m_connection, form_font_family, pixel_size);
    if (!font)
        return font.error();
    return std::unique_ptr<ui::TextRenderer>(std::move(*font));
}

ui::Size X11FrontEnd::screen_size() const
{
    // The division rounds down, so a window of this size still fits: at scale 3, 1366 pixels give
    // 455 units, which cover 1365.
    return { DisplayWidth(m_connection->display(), m_connection->screen()) / m_scale,
        DisplayHeight(m_connection->display(), m_connection->screen()) / m_scale };
}

}
