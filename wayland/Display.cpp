/*
 * Opens the connection to the compositor, binds the globals the program uses and runs their
 * events. After connecting, open makes two roundtrips, in which global binds what is announced and
 * the listeners record the outputs and the seat; only then does it check for what is required.
 * Events are split over two queues, the default one and one for buffers, which is reached through
 * a wrapper of wl_shm. Once open has succeeded, a failed flush, roundtrip or dispatch ends the
 * process, so callers have no error to handle.
 */
#include "Display.h"

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace wayland {

namespace {

// The versions the listeners here are written for.
constexpr std::uint32_t max_compositor_version = 6;
constexpr std::uint32_t max_seat_version = 5;
constexpr std::uint32_t max_output_version = 2;
constexpr std::uint32_t max_wm_base_version = 2;

// Binding a higher version than the compositor offers is a protocol error. Where libwayland knows
// version 5 of wl_seat, an offer of 9 is bound as 5 and an offer of 3 as 3.
std::uint32_t bind_version(std::uint32_t offered, std::uint32_t ours, wl_interface const& interface)
{
    // libwayland knows the events of the versions its headers were made for, and no more.
    return std::min({ offered, ours, std::uint32_t(interface.version) });
}

void wm_base_ping(void*, xdg_wm_base* base, std::uint32_t serial)
{
    // The pong must carry the ping's serial. Pings arrive on the default queue, so they go
    // unanswered while only the buffers' queue is dispatched.
    xdg_wm_base_pong(base, serial);
}

xdg_wm_base_listener const wm_base_listener { wm_base_ping };

// libwayland's own messages go through here: a broken connection is reported once, as a
// line of the program's, not as libwayland's lines.
void quiet_log(char const*, va_list) { }

}

struct Display::Listeners {
    // Listeners get the Display and look the output up by its object: a pointer into m_outputs
    // would dangle once the vector grows or an output is erased.
    static Output* find(void* data, wl_output* output)
    {
        for (Output& o : static_cast<Display*>(data)->m_outputs)
            if (o.output == output)
                return &o;
        return nullptr;
    }

    static void geometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, char const*,
        char const*, std::int32_t)
    {
    }

    static void mode(void* data, wl_output* output, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t)
    {
        // An output may report modes it is not using; only the current one gives its size.
        if (Output* o = find(data, output); o && (flags & WL_OUTPUT_MODE_CURRENT)) {
            o->width = width;
            o->height = height;
        }
    }

    static void scale(void* data, wl_output* output, std::int32_t factor)
    {
        if (Output* o = find(data, output))
            o->scale = std::max(1, factor);
    }

    static void done(void* data, wl_output*)
    {
        // An output's changes end with this event, so the callback sees them together. During open
        // no callback is set yet, and the values are only stored.
        auto& d = *static_cast<Display*>(data);
        if (d.on_outputs_changed)
            d.on_outputs_changed();
    }

    static void capabilities(void* data, wl_seat*, std::uint32_t capabilities)
    {
        auto& d = *static_cast<Display*>(data);
        // Stored as well as passed on: the first capabilities arrive during open, before anyone
        // can have set the callback.
        d.m_seat_capabilities = capabilities;
        if (d.on_seat_capabilities)
            d.on_seat_capabilities(capabilities);
    }

    static void seat_name(void*, wl_seat*, char const*) { }

    // Members named one by one, the others left null: the headers of later versions list
    // more events, which the versions bound here never send.
    static inline wl_output_listener const output = [] {
        wl_output_listener l {};
        l.geometry = geometry;
        l.mode = mode;
        l.done = done;
        l.scale = scale;
        return l;
    }();
    static inline wl_seat_listener const seat = [] {
        wl_seat_listener l {};
        l.capabilities = capabilities;
        l.name = seat_name;
        return l;
    }();
};

Result<std::unique_ptr<Display>> Display::open(std::string const& name, std::string program)
{
    // Set before connecting, so that libwayland's lines about a failed connection are silenced
    // too.
    wl_log_set_handler_client(quiet_log);
    char const* variable = std::getenv("WAYLAND_DISPLAY");
    // Used for messages only. With an empty name, wl_display_connect gets null and finds the
    // display by itself.
    std::string shown = !name.empty() ? name : (variable && *variable ? variable : "wayland-0");
    wl_display* display = wl_display_connect(name.empty() ? nullptr : name.c_str());
    if (!display)
        return Error { "cannot connect to the Wayland compositor of display \"" + shown + "\": " + std::strerror(errno) };
    // Owns the connection from here, so the error returns below also disconnect.
    std::unique_ptr<Display> result(new Display(display, shown, std::move(program)));
    Display& d = *result;
    static wl_registry_listener const listener { global, global_remove };
    d.m_registry = wl_display_get_registry(display);
    wl_registry_add_listener(d.m_registry, &listener, &d);
    // The globals, then the events of what was bound (the outputs' scales, the seat).
    for (int i = 0; i < 2; ++i)
        if (wl_display_roundtrip(display) < 0)
            return Error { "lost the connection to the Wayland compositor of display \"" + shown + "\"" };
    std::string missing;
    // Version 4 damages buffers in their own pixels, which a scaled surface needs.
    if (!d.m_compositor || d.m_compositor_version < WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION)
        missing = "wl_compositor of version 4 or later";
    else if (!d.m_subcompositor)
        missing = "wl_subcompositor";
    else if (!d.m_shm)
        missing = "wl_shm";
    else if (!d.m_wm_base)
        missing = "xdg_wm_base";
    // The seat, decoration manager, viewporter and fractional scale manager are not required:
    // their accessors return null when the compositor does not offer them.
    if (!missing.empty())
        return Error { "the Wayland compositor of display \"" + shown + "\" offers no " + missing };
    return result;
}

