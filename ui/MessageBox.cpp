/*
 * Builds, lays out and paints a modal error box. Creation opens the font, constructs the box,
 * whose layout comes from the measured lines, and then makes the windows; showing and painting use
 * the window, so they must come after. Input handling paints on exposure and turns Escape into a
 * close, which only sets a flag for the application to see. The layout stays in window pixels and
 * is multiplied by the window's scale at each paint.
 */
#include "MessageBox.h"

#include "DeviceScale.h"
#include "MessageText.h"
#include "StopIcon.h"
#include "SystemColors.h"
#include "TApplication.h"

#include <algorithm>

namespace ui {

namespace {

// The box's font: the system's 8-point face, 11 pixels at 96 dpi.
constexpr int message_font_height = -11;

// The box's layout at the 13-pixel text height of 96 dpi; other densities scale it.
constexpr int layout_text_height = 13;
constexpr int margin = 12;
constexpr int icon_size = 32;
constexpr int icon_text_gap = 12;
constexpr int ok_width = 75;
constexpr int ok_height = 23;
constexpr int minimum_width = 160;

}

MessageBox::Layout MessageBox::layout(std::vector<std::string> const& lines, TextRenderer const& font, Size screen)
{
    int line_height = font.text_height();
    auto scaled = [&](int value) { return scale_by(value, line_height, layout_text_height); };

    int text_width = 0;
    for (auto const& line : lines)
        text_width = std::max(text_width, font.text_width(line));
    int text_block = line_height * int(lines.size());

    Layout result {};
    result.icon = rect_at(scaled(margin), scaled(margin), scaled(icon_size), scaled(icon_size));
    result.text_left = result.icon.right + scaled(icon_text_gap);
    // Text shorter than the icon is centred against it: one 13-pixel line beside a 32-pixel icon
    // starts 9 below its top. Taller text starts level with the icon and runs below it.
    result.text_top = result.icon.top + std::max(0, (result.icon.height() - text_block) / 2);
    int content_bottom = std::max(result.icon.bottom, result.text_top + text_block);

    int width = std::max({ result.text_left + text_width + scaled(margin), scaled(ok_width) + 2 * scaled(margin),
        scaled(minimum_width) });
    result.ok = rect_at((width - scaled(ok_width)) / 2, content_bottom + scaled(margin), scaled(ok_width), scaled(ok_height));
    int height = result.ok.bottom + scaled(margin);

    // Centred on the screen; a window manager may place a dialog over its owner instead.
    result.box = rect_at((screen.width - width) / 2, (screen.height - height) / 2, width, height);
    return result;
}

Result<std::unique_ptr<MessageBox>> MessageBox::create(TApplication& application, std::string const& caption,
    std::string const& text, TopLevelWindow const* owner)
{
    FrontEnd& front_end = application.front_end();
    int const pixel_size = font_pixel_size(message_font_height, front_end.text_dpi());
    auto font = front_end.open_font(pixel_size);
    if (!font)
        return font.error();
    std::unique_ptr<MessageBox> box(
        new MessageBox(application, split_lines(text), ScaledFont(front_end, pixel_size, std::move(*font))));
    if (auto created = box->create_windows(caption, text, owner); !created)
        return created.error();
    return box;
}

// The later initializers read the members, not the parameters, which have been moved from by then.
// This relies on m_lines and m_font being declared before m_layout, and m_layout before m_icon.
MessageBox::MessageBox(TApplication& application, std::vector<std::string> lines, ScaledFont font)
    : TopLevelWindow(application)
    , m_lines(std::move(lines))
    , m_font(std::move(font))
    , m_layout(layout(m_lines, m_font.layout(), application.front_end().screen_size()))
    , m_icon(stop_icon(m_layout.icon.width(), clBtnFace.to_pixel()))
    , m_ok(*this, "OK")
{
    // The handler captures this, so the box must stay at one address; create keeps it on the heap.
    m_ok.OnClick = [this](TButton&) { close(); };
}

MessageBox::~MessageBox() = default;

Result<void> MessageBox::create_windows(std::string const& caption, std::string const& text, TopLevelWindow const* owner)
{
    if (auto created = create_top_level(m_layout.box, clBtnFace, caption, Placement::Suggested, owner, text); !created)
        return created;
    return m_ok.create(m_font, m_layout.ok);
}

void MessageBox::show()
{
    window()->show(true);
}

void MessageBox::handle_input(Input const& input)
{
    if (auto const* expose = std::get_if<ExposeInput>(&input)) {
        // Painting redraws the whole client area, so one paint after the last exposure covers the
        // earlier ones.
        if (expose->last)
            paint();
        return;
    }
    // Closing only sets the flag, so the box is still alive when this returns.
    if (auto const* key = std::get_if<KeyInput>(&input); key && key->pressed && key->key == Key::Escape) {
        close();
        return;
    }
    TopLevelWindow::handle_input(input);
}

void MessageBox::draw(gfx::PixelView target, Layout const& layout, std::vector<std::string> const& lines,
    std::vector<gfx::Pixel> const& icon, TextRenderer const& font)
{
    gfx::Pixel face = clBtnFace.to_pixel();
    for (int y = 0; y < target.height; ++y)
        std::fill(target.row(y), target.row(y) + target.width, face);
    // The icon is a square stored row by row, so it must hold side * side pixels for this layout.
    // Pixels falling outside the target are skipped.
    int side = layout.icon.width();
    for (int y = 0; y < side; ++y) {
        int row = layout.icon.top + y;
        if (row < 0 || row >= target.height)
            continue;
        for (int x = 0; x < side; ++x) {
            int column = layout.icon.left + x;
            if (column >= 0 && column < target.width)
                target.row(row)[column] = icon[std::size_t(y) * std::size_t(side) + std::size_t(x)];
        }
    }
    // Text is placed by its baseline, so the first line lies one ascent below the text's top.
    int y = layout.text_top + font.ascent();
    for (auto const& line : lines) {
        font.draw(target, layout.text_left, y, line, clWindowText);
        y += font.text_height();
    }
}

MessageBox::Layout MessageBox::scaled(Layout const& layout, int scale)
{
    return { to_device(layout.box, scale), to_device(layout.icon, scale), to_device(layout.ok, scale), layout.text_left * scale,
        layout.text_top * scale };
}

void MessageBox::paint()
{
    int const scale = window()->scale();
    auto font = m_font.at(scale);
    if (!font) {
        application().fail(font.error());
        return;
    }
    Layout const device = scaled(m_layout, scale);
    // The constructor's icon is for scale 1, the initial m_icon_scale. A new scale needs the icon
    // drawn again at its device size, as draw indexes it by the scaled side: 32 becomes 64 at
    // scale 2.
    if (m_icon_scale != scale) {
        m_icon = stop_icon(device.icon.width(), clBtnFace.to_pixel());
        m_icon_scale = scale;
    }
    // Negative sizes are raised to zero before the conversion to size_t, which would turn them
    // into huge counts.
    int width = std::max(device.box.width(), 0), height = std::max(device.box.height(), 0);
    m_pixels.resize(std::size_t(width) * std::size_t(height));
    gfx::PixelView view { m_pixels.data(), width, height, width };
    draw(view, device, m_lines, m_icon, **font);
    window()->present(view, 0, 0);
}

}
