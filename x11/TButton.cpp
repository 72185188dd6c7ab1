/*
 * Runs a push button as a small state machine fed by mouse events on its own window and by keys
 * handed on from the top-level window. Space and the left mouse button are tracked separately, and
 * m_pressed, the look on screen, is derived from both. Changes of look go through set_pressed or
 * set_focused, which repaint at once, and clicks end in OnClick. The two-step construction
 * matters: until create has run there is no window, and paint does nothing.
 */
#include "TButton.h"

#include "SystemColors.h"
#include "TApplication.h"
#include "TForm.h"

#include <X11/keysym.h>

#include <vector>

namespace x11 {

namespace {

// Motion is reported only while a mouse button is down, which is all that dragging off and back
// needs. Key events are not selected here.
constexpr long button_events = ExposureMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask;

// How far inside the button's edges the focus rectangle runs.
constexpr int focus_inset = 4;

}

TButton::TButton(TForm& form, ControlDescription const& description)
    : TButton(form, description.caption)
{
    // Stays null for a button on another kind of window, which tells the destructor that there is
    // no form to leave.
    m_form = &form;
    form.add_control(*this, description);
}

TButton::TButton(TWinControl& parent, std::string caption)
    : TWinControl(parent.application())
    , m_parent(parent)
    , m_caption(std::move(caption))
{
}

TButton::~TButton()
{
    if (m_form)
        m_form->remove_control(*this);
}

Result<void> TButton::create(Font const& font, WindowRect const& bounds)
{
    Connection const& connection = application().connection();
    m_font = &font;
    m_bounds = bounds;
    set_handle(create_window(connection, m_parent.handle(), bounds, pixel_value(clBtnFace), button_events));
    m_gc.emplace(connection.display(), handle());
    auto text = XftTextDraw::create(connection, handle(), clBtnText);
    if (!text)
        return text.error();
    m_text.emplace(std::move(*text));
    XMapWindow(connection.display(), handle());
    return {};
}

void TButton::set_focused(bool focused)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    // Losing the focus abandons a held Space, so its later release cannot click. The button stays
    // down only if the mouse still holds it.
    if (!focused) {
        m_space_down = false;
        m_pressed = m_mouse_down;
    }
    // Painted even if m_pressed is unchanged, since the frame and the dotted rectangle depend on
    // the focus.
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
    // The handler may run for seconds without reading events; show the raised button first.
    application().connection().flush();
    if (OnClick)
        OnClick(*this);
}

bool TButton::inside(int x, int y) const
{
    // The far edges are outside: at a width of 75, x runs from 0 to 74.
    return x >= 0 && y >= 0 && x < m_bounds.width && y < m_bounds.height;
}

void TButton::key_press(XKeyEvent const& event)
{
    KeySym key = XLookupKeysym(const_cast<XKeyEvent*>(&event), 0);
    if (key == XK_Return || key == XK_KP_Enter) {
        click();
    } else if (key == XK_space) {
        m_space_down = true;
        set_pressed(true);
    }
}

void TButton::key_release(XKeyEvent const& event)
{
    KeySym key = XLookupKeysym(const_cast<XKeyEvent*>(&event), 0);
    // A release counts only if the press was seen here and the focus was not lost in between.
    if (key == XK_space && m_space_down) {
        m_space_down = false;
        set_pressed(m_mouse_down);
        click();
    }
}

void TButton::handle_event(XEvent const& event)
{
    switch (event.type) {
    case Expose:
        if (event.xexpose.count == 0)
            paint();
        break;
    case ButtonPress:
        if (event.xbutton.button == x_left_button) {
            m_mouse_down = true;
            set_pressed(true);
        }
        break;
    case MotionNotify:
        // Dragging off the button raises it and dragging back lowers it again, unless Space holds
        // it down throughout.
        if (m_mouse_down)
            set_pressed(inside(event.xmotion.x, event.xmotion.y) || m_space_down);
        break;
    case ButtonRelease:
        if (event.xbutton.button == x_left_button && m_mouse_down) {
            // The state is settled before click, because the handler may dispatch further events
            // before it returns.
            m_mouse_down = false;
            set_pressed(m_space_down);
            if (inside(event.xbutton.x, event.xbutton.y))
                click();
        }
        break;
    case KeyPress:
        key_press(event.xkey);
        break;
    case KeyRelease:
        key_release(event.xkey);
        break;
    default:
        break;
    }
}