Display::Display(wl_display* display, std::string name, std::string program)
    : m_display(display)
    , m_name(std::move(name))
    , m_program(std::move(program))
{
    // Has to exist before the registry's events are dispatched, as global puts the wl_shm wrapper
    // on it.
    m_buffer_queue = wl_display_create_queue(display);
}

Display::~Display()
{
    // The order matters at the end: the wrapper goes before the wl_shm it wraps, the queue after
    // the objects attached to it, and the connection last. Buffers made through buffer_shm must be
    // gone before this runs.
    for (Output& o : m_outputs)
        wl_output_destroy(o.output);
    if (m_fractional_scale_manager)
        wp_fractional_scale_manager_v1_destroy(m_fractional_scale_manager);
    if (m_viewporter)
        wp_viewporter_destroy(m_viewporter);
    if (m_decoration_manager)
        zxdg_decoration_manager_v1_destroy(m_decoration_manager);
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_wm_base)
        xdg_wm_base_destroy(m_wm_base);
    // A wrapper exists only on this side, so it has a destroy call of its own and sends no
    // request.
    if (m_buffer_shm)
        wl_proxy_wrapper_destroy(m_buffer_shm);
    if (m_shm)
        wl_shm_destroy(m_shm);
    if (m_subcompositor)
        wl_subcompositor_destroy(m_subcompositor);
    if (m_compositor)
        wl_compositor_destroy(m_compositor);
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_buffer_queue)
        wl_event_queue_destroy(m_buffer_queue);
    wl_display_disconnect(m_display);
}

void Display::global(void* data, wl_registry* registry, std::uint32_t name, char const* interface, std::uint32_t version)
{
    auto& d = *static_cast<Display*>(data);
    // `name` is the registry's number for the global, and the version bound is limited by
    // bind_version.
    auto bind = [&](wl_interface const& what, std::uint32_t ours) {
        return wl_registry_bind(registry, name, &what, bind_version(version, ours, what));
    };
    // Compared by content. For each kind but outputs the first global announced is kept; binding a
    // second would overwrite the pointer and leak the first.
    std::string_view const kind = interface;
    if (kind == wl_compositor_interface.name && !d.m_compositor) {
        d.m_compositor = static_cast<wl_compositor*>(bind(wl_compositor_interface, max_compositor_version));
        // Kept because open requires version 4 and surfaces_hear_preferred_scale asks for 6.
        d.m_compositor_version = bind_version(version, max_compositor_version, wl_compositor_interface);
    } else if (kind == wl_subcompositor_interface.name && !d.m_subcompositor) {
        d.m_subcompositor = static_cast<wl_subcompositor*>(bind(wl_subcompositor_interface, 1));
    } else if (kind == wl_shm_interface.name && !d.m_shm) {
        d.m_shm = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
        // The wrapper stands for the same wl_shm with another queue, which the pools and buffers
        // made through it inherit from birth. Moving a buffer to the queue after its creation
        // could leave an early event in the default one.
        d.m_buffer_shm = static_cast<wl_shm*>(wl_proxy_create_wrapper(d.m_shm));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(d.m_buffer_shm), d.m_buffer_queue);
    } else if (kind == xdg_wm_base_interface.name && !d.m_wm_base) {
        d.m_wm_base = static_cast<xdg_wm_base*>(bind(xdg_wm_base_interface, max_wm_base_version));
        xdg_wm_base_add_listener(d.m_wm_base, &wm_base_listener, &d);
    } else if (kind == wl_seat_interface.name && !d.m_seat) {
        d.m_seat = static_cast<wl_seat*>(bind(wl_seat_interface, max_seat_version));
        wl_seat_add_listener(d.m_seat, &Listeners::seat, &d);
    } else if (kind == wl_output_interface.name) {
        auto* output = static_cast<wl_output*>(bind(wl_output_interface, max_output_version));
        // Listed before its events are dispatched, so that find knows it. Its scale is 1 until the
        // compositor sends another.
        d.m_outputs.push_back({ output, name });
        wl_output_add_listener(output, &Listeners::output, &d);
    } else if (kind == zxdg_decoration_manager_v1_interface.name && !d.m_decoration_manager) {
        d.m_decoration_manager = static_cast<zxdg_decoration_manager_v1*>(bind(zxdg_decoration_manager_v1_interface, 1));
    } else if (kind == wp_viewporter_interface.name && !d.m_viewporter) {
        d.m_viewporter = static_cast<wp_viewporter*>(bind(wp_viewporter_interface, 1));
    } else if (kind == wp_fractional_scale_manager_v1_interface.name && !d.m_fractional_scale_manager) {
        d.m_fractional_scale_manager
            = static_cast<wp_fractional_scale_manager_v1*>(bind(wp_fractional_scale_manager_v1_interface, 1));
    }
}

