/*
 * Turns key, pointer and focus inputs into a pressed look and a click, and paints the button.
 * Space and the pointer each have their own held flag, and the look is worked out from both, so
 * letting go of one leaves the button down while the other holds it. A change of look repaints
 * through paint, which draws the whole button into m_pixels with the static draw and presents it;
 * before create has set the font, paint does nothing.
 */
#include "TButton.h"

#include "SystemColors.h"
#include "TApplication.h"

#include <algorithm>

namespace ui {

namespace {

// How far inside the button's edges the focus rectangle runs.
constexpr int focus_inset = 4;

void fill(gfx::PixelView const& target, gfx::Color color, int x, int y, int width, int height)
{
    // Clips the block to the target. One wholly to the right, say x 12 in a width of 10, gets x1 =
    // 10, and the max below turns that into the empty range 12 to 12 instead of one that runs
    // backwards.
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = std::min(x + width, target.width), y1 = std::min(y + height, target.height);
    gfx::Pixel pixel = color.to_pixel();
    for (int row = y0; row < y1; ++row)
        std::fill(target.row(row) + x0, target.row(row) + std::max(x0, x1), pixel);
}

}

TButton::TButton(ControlContainer& container, ControlDescription const& description)
    : TButton(container.container(), description.caption)
{
    // Set only for a button registered with a container; for the others it stays null and the
    // destructor has nothing to remove.
    m_container = &container;
    container.add_control(*this, description);
}

TButton::TButton(TWinControl& parent, std::string caption)
    : ChildControl(parent)
    , m_caption(std::move(caption))
{
}

TButton::~TButton()
{
    if (m_container)
        m_container->remove_control(*this);
}

Result<void> TButton::create(ScaledFont& font, IntRect const& bounds)
{
    WindowDescription description;
    description.rect = bounds;
    description.background = clBtnFace;
    description.parent = parent().window();
    description.caption = m_caption;
    if (auto created = create_window(description); !created)
        return created;
    m_font = &font;
    m_bounds = bounds;
    window()->show(false);
    return {};
}

void TButton::set_focused(bool focused)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    if (!focused) {
        // Losing the focus abandons a Space press, so its later release does not click; a pointer
        // still holding the button keeps it down.
        m_space_down = false;
        m_pressed = m_mouse_down;
    }
    paint();
}

void TButton::set_pressed(bool pressed)
{
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    paint();
}

void TButton::click()
{
    // The handler may run for seconds without taking inputs; show the raised button first.
    application().front_end().flush();
    if (OnClick)
        OnClick(*this);
}

bool TButton::inside(int x, int y) const
{
    return x >= 0 && y >= 0 && x < m_bounds.width() && y < m_bounds.height();
}

void TButton::key_input(KeyInput const& key)
{
    if (key.pressed) {
        if (key.key == Key::Enter) {
            click();
        } else if (key.key == Key::Space) {
            m_space_down = true;
            set_pressed(true);
        }
    } else if (key.key == Key::Space && m_space_down) {
        // The look is settled before click, because click flushes it to the window ahead of the
        // handler. A Space release without a press seen here does nothing.
        m_space_down = false;
        set_pressed(m_mouse_down);
        click();
    }
}

void TButton::handle_input(Input const& input)
{
    if (auto const* expose = std::get_if<ExposeInput>(&input)) {
        // One paint covers the whole button, so earlier exposures of a series can be skipped.
        if (expose->last)
            paint();
        return;
    }
    auto const* pointer = std::get_if<PointerInput>(&input);
    if (!pointer)
        return;
    switch (pointer->kind) {
    case PointerInput::Kind::Press:
        m_mouse_down = true;
        set_pressed(true);
        break;
    case PointerInput::Kind::Motion:
        // Leaving the button raises it but keeps m_mouse_down, so coming back with the pointer
        // still held presses it again.
        if (m_mouse_down)
            set_pressed(inside(pointer->x, pointer->y) || m_space_down);
        break;
    case PointerInput::Kind::Release:
        if (m_mouse_down) {
            m_mouse_down = false;
            set_pressed(m_space_down);
            if (inside(pointer->x, pointer->y))
                click();
        }
        break;
    }
}

