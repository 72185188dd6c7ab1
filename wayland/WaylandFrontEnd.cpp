/*
 * Ties the toolkit's windows, fonts and input to one Wayland connection. Pointer and keyboard
 * listeners find the window of the surface an event names and send the input to that window's
 * target; wait reads the connection, runs those listeners and moves the pending inputs into the
 * caller's queue. Windows are kept as plain pointers, so each has to be removed before it dies,
 * which also drops its pending inputs and its hold on pointer and keyboard. Seat changes create
 * and release the input devices at any time, not only at the start.
 */
#include "WaylandFrontEnd.h"

#include "CanvasBuffers.h"
#include "FreeTypeFont.h"
#include "WaylandWindow.h"

#include <ui/InputQueue.h>

#include <libdecor.h>
#include <linux/input-event-codes.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <poll.h>

namespace wayland {

namespace {

// The form's "MS Sans Serif" is not on these machines; this face stands in for it, as on X11.
constexpr char form_font_family[] = "DejaVu Sans";

// The pointer's size in window pixels, the usual one.
constexpr int cursor_size = 24;

// A position on a surface in window pixels: the pixel it falls in.
int pixel_of(wl_fixed_t position)
{
    // Floor rather than a plain cast: -0.5 lies in pixel -1, outside the surface, while truncation
    // would give 0.
    return int(std::floor(wl_fixed_to_double(position)));
}

void decorations_error(libdecor*, libdecor_error, char const*) { }

libdecor_interface decorations_interface = [] {
    libdecor_interface i {};
    i.error = decorations_error;
    return i;
}();

}

struct WaylandFrontEnd::Listeners {
    static WaylandFrontEnd& of(void* data) { return *static_cast<WaylandFrontEnd*>(data); }

    static void enter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y)
    {
        WaylandFrontEnd& f = of(data);
        // Null for a surface that belongs to none of m_windows; motion and presses there are then
        // ignored.
        f.m_pointer_window = f.window_of(surface);
        f.m_pointer_x = pixel_of(x);
        f.m_pointer_y = pixel_of(y);
        // The compositor expects a cursor on each enter and accepts it only with a serial from
        // such an event.
        f.set_cursor(serial);
    }

    static void leave(void* data, wl_pointer*, std::uint32_t, wl_surface*)
    {
        WaylandFrontEnd& f = of(data);
        f.m_pointer_window = nullptr;
        f.m_button_down = false;
    }

    // As on X11, motion counts only while the button is down, when it goes to the window the
    // press was in (the compositor keeps the pointer's focus there meanwhile).
    static void motion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y)
    {
        WaylandFrontEnd& f = of(data);
        // Kept even while the button is up, because button events carry no position and use this
        // one.
        f.m_pointer_x = pixel_of(x);
        f.m_pointer_y = pixel_of(y);
        if (f.m_pointer_window && f.m_button_down)
            f.send(f.m_pointer_window->target(),
                ui::PointerInput { ui::PointerInput::Kind::Motion, f.m_pointer_x, f.m_pointer_y });
    }

    static void button(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button, std::uint32_t state)
    {
        WaylandFrontEnd& f = of(data);
        if (button != BTN_LEFT || !f.m_pointer_window)
            return;
        f.m_button_down = state == WL_POINTER_BUTTON_STATE_PRESSED;
        auto kind = f.m_button_down ? ui::PointerInput::Kind::Press : ui::PointerInput::Kind::Release;
        f.send(f.m_pointer_window->target(), ui::PointerInput { kind, f.m_pointer_x, f.m_pointer_y });
    }

    // Empty handlers instead of null ones: libwayland aborts the program when an event arrives
    // whose handler is null.
    static void axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) { }
    static void frame(void*, wl_pointer*) { }
    static void axis_source(void*, wl_pointer*, std::uint32_t) { }
    static void axis_stop(void*, wl_pointer*, std::uint32_t, std::uint32_t) { }
    static void axis_discrete(void*, wl_pointer*, std::uint32_t, std::int32_t) { }

    // Members named one by one, the others left null: later versions' events are never sent.
    static inline wl_pointer_listener const pointer = [] {
        wl_pointer_listener l {};
        l.enter = enter;
        l.leave = leave;
        l.motion = motion;
        l.button = button;
        l.axis = axis;
        l.frame = frame;
        l.axis_source = axis_source;
        l.axis_stop = axis_stop;
        l.axis_discrete = axis_discrete;
        return l;
    }();
};