void TButton::paint()
{
    if (!m_text) // not created yet
        return;
    Display* display = application().connection().display();
    Window window = handle();
    int w = m_bounds.width, h = m_bounds.height;
    if (w <= 0 || h <= 0)
        return;
    Gc const& gc = *m_gc;
    Font const& font = *m_font;

    auto fill = [&](gfx::Color c, int x, int y, int width, int height) {
        // A negative size would turn into a huge one in the unsigned casts below.
        if (width <= 0 || height <= 0)
            return;
        gc.set_foreground(pixel_value(c));
        XFillRectangle(display, window, gc, x, y, unsigned(width), unsigned(height));
    };
    // One ring of a bevel: the top and left edges in `top_left`, the bottom and right edges
    // in `bottom_right`, which also takes the two corners the edges share.
    auto ring = [&](int inset, gfx::Color top_left, gfx::Color bottom_right) {
        int x0 = inset, y0 = inset, x1 = w - inset, y1 = h - inset;
        if (x1 - x0 < 1 || y1 - y0 < 1)
            return;
        // For a 75 by 23 button at inset 0, the top edge covers x 0 to 73 and the left edge y 0 to
        // 21; the bottom and right edges run their full length.
        fill(top_left, x0, y0, x1 - x0 - 1, 1);
        fill(top_left, x0, y0, 1, y1 - y0 - 1);
        fill(bottom_right, x0, y1 - 1, x1 - x0, 1);
        fill(bottom_right, x1 - 1, y0, 1, y1 - y0);
    };

    fill(clBtnFace, 0, 0, w, h);
    int inset = 0;
    // The black frame takes the outermost pixel, so the bevel moves in by one.
    if (m_focused) {
        ring(0, clWindowFrame, clWindowFrame);
        inset = 1;
    }
    if (m_pressed) {
        ring(inset, clBtnShadow, clBtnShadow);
    } else {
        ring(inset, clBtnHighlight, cl3DDkShadow);
        ring(inset + 1, cl3DLight, clBtnShadow);
    }

    // The caption moves one pixel right and down with the press: 15 pixels wide in a 75-pixel
    // button, it starts at x 30, or 31 when pressed.
    int shift = m_pressed ? 1 : 0;
    int text_x = (w - font.text_width(m_caption)) / 2 + shift;
    int text_y = (h - font.text_height()) / 2 + font.ascent() + shift;
    m_text->draw(font, text_x, text_y, m_caption);

    if (m_focused) {
        // Every other pixel of the rectangle's outline, in a checkerboard from its top-left.
        int x0 = focus_inset, y0 = focus_inset, x1 = w - focus_inset, y1 = h - focus_inset;
        std::vector<XPoint> dots;
        auto dot = [&](int x, int y) {
            if ((x - x0 + y - y0) % 2 == 0)
                dots.push_back({ short(x), short(y) });
        };
        for (int x = x0; x < x1; ++x) {
            dot(x, y0);
            // In a rectangle one pixel high both edges are the same row, which is then collected
            // once.
            if (y1 - 1 > y0)
                dot(x, y1 - 1);
        }
        // The corners already belong to the horizontal edges, so the sides leave them out.
        for (int y = y0 + 1; y < y1 - 1; ++y) {
            dot(x0, y);
            if (x1 - 1 > x0)
                dot(x1 - 1, y);
        }
        gc.set_foreground(pixel_value(clWindowText));
        // A button up to 8 pixels wide or high has no room between the two insets of 4, and no
        // dots are drawn.
        if (x1 > x0 && y1 > y0)
            XDrawPoints(display, window, gc, dots.data(), int(dots.size()), CoordModeOrigin);
    }
}

}
