/*
 * Makes X windows in the connection's visual and writes the properties that window managers and
 * desktops read from them. The functions share no state: each sends its requests for the window it
 * is given, so a window is created first and described afterwards. Managers look at these
 * properties when the window is mapped, so they belong between creation and the first map.
 */
#include "WindowProperties.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <climits>
#include <unistd.h>

namespace x11 {

void set_top_level_properties(Connection const& connection, Window window, std::string const& caption,
    std::string const& res_name, std::string const& res_class)
{
    Display* display = connection.display();
    XStoreName(display, window, caption.c_str());
    // XStoreName sends the bytes without converting them, as Latin-1, so a caption beyond ASCII
    // reads correctly only from this property. Format 8 counts bytes, without a terminating null.
    XChangeProperty(display, window, connection.atom("_NET_WM_NAME"), connection.atom("UTF8_STRING"), 8, PropModeReplace,
        reinterpret_cast<unsigned char const*>(caption.data()), int(caption.size()));

    // XClassHint wants writable strings, hence the copies; they need to live only until
    // XSetClassHint has sent them.
    XClassHint class_hint;
    std::string name = res_name, klass = res_class;
    class_hint.res_name = name.data();
    class_hint.res_class = klass.data();
    XSetClassHint(display, window, &class_hint);

    // One byte is held back from gethostname, so even a cut-off name ends in a null.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        XTextProperty machine;
        char* list[] = { host };
        if (XStringListToTextProperty(list, 1, &machine)) {
            XSetWMClientMachine(display, window, &machine);
            XFree(machine.value);
        }
    }
    // Xlib reads format 32 data as an array of C longs, even where a long has 64 bits; passing a
    // pid_t's address would make it read past the value.
    long pid = getpid();
    XChangeProperty(display, window, connection.atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<unsigned char const*>(&pid), 1);

    XWMHints hints {};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(display, window, &hints);

    Atom protocols[] = { connection.wm_delete_window() };
    XSetWMProtocols(display, window, protocols, 1);
}

void set_placement(Connection const& connection, Window window, WindowRect const& rect, Placement placement)
{
    XSizeHints* hints = XAllocSizeHints();
    if (!hints)
        return;
    hints->x = rect.left;
    hints->y = rect.top;
    hints->width = rect.width();
    hints->height = rect.height();
    if (placement == Placement::Exact) {
        // StaticGravity: the position is that of the client area itself, whatever frame the
        // manager puts around it.
        hints->flags = USPosition | USSize | PWinGravity;
        hints->win_gravity = StaticGravity;
    } else {
        // Equal minimum and maximum sizes stop the user from resizing the window, and the P flags
        // leave the manager free to choose another position.
        hints->flags = PPosition | PSize | PMinSize | PMaxSize;
        hints->min_width = hints->max_width = rect.width();
        hints->min_height = hints->max_height = rect.height();
    }
    XSetWMNormalHints(connection.display(), window, hints);
    XFree(hints);
}

void set_modal_dialog(Connection const& connection, Window dialog, Window owner)
{
    Display* display = connection.display();
    XSetTransientForHint(display, dialog, owner);
    Atom type = connection.atom("_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(display, dialog, connection.atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<unsigned char const*>(&type), 1);
    // Writing the state directly works only before the dialog is mapped; afterwards the manager
    // owns this property.
    Atom state = connection.atom("_NET_WM_STATE_MODAL");
    XChangeProperty(display, dialog, connection.atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<unsigned char const*>(&state), 1);
}

Window create_window(Connection const& connection, Window parent, WindowRect const& rect, unsigned long background,
    long event_mask)
{
    PixelFormat const& format = connection.format();
    XSetWindowAttributes attributes {};
    // A visual or depth unlike the parent's makes XCreateWindow fail with BadMatch unless the
    // border pixel and the colormap are given too.
    attributes.background_pixel = background;
    attributes.border_pixel = 0;
    attributes.colormap = format.colormap;
    attributes.event_mask = event_mask;
    attributes.bit_gravity = ForgetGravity;
    // X refuses a window of zero width or height with BadValue, so an empty rectangle becomes 1
    // pixel.
    return XCreateWindow(connection.display(), parent == None ? connection.root() : parent, rect.left, rect.top,
        unsigned(std::max(rect.width(), 1)), unsigned(std::max(rect.height(), 1)), 0, format.depth, InputOutput, format.visual,
        CWBackPixel | CWBorderPixel | CWColormap | CWEventMask | CWBitGravity, &attributes);
}

}