Result<std::unique_ptr<WaylandFrontEnd>> WaylandFrontEnd::open(std::string const& display_name, std::string executable_name,
    std::string app_id)
{
    auto display = Display::open(display_name, std::move(executable_name));
    if (!display)
        return display.error();
    return std::unique_ptr<WaylandFrontEnd>(new WaylandFrontEnd(std::move(*display), std::move(app_id)));
}

// m_keyboard is built from *m_display, so the class has to declare it after m_display.
WaylandFrontEnd::WaylandFrontEnd(std::unique_ptr<Display> display, std::string app_id)
    : m_display(std::move(display))
    , m_app_id(std::move(app_id))
    , m_keyboard(*m_display)
{
    // Writing to a compositor that went away must end in the lost-connection line, not in a
    // silent death by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    m_keyboard.on_input = [this](wl_surface* surface, ui::Input const& input) {
        // The window is looked up for each input, and an input for a surface without one is
        // dropped.
        if (WaylandWindow* window = window_of(surface))
            send(window->target(), input);
    };
    m_display->on_seat_capabilities = [this](std::uint32_t capabilities) { set_seat_capabilities(capabilities); };
    m_display->on_outputs_changed = [this] {
        for (WaylandWindow* window : m_windows)
            window->outputs_changed();
    };
    m_display->on_output_removed = [this](wl_output* output) {
        for (WaylandWindow* window : m_windows)
            window->forget_output(output);
    };
    // The callback hears only of changes from here on, so what the display already knows of the
    // seat is applied by hand.
    set_seat_capabilities(m_display->seat_capabilities());
}

WaylandFrontEnd::~WaylandFrontEnd()
{
    // These callbacks capture `this`, so they are cut before anything they use is taken down.
    m_display->on_seat_capabilities = nullptr;
    m_display->on_outputs_changed = nullptr;
    m_display->on_output_removed = nullptr;
    set_seat_capabilities(0);
    m_keyboard.set_present(false);
    if (m_cursor_surface)
        wl_surface_destroy(m_cursor_surface);
    if (m_cursor_theme)
        wl_cursor_theme_destroy(m_cursor_theme);
    // Everything released in this body still needs the connection, which m_display holds until the
    // members are destroyed afterwards.
    if (m_decorations)
        libdecor_unref(m_decorations);
}

void WaylandFrontEnd::set_seat_capabilities(std::uint32_t capabilities)
{
    m_keyboard.set_present(capabilities & WL_SEAT_CAPABILITY_KEYBOARD);
    bool const pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    // May run again with the same capabilities: an existing pointer is kept and not asked for
    // twice.
    if (pointer && !m_pointer && m_display->seat()) {
        m_pointer = wl_seat_get_pointer(m_display->seat());
        wl_pointer_add_listener(m_pointer, &Listeners::pointer, this);
    } else if (!pointer && m_pointer) {
        wl_pointer_release(m_pointer);
        m_pointer = nullptr;
        // No leave event comes for a released pointer, so its state is cleared here as leave would
        // do it.
        m_pointer_window = nullptr;
        m_button_down = false;
    }
}

void WaylandFrontEnd::set_cursor(std::uint32_t serial)
{
    int const scale = m_display->largest_scale();
    // The theme is loaded at the largest scale in use and reloaded only when that changes: at
    // scale 2 it is asked for 48-pixel images, which the buffer scale shows as 24.
    if (!m_cursor_theme || m_cursor_scale != scale) {
        if (m_cursor_theme)
            wl_cursor_theme_destroy(m_cursor_theme);
        m_cursor_theme = wl_cursor_theme_load(nullptr, cursor_size * scale, m_display->shm());
        m_cursor_scale = scale;
    }
    // Themes differ in what they call the ordinary arrow, so two names are tried.
    wl_cursor* cursor = m_cursor_theme ? wl_cursor_theme_get_cursor(m_cursor_theme, "left_ptr") : nullptr;
    if (!cursor && m_cursor_theme)
        cursor = wl_cursor_theme_get_cursor(m_cursor_theme, "default");
    // Without a theme the compositor's own pointer stays.
    if (!cursor || cursor->image_count == 0)
        return;
    wl_cursor_image* image = cursor->images[0];
    // The buffer belongs to the theme and must not be destroyed here.
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (!buffer)
        return;
    if (!m_cursor_surface)
        m_cursor_surface = wl_compositor_create_surface(m_display->compositor());
    // The hotspot counts in surface units, hence the division, while the damage below counts in
    // buffer pixels and takes the image's full size.
    wl_pointer_set_cursor(m_pointer, serial, m_cursor_surface, int(image->hotspot_x) / scale, int(image->hotspot_y) / scale);
    wl_surface_set_buffer_scale(m_cursor_surface, scale);
    wl_surface_attach(m_cursor_surface, buffer, 0, 0);
    wl_surface_damage_buffer(m_cursor_surface, 0, 0, int(image->width), int(image->height));
    wl_surface_commit(m_cursor_surface);
}

