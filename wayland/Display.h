#pragma once

#include <ui/Result.h>

#include <wayland-client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct xdg_wm_base;
struct zxdg_decoration_manager_v1;
struct wp_viewporter;
struct wp_fractional_scale_manager_v1;

namespace wayland {

using ui::Error;
using ui::Result;

// An output the compositor announced, with the scale it draws at.
struct Output {
    wl_output* output;
    std::uint32_t name; // the registry's
    int scale { 1 };
    int width { 0 }; // its current mode, in device pixels
    int height { 0 };
};

// The connection to the compositor and the globals the program uses. Buffers' events have a
// queue of their own, so that whoever sends frames can wait for a buffer's release without
// dispatching the windows' events.
class Display {
public:
    // Connects to `name` (empty: $WAYLAND_DISPLAY) and binds the globals; the error says
    // what is missing and names the display. `program` prefixes the line a lost connection
    // ends the program with.
    static Result<std::unique_ptr<Display>> open(std::string const& name, std::string program);
    ~Display();
    Display(Display const&) = delete;
    Display& operator=(Display const&) = delete;

    wl_display* display() const { return m_display; }
    std::string const& name() const { return m_name; }

    wl_compositor* compositor() const { return m_compositor; }
    wl_subcompositor* subcompositor() const { return m_subcompositor; }
    wl_shm* shm() const { return m_shm; }
    // wl_shm on the buffers' queue: the pools and buffers made from it have their events there.
    wl_shm* buffer_shm() const { return m_buffer_shm; }
    wl_event_queue* buffer_queue() const { return m_buffer_queue; }
    xdg_wm_base* wm_base() const { return m_wm_base; }
    wl_seat* seat() const { return m_seat; }
    zxdg_decoration_manager_v1* decoration_manager() const { return m_decoration_manager; }
    wp_viewporter* viewporter() const { return m_viewporter; }
    wp_fractional_scale_manager_v1* fractional_scale_manager() const { return m_fractional_scale_manager; }
    // Whether surfaces may hear the scale the compositor prefers for their buffers.
    bool surfaces_hear_preferred_scale() const { return m_compositor_version >= 6; }

    std::vector<Output> const& outputs() const { return m_outputs; }
    Output const* output(wl_output*) const;
    // The scale a surface not yet on any output starts at: the largest of any output.
    int largest_scale() const;

    // What the seat has (WL_SEAT_CAPABILITY_*), and the calls when it changes, when an
    // output's scale may have changed and when an output goes (before its object does).
    std::uint32_t seat_capabilities() const { return m_seat_capabilities; }
    std::function<void(std::uint32_t capabilities)> on_seat_capabilities;
    std::function<void()> on_outputs_changed;
    std::function<void(wl_output*)> on_output_removed;

    // Sends what was queued; a connection that broke ends the program (see end_for_lost_connection).
    void flush();
    // Returns once the compositor has handled every request sent so far, dispatching the
    // default queue's events meanwhile.
    void roundtrip();
    // Dispatches the buffers' queue's events that were read, then, if `block`, waits for one
    // more to come; from any one thread at a time.
    void dispatch_buffers(bool block);
    // Returns once the compositor has handled every request so far, dispatching only the
    // buffers' queue.
    void roundtrip_buffers();

    // A call of libwayland that failed: the connection is gone or the compositor ended it
    // for an error of the program's. One line naming the display, then status 1.
    [[noreturn]] void end_for_lost_connection() const;

private:
    struct Listeners;
    friend struct Listeners;
    Display(wl_display*, std::string name, std::string program);

    static void global(void*, wl_registry*, std::uint32_t name, char const* interface, std::uint32_t version);
    static void global_remove(void*, wl_registry*, std::uint32_t name);

    wl_display* m_display;
    std::string m_name;
    std::string m_program;
    wl_registry* m_registry { nullptr };
    wl_event_queue* m_buffer_queue { nullptr };
    wl_compositor* m_compositor { nullptr };
    std::uint32_t m_compositor_version { 0 };
    wl_subcompositor* m_subcompositor { nullptr };
    wl_shm* m_shm { nullptr };
    wl_shm* m_buffer_shm { nullptr };
    xdg_wm_base* m_wm_base { nullptr };
    wl_seat* m_seat { nullptr };
    zxdg_decoration_manager_v1* m_decoration_manager { nullptr };
    wp_viewporter* m_viewporter { nullptr };
    wp_fractional_scale_manager_v1* m_fractional_scale_manager { nullptr };
    std::vector<Output> m_outputs;
    std::uint32_t m_seat_capabilities { 0 };
};

}