void Display::global_remove(void* data, wl_registry*, std::uint32_t name)
{
    auto& d = *static_cast<Display*>(data);
    // Only outputs are looked up, by the registry's number kept at binding. The removal of any
    // other global finds nothing and is ignored.
    auto gone = std::find_if(d.m_outputs.begin(), d.m_outputs.end(), [&](Output const& o) { return o.name == name; });
    if (gone == d.m_outputs.end())
        return;
    // Surfaces forget it first, while they can still tell it by its object.
    wl_output* output = gone->output;
    d.m_outputs.erase(gone);
    if (d.on_output_removed)
        d.on_output_removed(output);
    wl_output_destroy(output);
}

Output const* Display::output(wl_output* output) const
{
    for (Output const& o : m_outputs)
        if (o.output == output)
            return &o;
    return nullptr;
}

int Display::largest_scale() const
{
    // Gives 1 when there are no outputs; with outputs at scales 1 and 2 it gives 2.
    int scale = 1;
    for (Output const& o : m_outputs)
        scale = std::max(scale, o.scale);
    return scale;
}

void Display::end_for_lost_connection() const
{
    // EPROTO means that the compositor reported a protocol error, and only then are there a code
    // and an interface to name. The interface can still be null, hence the general wording.
    int error = wl_display_get_error(m_display);
    std::string line;
    std::uint32_t id = 0;
    wl_interface const* interface = nullptr;
    std::uint32_t code = error == EPROTO ? wl_display_get_protocol_error(m_display, &interface, &id) : 0;
    if (error == EPROTO)
        line = "the Wayland compositor of display \"" + m_name + "\" ended the connection for error " + std::to_string(code)
            + " of " + (interface ? interface->name : "an object");
    else
        line = "lost the connection to the Wayland compositor of display \"" + m_name + "\"";
    std::fprintf(stderr, "%s: %s\n", m_program.c_str(), line.c_str());
    std::fflush(stderr);
    // At once, without atexit handlers: they may touch the dead connection.
    _exit(1);
}

void Display::flush()
{
    // A full socket takes the rest once the compositor has read some.
    while (wl_display_flush(m_display) < 0) {
        // EAGAIN means a full socket; any other error counts as a lost connection.
        if (errno != EAGAIN)
            end_for_lost_connection();
        // Sleeps until the socket takes more. If a signal cuts the wait short, the loop simply
        // tries the flush again.
        pollfd p { wl_display_get_fd(m_display), POLLOUT, 0 };
        poll(&p, 1, -1);
    }
}

void Display::roundtrip()
{
    if (wl_display_roundtrip(m_display) < 0)
        end_for_lost_connection();
}

void Display::dispatch_buffers(bool block)
{
    // Runs the handlers of events already queued, without reading the socket.
    if (wl_display_dispatch_queue_pending(m_display, m_buffer_queue) < 0)
        end_for_lost_connection();
    if (!block)
        return;
    // Events of other queues read meanwhile wait in theirs for their own dispatch.
    while (wl_display_prepare_read_queue(m_display, m_buffer_queue) != 0)
        if (wl_display_dispatch_queue_pending(m_display, m_buffer_queue) < 0)
            end_for_lost_connection();
    // The requests have to go out before the wait, or the compositor might never see the commit
    // that leads to a release. After a successful prepare, the read must follow, so nothing
    // returns between here and wl_display_read_events.
    flush();
    pollfd p { wl_display_get_fd(m_display), POLLIN, 0 };
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    // Reading only sorts events into their queues; the dispatch then runs the handlers of this
    // one. The read may have brought events for other queues alone, so a caller waiting for a
    // release checks and calls again, as SurfaceBuffers::wait_until_ready does.
    if (wl_display_read_events(m_display) < 0 || wl_display_dispatch_queue_pending(m_display, m_buffer_queue) < 0)
        end_for_lost_connection();
}

void Display::roundtrip_buffers()
{
    // Release events that arrive before the compositor's answer are dispatched here, so the held
    // flags are up to date afterwards.
    if (wl_display_roundtrip_queue(m_display, m_buffer_queue) < 0)
        end_for_lost_connection();
}

}
