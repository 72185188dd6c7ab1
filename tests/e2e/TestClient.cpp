/*
 * Acts as a second X client that watches and drives another program's windows. Windows are looked
 * up by name under the root, and the Window ids found are then used to read properties and pixels
 * or to send synthetic keys, clicks and close requests. All calls share the one connection opened
 * by connect(), which the object owns and closes. Failed requests do not end the process: look-ups
 * turn them into an empty result. Sent events are only flushed, so a caller must poll for their
 * effect, whereas changes to windows and resources wait for the server.
 */
#include "TestClient.h"

#include "Deadline.h"

#include <X11/Xatom.h>

#include <cstring>

namespace e2e {

namespace {

// The program's windows may go away between a look-up and a request; such errors are
// expected here and must not end the test process as Xlib's default handler would.
int ignore_error(Display*, XErrorEvent*)
{
    // Xlib ignores this value. The failed call itself reports the error through its zero or null
    // result.
    return 0;
}

}

std::optional<TestClient> TestClient::connect(std::string const& display_name)
{
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display)
        return std::nullopt;
    // The handler belongs to the whole process, not to this connection.
    XSetErrorHandler(ignore_error);
    return TestClient(display);
}

TestClient::TestClient(Display* display)
    : m_display(display)
{
}

TestClient::TestClient(TestClient&& other) noexcept
    : m_display(other.m_display)
{
    // Leaves the moved-from object nothing to close. connect() depends on this, as its temporary
    // is moved into the optional and then destroyed.
    other.m_display = nullptr;
}

TestClient::~TestClient()
{
    if (m_display)
        XCloseDisplay(m_display);
}

// Looks only at direct children of the root that are viewable, so an unmapped window is not found.
// If several share the name the last one wins, which is the topmost, because XQueryTree lists
// children from bottom to top.
std::optional<Window> TestClient::find_window(std::string const& name)
{
    std::optional<Window> found;
    for (Window child : children(root())) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, child, &attributes) || attributes.map_state != IsViewable)
            continue;
        char* window_name = nullptr;
        if (XFetchName(m_display, child, &window_name) && window_name) {
            if (name == window_name)
                found = child;
            XFree(window_name);
        }
    }
    return found;
}

std::optional<Window> TestClient::wait_for_window(std::string const& name, std::chrono::milliseconds timeout)
{
    std::optional<Window> found;
    poll_until([&] { return (found = find_window(name)).has_value(); }, timeout);
    return found;
}

std::optional<ScreenRect> TestClient::geometry(Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return std::nullopt;
    int x = 0, y = 0;
    Window child;
    // The attributes give a position relative to the parent. Translating the window's own (0, 0)
    // gives its place on the screen, however deeply it is nested.
    if (!XTranslateCoordinates(m_display, window, root(), 0, 0, &x, &y, &child))
        return std::nullopt;
    return ScreenRect { x, y, attributes.width, attributes.height };
}

// Returns the children from bottom to top. A window that has gone gives an empty list, the same as
// one without children.
std::vector<Window> TestClient::children(Window window)
{
    Window root_return, parent;
    Window* list = nullptr;
    unsigned int count = 0;
    std::vector<Window> result;
    if (XQueryTree(m_display, window, &root_return, &parent, &list, &count)) {
        result.assign(list, list + count);
        if (list)
            XFree(list);
    }
    return result;
}

