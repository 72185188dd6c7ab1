/*
 * Turns the X events of a framed window into calls on the derived window and its focused button.
 * `create_top_level` comes first, since `set_handle` registers the window for event routing. The
 * first MapNotify then runs `first_mapped` and asks for the focus; focus changes reach the button
 * through `set_active`, and keys go to it directly.
 */
#include "TopLevelWindow.h"

#include "ErrorTrap.h"
#include "SystemColors.h"
#include "TApplication.h"
#include "TButton.h"

namespace x11 {

namespace {

// StructureNotifyMask brings MapNotify here and ConfigureNotify to the form; close requests come
// as ClientMessage, which needs no mask bit.
constexpr long top_level_events = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | FocusChangeMask;

}

TopLevelWindow::TopLevelWindow(TApplication& application)
    : TWinControl(application)
{
}

void TopLevelWindow::create_top_level(WindowRect const& rect, gfx::Color background, std::string const& caption,
    Placement placement)
{
    // The window is left unmapped: managers read these properties when it is mapped, so they must
    // be set by then.
    Connection const& connection = application().connection();
    set_handle(create_window(connection, None, rect, pixel_value(background), top_level_events));
    set_top_level_properties(connection, handle(), caption, application().executable_name(), application().title());
    set_placement(connection, handle(), rect, placement);
}

void TopLevelWindow::activate()
{
    Display* display = application().connection().display();
    // Refused if the window is not viewable (yet, or any more); that is harmless here.
    ErrorTrap trap(display);
    XSetInputFocus(display, handle(), RevertToParent, CurrentTime);
}

void TopLevelWindow::set_active(bool active)
{
    m_active = active;
    if (TButton* focused = focused_control())
        focused->set_focused(active);
}

void TopLevelWindow::handle_event(XEvent const& event)
{
    switch (event.type) {
    case MapNotify:
        // `m_mapped` is never reset, so a window unmapped and mapped again is neither moved nor
        // given the focus here.
        if (!m_mapped) {
            m_mapped = true;
            first_mapped();
            activate();
        }
        break;
    case FocusIn:
        // NotifyPointer concerns the window under the pointer while the focus itself is elsewhere,
        // so it must not change the active state.
        if (event.xfocus.detail != NotifyPointer)
            set_active(true);
        break;
    case FocusOut:
        // NotifyInferior means the focus went to a child window, so this window stays active.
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
