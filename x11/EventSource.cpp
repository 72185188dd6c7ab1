#include "EventSource.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace x11 {

namespace {

// Matches the presses of `press`'s key that wait behind it with no release of that key before
// them: the auto-repeats of a key still held, which with detectable auto-repeat come with no
// releases between. XCheckIfEvent shows the predicate the queue from its head on every call.
struct RepeatScan {
    XKeyEvent const& press;
    bool released { false };
};

Bool is_auto_repeat(Display*, XEvent* event, XPointer argument)
{
    auto& scan = *reinterpret_cast<RepeatScan*>(argument);
    if (scan.released || (event->type != KeyPress && event->type != KeyRelease) || event->xkey.keycode != scan.press.keycode)
        return False;
    if (event->type == KeyRelease) {
        scan.released = true;
        return False;
    }
    return event->xkey.window == scan.press.window;
}

// The original's platform folds the auto-repeats that pile up while the program is busy into
// the one key message waiting, with a repeat count: a key held through a run adds one run,
// not one per repeat. Presses and releases given separately are kept.
void fold_auto_repeats(Display* display, XKeyEvent const& press)
{
    XEvent repeat;
    for (RepeatScan scan { press }; XCheckIfEvent(display, &repeat, is_auto_repeat, reinterpret_cast<XPointer>(&scan));)
        scan.released = false;
}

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

std::optional<ui::Input> translate(Connection const& connection, XEvent const& event)
{
    using Kind = ui::PointerInput::Kind;
    switch (event.type) {
    case KeyPress:
    case KeyRelease:
        return ui::KeyInput { key_of(event.xkey), event.type == KeyPress, int(event.xkey.keycode) };
    case ButtonPress:
    case ButtonRelease:
        if (event.xbutton.button != x_left_button)
            return std::nullopt;
        return ui::PointerInput { event.type == ButtonPress ? Kind::Press : Kind::Release, event.xbutton.x, event.xbutton.y };
    case MotionNotify:
        return ui::PointerInput { Kind::Motion, event.xmotion.x, event.xmotion.y };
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
        if (!is_close_request(connection, event))
            return std::nullopt;
        return ui::CloseRequest {};
    case MapNotify:
        return ui::ShownInput {};
    case Expose: {
        XExposeEvent const& e = event.xexpose;
        return ui::ExposeInput { { e.x, e.y, e.width, e.height }, e.count == 0 };
    }
    case ConfigureNotify:
        return ui::ResizeInput { { event.xconfigure.width, event.xconfigure.height } };
    default:
        return std::nullopt;
    }
}

}

EventSource::EventSource(Connection const& connection)
    : m_connection(connection)
{
    // Held keys then repeat as presses only: Space clicks once however long it is held, and
    // the repeats of a held Enter can be told from new presses (see fold_auto_repeats).
    XkbSetDetectableAutoRepeat(m_connection.display(), True, nullptr);
}

std::optional<ui::Event> EventSource::next_event()
{
    XEvent event;
    XNextEvent(m_connection.display(), &event);
    if (event.type == KeyPress)
        fold_auto_repeats(m_connection.display(), event.xkey);

    auto found = m_controls.find(event.xany.window);
    if (found == m_controls.end())
        return std::nullopt;
    // The program forgets a window before it destroys it: this one went by another client's
    // hand, and with it everything it showed.
    if (event.type == DestroyNotify && event.xdestroywindow.window == found->first)
        end_for_lost_window();
    auto input = translate(m_connection, event);
    if (!input)
        return std::nullopt;
    return ui::Event { found->second, std::move(*input) };
}

}