std::string TestClient::string_property(Window window, char const* name, char const* type)
{
    Atom actual_type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string result;
    // The length is counted in 32-bit units, so at most 65536 * 4 = 262144 bytes are read and a
    // longer value is cut off there.
    if (XGetWindowProperty(m_display, window, atom(name), 0, 1 << 16, False, atom(type), &actual_type, &format, &count,
            &after, &data)
            == Success
        && data) {
        // The call succeeds even if the property has another type, so type and format are checked
        // before the data is used. Assigning by count keeps embedded NULs, which WM_CLASS needs.
        if (format == 8 && actual_type == atom(type))
            result.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return result;
}

std::vector<long> TestClient::long_property(Window window, char const* name, char const* type)
{
    Atom actual_type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::vector<long> result;
    if (XGetWindowProperty(m_display, window, atom(name), 0, 1 << 16, False, atom(type), &actual_type, &format, &count,
            &after, &data)
            == Success
        && data) {
        // Xlib hands 32-bit items back as longs.
        if (format == 32 && actual_type == atom(type)) {
            auto const* items = reinterpret_cast<long const*>(data);
            result.assign(items, items + count);
        }
        XFree(data);
    }
    return result;
}

// Reads a list of atoms and turns each into its name, in the order stored. An atom the server
// cannot name is left out.
std::vector<std::string> TestClient::atom_names_property(Window window, char const* name)
{
    std::vector<std::string> names;
    for (long value : long_property(window, name, "ATOM")) {
        char* atom_name = XGetAtomName(m_display, Atom(value));
        if (atom_name) {
            names.emplace_back(atom_name);
            XFree(atom_name);
        }
    }
    return names;
}

std::optional<Window> TestClient::transient_for(Window window)
{
    Window owner = None;
    if (!XGetTransientForHint(m_display, window, &owner))
        return std::nullopt;
    return owner;
}

// Copies part of a window into a buffer of 0xRRGGBB pixels. The server refuses an area that
// reaches outside the window or the screen, and the caller then gets nothing.
std::optional<gfx::PixelBuffer> TestClient::capture(Window window, ScreenRect const& area)
{
    XImage* image = XGetImage(m_display, window, area.left, area.top, unsigned(area.width), unsigned(area.height),
        AllPlanes, ZPixmap);
    if (!image)
        return std::nullopt;
    gfx::PixelBuffer pixels(area.width, area.height);
    gfx::PixelView view = pixels.view();
    // With this layout the rows can be copied whole. Any other goes through XGetPixel, which is
    // slower but handles the image's depth and byte order.
    bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000
        && image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
    for (int y = 0; y < area.height; ++y) {
        if (direct) {
            // Rows are found through bytes_per_line, since the image may pad them beyond width * 4
            // bytes.
            std::memcpy(view.row(y), image->data + std::ptrdiff_t(y) * image->bytes_per_line, std::size_t(area.width) * 4);
            // The top byte carries no colour and may hold anything. Clearing it turns 0xFF123456
            // into 0x123456, so that equal colours compare equal.
            for (int x = 0; x < area.width; ++x)
                view.row(y)[x] &= 0xFFFFFFu;
        } else {
            for (int x = 0; x < area.width; ++x)
                view.row(y)[x] = gfx::Pixel(XGetPixel(image, x, y) & 0xFFFFFFu);
        }
    }
    XDestroyImage(image);
    return pixels;
}

std::optional<gfx::PixelBuffer> TestClient::capture(Window window)
{
    auto rect = geometry(window);
    if (!rect)
        return std::nullopt;
    // The corner is (0, 0) because XGetImage counts from the window, while geometry() gives a
    // place on the screen.
    return capture(window, { 0, 0, rect->width, rect->height });
}

void TestClient::send(Window window, long mask, XEvent& event)
{
    XSendEvent(m_display, window, False, mask, &event);
    // No reply is awaited, so without the flush the event could stay in Xlib's buffer while the
    // caller polls for its effect.
    XFlush(m_display);
}

void TestClient::send_key_event(Window window, int type, unsigned long keysym)
{
    XEvent event {};
    event.xkey.type = type;
    event.xkey.display = m_display;
    event.xkey.window = window;
    event.xkey.root = root();
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    // Key events carry keycodes, not keysyms, so the keysym is looked up in the display's keyboard
    // mapping.
    event.xkey.keycode = XKeysymToKeycode(m_display, KeySym(keysym));
    send(window, type == KeyPress ? KeyPressMask : KeyReleaseMask, event);
}

void TestClient::send_key_press(Window window, unsigned long keysym)
{
    send_key_event(window, KeyPress, keysym);
}

void TestClient::send_key_release(Window window, unsigned long keysym)
{
    send_key_event(window, KeyRelease, keysym);
}

void TestClient::send_key(Window window, unsigned long keysym)
{
    send_key_press(window, keysym);
    send_key_release(window, keysym);
}

void TestClient::send_click(Window window, int x, int y)
{
    for (int type : { ButtonPress, ButtonRelease }) {
        XEvent event {};
        event.xbutton.type = type;
        event.xbutton.display = m_display;
        event.xbutton.window = window;
        event.xbutton.root = root();
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.button = 1;
        event.xbutton.same_screen = True;
        // The state field describes the buttons just before the event: none for the press, button
        // 1 held for the release.
        if (type == ButtonRelease)
            event.xbutton.state = Button1Mask;
        send(window, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, event);
    }
}

// Asks the program to close the window, as a window manager does when the user closes it. The
// program decides what follows, unlike with destroy_window().
void TestClient::send_close_request(Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(atom("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty mask the server delivers the event to the client that created the window,
    // whatever events it has selected.
    send(window, NoEventMask, event);
}

void TestClient::destroy_window(Window window)
{
    XDestroyWindow(m_display, window);
    // Waits until the server has carried out the request, so the window is gone when this returns.
    XSync(m_display, False);
}

void TestClient::resize_window(Window window, int width, int height)
{
    XResizeWindow(m_display, window, unsigned(width), unsigned(height));
    XSync(m_display, False);
}

// Puts a window over the area and removes it again, which makes the server ask the windows beneath
// to repaint what was covered.
void TestClient::cover_and_uncover(ScreenRect const& area)
{
    XSetWindowAttributes attributes {};
    // Keeps a window manager from moving, framing or delaying the cover.
    attributes.override_redirect = True;
    attributes.background_pixel = 0x00FF00FF;
    Window cover = XCreateWindow(m_display, root(), area.left, area.top, unsigned(area.width), unsigned(area.height), 0,
        CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(m_display, cover);
    // The cover must be on the screen before it is destroyed, so the two steps are synchronised
    // separately.
    XSync(m_display, False);
    XDestroyWindow(m_display, cover);
    XSync(m_display, False);
}

// Replaces the whole resource string of the display, not single entries. Xlib reads it when a
// connection is opened, so a program that relies on that copy must be started afterwards.
void TestClient::set_resources(std::string const& resources)
{
    XChangeProperty(m_display, root(), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
        reinterpret_cast<unsigned char const*>(resources.data()), int(resources.size()));
    XSync(m_display, False);
}

}
