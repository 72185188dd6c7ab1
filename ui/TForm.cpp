#include "TForm.h"

#include "TApplication.h"

#include <algorithm>

namespace ui {

namespace {

// The original's sizeable frame and caption bar at 96 dpi: the client area lies this far
// inside the stored outer rectangle.
constexpr int frame_width = 4;
constexpr int caption_height = 19;

}

IntRect TForm::client_area(FormDescription const& description)
{
    return rect_at(description.left + frame_width, description.top + frame_width + caption_height,
        description.width - 2 * frame_width, description.height - 2 * frame_width - caption_height);
}

// Each of the place and the size scaled, as the original scales them.
IntRect TForm::scaled(ControlDescription const& description, int layout_text_height, int measured)
{
    if (measured == layout_text_height || measured <= 0)
        return rect_at(description.left, description.top, description.width, description.height);
    return rect_at(scale_by(description.left, measured, layout_text_height), scale_by(description.top, measured, layout_text_height),
        scale_by(description.width, measured, layout_text_height), scale_by(description.height, measured, layout_text_height));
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
    FrontEnd& front_end = application().front_end();
    int const pixel_size = font_pixel_size(m_font_height, front_end.text_dpi());
    auto font = front_end.open_font(pixel_size);
    if (!font)
        return font.error();
    m_font.emplace(front_end, pixel_size, std::move(*font));

    if (auto created = create_top_level(m_client, m_color, m_caption, Placement::Exact); !created)
        return created;
    auto images = front_end.create_frame_images(*window(), { m_client.width(), m_client.height() });
    if (!images)
        return images.error();
    m_canvas.emplace(std::move(*images), m_color);

    for (Control const& control : m_controls)
        if (auto created = control.control->create(*m_font, scaled(control.description, m_layout_text_height, m_font->layout().text_height()));
            !created)
            return created;
    return {};
}

void TForm::show()
{
    window()->show(false);
}

void TForm::close()
{
    window()->hide();
    if (application().main_form() == this)
        application().terminate();
}

void TForm::end_of_dispatch()
{
    if (m_canvas)
        m_canvas->release();
}

void TForm::add_control(ChildControl& control, ControlDescription const& description)
{
    m_controls.push_back({ &control, description });
    std::stable_sort(m_controls.begin(), m_controls.end(),
        [](Control const& a, Control const& b) { return a.description.tab_order < b.description.tab_order; });
}

void TForm::remove_control(ChildControl& control)
{
    std::erase_if(m_controls, [&](Control const& c) { return c.control == &control; });
}

ChildControl* TForm::focused_control()
{
    return m_controls.empty() ? nullptr : m_controls.front().control;
}

void TForm::first_shown()
{
    // Some window managers place a new window where they like the first time; asking again
    // once it is shown puts the client area where it belongs.
    window()->move_to(m_client.left, m_client.top);
}

void TForm::handle_input(Input const& input)
{
    if (auto const* expose = std::get_if<ExposeInput>(&input)) {
        // The platform has already erased the area to the background; keep the canvas's image
        // the same, so a later drawing call never brings back an old frame around what it drew.
        m_canvas->erase(expose->area, m_color);
    } else if (auto const* resize = std::get_if<ResizeInput>(&input)) {
        Size size = resize->size;
        if (size.width != m_client.width() || size.height != m_client.height()) {
            m_client = rect_at(m_client.left, m_client.top, size.width, size.height);
            // The platform must be done with the old images before they go.
            m_canvas->flush();
            auto images = application().front_end().create_frame_images(*window(), size);
            if (images)
                m_canvas->replace_images(std::move(*images), m_color);
            else
                application().fail(images.error());
        }
    } else {
        TopLevelWindow::handle_input(input);
    }
}

}