void TButton::paint()
{
    if (!m_font) // not created yet
        return;
    if (m_bounds.is_empty())
        return;
    int const scale = window()->scale();
    auto font = m_font->at(scale);
    if (!font) {
        // Without a font at this scale the button cannot be drawn, and that ends the application.
        application().fail(font.error());
        return;
    }
    int const width = m_bounds.width() * scale, height = m_bounds.height() * scale;
    m_pixels.resize(std::size_t(width) * std::size_t(height));
    gfx::PixelView view { m_pixels.data(), width, height, width };
    draw(view, look(), m_caption, **font, scale);
    window()->present(view, 0, 0);
}

void TButton::draw(gfx::PixelView target, Look look, std::string const& caption, TextRenderer const& font, int scale)
{
    // The layout in window pixels, each filled as a block of device pixels.
    int w = target.width / scale, h = target.height / scale;
    auto block = [&](gfx::Color color, int x, int y, int width, int height) {
        fill(target, color, x * scale, y * scale, width * scale, height * scale);
    };
    // One ring of a bevel: the top and left edges in `top_left`, the bottom and right edges
    // in `bottom_right`, which also takes the two corners the edges share.
    auto ring = [&](int inset, gfx::Color top_left, gfx::Color bottom_right) {
        // With w = 75, h = 25 and inset 0, the top edge covers x 0 to 73 and the left edge y 0 to
        // 23; the bottom row 24 and right column 74 run the full length and so own the top-right
        // and bottom-left corners.
        int x0 = inset, y0 = inset, x1 = w - inset, y1 = h - inset;
        if (x1 - x0 < 1 || y1 - y0 < 1)
            return;
        block(top_left, x0, y0, x1 - x0 - 1, 1);
        block(top_left, x0, y0, 1, y1 - y0 - 1);
        block(bottom_right, x0, y1 - 1, x1 - x0, 1);
        block(bottom_right, x1 - 1, y0, 1, y1 - y0);
    };

    fill(target, clBtnFace, 0, 0, target.width, target.height);
    int inset = 0;
    if (look.focused) {
        ring(0, clWindowFrame, clWindowFrame);
        // The black frame takes the outermost ring, so the bevel moves in by one pixel while
        // focused.
        inset = 1;
    }
    if (look.pressed) {
        ring(inset, clBtnShadow, clBtnShadow);
    } else {
        ring(inset, clBtnHighlight, cl3DDkShadow);
        ring(inset + 1, cl3DLight, clBtnShadow);
    }

    // A pressed caption moves right and down by one window pixel, which is scale device pixels, as
    // the text is placed in device pixels.
    int shift = look.pressed ? scale : 0;
    int text_x = (target.width - font.text_width(caption)) / 2 + shift;
    // The y passed on is the baseline: with a height of 50, a text height of 26 and an ascent of
    // 21, it is 12 + 21 = 33.
    int text_y = (target.height - font.text_height()) / 2 + font.ascent() + shift;
    font.draw(target, text_x, text_y, caption, clBtnText);

    if (look.focused) {
        // Every other pixel of the rectangle's outline, in a checkerboard from its top-left.
        int x0 = focus_inset, y0 = focus_inset, x1 = w - focus_inset, y1 = h - focus_inset;
        // Too small a button gets no focus rectangle: a width of 8 makes both x0 and x1 equal to
        // 4.
        if (x1 <= x0 || y1 <= y0)
            return;
        auto dot = [&](int x, int y) {
            if ((x - x0 + y - y0) % 2 == 0)
                block(clWindowText, x, y, 1, 1);
        };
        for (int x = x0; x < x1; ++x) {
            dot(x, y0);
            if (y1 - 1 > y0)
                dot(x, y1 - 1);
        }
        // The corner rows are already done by the loop above, so the sides start one row in and
        // stop one row short.
        for (int y = y0 + 1; y < y1 - 1; ++y) {
            dot(x0, y);
            if (x1 - 1 > x0)
                dot(x1 - 1, y);
        }
    }
}

}
