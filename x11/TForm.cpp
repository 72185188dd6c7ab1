#include "TForm.h"

#include "TApplication.h"
#include "TButton.h"
#include "TextMetrics.h"

#include <algorithm>

namespace x11 {

namespace {

// The original's sizeable frame and caption bar at 96 dpi: the client area lies this far
// inside the stored outer rectangle.
constexpr int frame_width = 4;
constexpr int caption_height = 19;

WindowRect client_area(FormDescription const& description)
{
    return { description.left + frame_width, description.top + frame_width + caption_height,
        description.width - 2 * frame_width, description.height - 2 * frame_width - caption_height };
}

}

TForm::TForm(TApplication& application, FormDescription const& description)
    : TopLevelWindow(application)
    , m_client(client_area(description))
    , m_color(description.color)
    , m_caption(description.caption)
    , m_font_height(description.font_height)
    , m_layout_text_height(description.text_height)
{
}

TForm::~TForm() = default;

Result<void> TForm::create()
{
    Connection const& connection = application().connection();
    auto font = Font::open(connection, form_font_family, font_pixel_size(m_font_height, font_dpi(connection.display())));
    if (!font)
        return font.error();
    m_font = std::move(*font);

    create_top_level(m_client, m_color, m_caption, Placement::Exact);
    auto images = TCanvas::create_images(connection, m_client.width, m_client.height);
    if (!images)
        return images.error();
    m_canvas.emplace(connection, handle(), std::move(*images), m_color);

    for (Control const& control : m_controls)
        if (auto created = control.button->create(*m_font, scaled(control.description)); !created)
            return created;
    return {};
}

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

void TForm::close()
{
    XUnmapWindow(application().connection().display(), handle());
    if (application().main_form() == this)
        application().terminate();
}

void TForm::add_control(TButton& button, ControlDescription const& description)
{
    m_controls.push_back({ &button, description });
    std::stable_sort(m_controls.begin(), m_controls.end(),
        [](Control const& a, Control const& b) { return a.description.tab_order < b.description.tab_order; });
}

void TForm::remove_control(TButton& button)
{
    std::erase_if(m_controls, [&](Control const& control) { return control.button == &button; });
}

TButton* TForm::focused_control()
{
    return m_controls.empty() ? nullptr : m_controls.front().button;
}

void TForm::first_mapped()
{
    // Some window managers place a new window where they like the first time; asking again
    // once it is mapped puts the client area where it belongs.
    XMoveWindow(application().connection().display(), handle(), m_client.left, m_client.top);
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
                application().fail(resized.error());
        }
        break;
    default:
        TopLevelWindow::handle_event(event);
        break;
    }
}

}
