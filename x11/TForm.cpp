#include "TForm.h"

#include "ErrorTrap.h"
#include "SystemColors.h"
#include "TApplication.h"
#include "TButton.h"
#include "TextMetrics.h"

#include <algorithm>
#include <stdexcept>

namespace x11 {

namespace {

// The original's sizeable frame and caption bar at 96 dpi: the client area lies this far
// inside the stored outer rectangle.
constexpr int frame_width = 4;
constexpr int caption_height = 19;

constexpr long form_events = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | FocusChangeMask;

WindowRect client_area(FormDescription const& description)
{
    return { description.left + frame_width, description.top + frame_width + caption_height,
        description.width - 2 * frame_width, description.height - 2 * frame_width - caption_height };
}

std::unique_ptr<Font> open_form_font(Connection const& connection, FormDescription const& description)
{
    double dpi = font_dpi(connection.display());
    auto font = Font::open(connection, form_font_family, font_pixel_size(description.font_height, dpi));
    if (!font)
        throw std::runtime_error(font.error().message);
    return std::move(*font);
}

}

TForm::TForm(TApplication& application, FormDescription const& description)
    : TWinControl(application,
          create_window(application.connection(), None, client_area(description), pixel_value(description.color), form_events))
    , m_client(client_area(description))
    , m_color(description.color)
    , m_font(open_form_font(application.connection(), description))
    , m_layout_text_height(description.text_height)
{
    Connection const& connection = application.connection();
    set_top_level_properties(connection, handle(), description.caption, application.executable_name(), application.title());
    set_placement(connection, handle(), m_client, Placement::Exact);
    auto image = WindowImage::create(connection, m_client.width, m_client.height);
    if (!image)
        throw std::runtime_error(image.error().message);
    m_canvas = std::make_unique<TCanvas>(connection, handle(), std::move(*image), m_color);
}

TForm::~TForm() = default;

WindowRect TForm::scaled(ControlDescription const& description) const
{
    WindowRect rect { description.left, description.top, description.width, description.height };
    int measured = m_font->text_height();
    if (measured == m_layout_text_height || measured <= 0)
        return rect;
    return { scale_by(rect.left, measured, m_layout_text_height), scale_by(rect.top, measured, m_layout_text_height),
        scale_by(rect.width, measured, m_layout_text_height), scale_by(rect.height, measured, m_layout_text_height) };
}

void TForm::show()
{
    XMapWindow(application().connection().display(), handle());
}

void TForm::activate()
{
    Display* display = application().connection().display();
    // Refused if the window is not viewable (yet, or any more); that is harmless here.
    ErrorTrap trap(display);
    XSetInputFocus(display, handle(), RevertToParent, CurrentTime);
}

void TForm::close()
{
    XUnmapWindow(application().connection().display(), handle());
    if (application().main_form() == this)
        application().terminate();
}

void TForm::add_tab_stop(TButton& control, int tab_order)
{
    m_tab_stops.emplace_back(tab_order, &control);
    std::stable_sort(m_tab_stops.begin(), m_tab_stops.end(),
        [](auto const& a, auto const& b) { return a.first < b.first; });
    if (TButton* focused = focused_control())
        focused->set_focused(m_active);
}

void TForm::remove_tab_stop(TButton& control)
{
    std::erase_if(m_tab_stops, [&](auto const& entry) { return entry.second == &control; });
}

TButton* TForm::focused_control() const
{
    return m_tab_stops.empty() ? nullptr : m_tab_stops.front().second;
}

void TForm::set_active(bool active)
{
    m_active = active;
    if (TButton* focused = focused_control())
        focused->set_focused(active);
}

void TForm::handle_event(XEvent const& event)
{
    switch (event.type) {
    case Expose: {
        // The server has already erased the area to the background; keep the canvas's image
        // the same, so a later drawing call never brings back an old frame around what it drew.
        XExposeEvent const& e = event.xexpose;
        m_canvas->erase({ e.x, e.y, e.x + e.width, e.y + e.height }, m_color);
        break;
    }
    case ConfigureNotify:
        if (event.xconfigure.width != m_client.width || event.xconfigure.height != m_client.height) {
            m_client.width = event.xconfigure.width;
            m_client.height = event.xconfigure.height;
            if (auto resized = m_canvas->resize(m_client.width, m_client.height, m_color); !resized)
                throw std::runtime_error(resized.error().message);
        }
        break;
    case MapNotify:
        if (!m_placed) {
            m_placed = true;
            // Some window managers place a new window where they like the first time; asking
            // again once it is mapped puts the client area where it belongs.
            XMoveWindow(application().connection().display(), handle(), m_client.left, m_client.top);
            activate();
        }
        break;
    case FocusIn:
        if (event.xfocus.detail != NotifyPointer)
            set_active(true);
        break;
    case FocusOut:
        if (event.xfocus.detail != NotifyPointer && event.xfocus.detail != NotifyInferior)
            set_active(false);
        break;
    case KeyPress:
        if (TButton* focused = focused_control())
            focused->key_press(event.xkey);
        break;
    case KeyRelease:
        if (TButton* focused = focused_control())
            focused->key_release(event.xkey);
        break;
    case ClientMessage:
        if (is_close_request(application().connection(), event))
            close();
        break;
    default:
        break;
    }
}

}
