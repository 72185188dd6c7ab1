#include "EventSource.h"

#include <ui/DeviceScale.h>
#include <ui/InputQueue.h>

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <cstdint>

namespace x11 {

namespace {

// A WM_DELETE_WINDOW message from the window manager (or anyone else who sends one).
bool is_close_request(Connection const& connection, XEvent const& event)
{
    return event.type == ClientMessage && event.xclient.message_type == connection.wm_protocols()
        && event.xclient.format == 32 && Atom(event.xclient.data.l[0]) == connection.wm_delete_window();
}

ui::Key key_of(XKeyEvent const& event)
{
    switch (XLookupKeysym(const_cast<XKeyEvent*>(&event), 0)) {
    case XK_Return:
    case XK_KP_Enter:
        return ui::Key::Enter;
    case XK_space:
        return ui::Key::Space;
    case XK_Escape:
        return ui::Key::Escape;
    default:
        return ui::Key::Other;
    }
}

}

std::optional<ui::Input> EventSource::translate(XEvent const& event)
{
    using Kind = ui::PointerInput::Kind;
    switch (event.type) {
    case KeyPress: {
        // With detectable auto-repeat, a press of a key that is down is its repeat.
        bool const repeat = m_keys_down[event.xkey.keycode];
        m_keys_down[event.xkey.keycode] = true;
        return ui::KeyInput { key_of(event.xkey), true, int(event.xkey.keycode), repeat };
    }
    case KeyRelease:
        m_keys_down[event.xkey.keycode] = false;
        return ui::KeyInput { key_of(event.xkey), false, int(event.xkey.keycode) };
    // The keys down as one of the program's windows gets the focus: a key released while
    // another client had it is up again, and one held since then repeats without a press
    // here. Key codes start at 8, and the event names no window.
    case KeymapNotify:
        for (std::size_t code = 8; code < m_keys_down.size(); ++code)
            m_keys_down[code] = (std::uint8_t(event.xkeymap.key_vector[code / 8]) >> (code % 8)) & 1;
        return std::nullopt;
    case ButtonPress:
    case ButtonRelease:
        if (event.xbutton.button != x_left_button)
            return std::nullopt;
        return ui::PointerInput { event.type == ButtonPress ? Kind::Press : Kind::Release, ui::to_window(event.xbutton.x, m_scale),
            ui::to_window(event.xbutton.y, m_scale) };
    case MotionNotify:
        return ui::PointerInput { Kind::Motion, ui::to_window(event.xmotion.x, m_scale), ui::to_window(event.xmotion.y, m_scale) };
    // The focus following the pointer, or moving into a child window, leaves the window as
    // active as it was.
    case FocusIn:
        if (event.xfocus.detail == NotifyPointer)
            return std::nullopt;
        return ui::FocusInput { true };
    case FocusOut:
        if (event.xfocus.detail == NotifyPointer || event.xfocus.detail == NotifyInferior)
            return std::nullopt;
        return ui::FocusInput { false };
    case ClientMessage:
        if (!is_close_request(m_connection, event))
            return std::nullopt;
        return ui::CloseRequest {};
    case MapNotify:
        return ui::ShownInput {};
    case Expose: {
        XExposeEvent const& e = event.xexpose;
        ui::IntRect area = ui::rect_at(e.x, e.y, e.width, e.height);
        if (m_scale > 1) {
            // The whole blocks the exposure touches are what the window's control erases:
            // the server erases them too, so that the window shows what the control holds.
            area = ui::covering(area, m_scale);
            ui::IntRect const blocks = ui::to_device(area, m_scale);
            XClearArea(m_connection.display(), e.window, blocks.left, blocks.top, unsigned(blocks.width()),
                unsigned(blocks.height()), False);
        }
        return ui::ExposeInput { area, e.count == 0 };
    }
    case ConfigureNotify:
        return ui::ResizeInput { { event.xconfigure.width / m_scale, event.xconfigure.height / m_scale } };
    default:
        return std::nullopt;
    }
}

EventSource::EventSource(Connection const& connection, int scale)
    : m_connection(connection)
    , m_scale(scale)
{
    // Held keys then repeat as presses only: Space clicks once however long it is held, and
    // the repeats of a held Enter can be told from new presses.
    XkbSetDetectableAutoRepeat(m_connection.display(), True, nullptr);
}

void EventSource::wait(ui::InputQueue& queue)
{
    XEvent event;
    XNextEvent(m_connection.display(), &event);
    take(event, queue);
    take_pending(queue);
}

void EventSource::take_pending(ui::InputQueue& queue)
{
    XEvent event;
    while (XPending(m_connection.display())) {
        XNextEvent(m_connection.display(), &event);
        take(event, queue);
    }
}

void EventSource::take(XEvent const& event, ui::InputQueue& queue)
{
    // The keys' state follows every key event, also one for no window of the program's.
    auto input = translate(event);
    auto found = m_controls.find(event.xany.window);
    if (found == m_controls.end())
        return;
    // The program forgets a window before it destroys it: this one went by another client's
    // hand, and with it everything it showed.
    if (event.type == DestroyNotify && event.xdestroywindow.window == found->first)
        end_for_lost_window();
    if (input)
        queue.push(*found->second, *input);
}

}