libdecor* WaylandFrontEnd::decorations()
{
    // libdecor is started on first need, and only where the compositor has no decoration manager.
    // Otherwise this returns null, and callers have to expect that.
    if (!m_decorations && !m_display->decoration_manager())
        m_decorations = libdecor_new(m_display->display(), &decorations_interface);
    return m_decorations;
}

Result<std::unique_ptr<ui::NativeWindow>> WaylandFrontEnd::create_window(ui::WindowDescription const& description,
    ui::TWinControl& target)
{
    return std::unique_ptr<ui::NativeWindow>(std::make_unique<WaylandWindow>(*this, description, target));
}

Result<std::unique_ptr<ui::FrameImages>> WaylandFrontEnd::create_frame_images(ui::NativeWindow& window, ui::Size size)
{
    // The cast is unchecked: `window` must be one that create_window made.
    return std::unique_ptr<ui::FrameImages>(std::make_unique<CanvasBuffers>(*m_display, static_cast<WaylandWindow&>(window), size));
}

Result<std::unique_ptr<ui::TextRenderer>> WaylandFrontEnd::open_font(int pixel_size)
{
    auto font = FreeTypeFont::open(form_font_family, pixel_size);
    if (!font)
        return font.error();
    return std::unique_ptr<ui::TextRenderer>(std::move(*font));
}

ui::Size WaylandFrontEnd::screen_size() const
{
    // The first output with a known size counts, in window pixels: 3840 x 2160 at scale 2 gives
    // 1920 x 1080. The fixed size serves when no output has one.
    for (Output const& o : m_display->outputs())
        if (o.width > 0 && o.height > 0)
            return { o.width / o.scale, o.height / o.scale };
    return { 1280, 1024 };
}

void WaylandFrontEnd::add(WaylandWindow& window)
{
    m_windows.push_back(&window);
}

void WaylandFrontEnd::remove(WaylandWindow& window)
{
    std::erase(m_windows, &window);
    // wait dereferences the target of each pending input, so those of a window that is going must
    // not stay behind.
    std::erase_if(m_pending, [&](auto const& pending) { return pending.first == &window.target(); });
    if (m_pointer_window == &window) {
        m_pointer_window = nullptr;
        m_button_down = false;
    }
    // Needs the window's surface, so remove has to be called while the window still has it.
    m_keyboard.forget(window.surface());
}

WaylandWindow* WaylandFrontEnd::window_of(wl_surface* surface) const
{
    auto found = std::find_if(m_windows.begin(), m_windows.end(), [&](WaylandWindow* w) { return w->surface() == surface; });
    return found == m_windows.end() ? nullptr : *found;
}

void WaylandFrontEnd::wait(ui::InputQueue& queue)
{
    wl_display* display = m_display->display();
    // Events read already (by another queue's reader) come first.
    while (wl_display_prepare_read(display) != 0)
        if (wl_display_dispatch_pending(display) < 0)
            m_display->end_for_lost_connection();
    // Requests still in the client's buffer have to leave before the poll, or it could wait
    // forever for the answer to something never sent.
    m_display->flush();
    // With inputs in hand, only what else has come by now.
    pollfd fds[2] { { wl_display_get_fd(display), POLLIN, 0 }, { m_keyboard.repeat_fd(), POLLIN, 0 } };
    // An interrupted poll returns -1 and is treated as nothing ready, so wait can return without
    // having queued an input.
    int ready = poll(fds, 2, m_pending.empty() ? -1 : 0);
    if (ready > 0 && fds[0].revents) {
        // POLLHUP or POLLERR: the read tells the connection is gone.
        if (wl_display_read_events(display) < 0)
            m_display->end_for_lost_connection();
    } else {
        wl_display_cancel_read(display);
    }
    // The listeners run here, filling m_pending from what was just read.
    if (wl_display_dispatch_pending(display) < 0)
        m_display->end_for_lost_connection();
    // Comes after the dispatch on purpose: a release read in the same round has already sent its
    // due repeats and disarmed the timer, so none follows it.
    if (ready > 0 && (fds[1].revents & POLLIN))
        m_keyboard.take_repeats();
    // The timeout of 0 keeps libdecor from blocking; the waiting was done in the poll above.
    if (m_decorations)
        libdecor_dispatch(m_decorations, 0);
    for (auto const& [target, input] : m_pending)
        queue.push(*target, input);
    m_pending.clear();
}

}
