/*
 * Keeps a wl_surface for a window and turns the compositor's events into what it shows and what
 * its control hears. Both shells' configures end in configured(), which maps the window; the scale
 * events end in set_scale(), which passes the scale on to the children. Drawing goes through
 * m_buffers.show(), with fill() copying from the canvas or from m_presented. A top-level window
 * needs show() and then a configure before its first buffer goes out. Inputs for the control are
 * only queued, with send(), while a listener runs.
 */
#include "WaylandWindow.h"

#include "WaylandFrontEnd.h"

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <ui/DeviceScale.h>

#include <libdecor.h>

#include <algorithm>
#include <cstring>

namespace wayland {

namespace {

ui::Input whole_exposed(ui::Size size)
{
    return ui::ExposeInput { ui::rect_at(0, 0, size.width, size.height), true };
}

}

struct WaylandWindow::Listeners {
    // `data` is the `this` handed over with each listener table, so the window must outlive its
    // protocol objects; the destructor destroys them.
    static WaylandWindow& of(void* data) { return *static_cast<WaylandWindow*>(data); }

    // xdg-shell: the toplevel's state comes first, then the surface's configure to ack.
    static void toplevel_configure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array* states)
    {
        WaylandWindow& w = of(data);
        // A zero width or height leaves the size to the program, so no size is kept and
        // configured() sends no resize: 0 x 600 counts as none.
        w.m_configured_size = width > 0 && height > 0 ? std::optional(ui::Size { width, height }) : std::nullopt;
        bool activated = false;
        // The array is raw bytes holding 32-bit values; the bound stops before a partial one, so
        // 10 bytes yield two states.
        for (std::size_t at = 0; at + sizeof(std::uint32_t) <= states->size; at += sizeof(std::uint32_t)) {
            std::uint32_t state;
            std::memcpy(&state, static_cast<char const*>(states->data) + at, sizeof state);
            activated |= state == XDG_TOPLEVEL_STATE_ACTIVATED;
        }
        // Only held here: the surface's configure, which closes the sequence, applies it together
        // with the size.
        w.m_pending_activated = activated;
    }

    static void toplevel_close(void* data, xdg_toplevel*) { of(data).m_front_end.send(of(data).m_target, ui::CloseRequest {}); }

    static void surface_configure(void* data, xdg_surface* surface, std::uint32_t serial)
    {
        WaylandWindow& w = of(data);
        xdg_surface_ack_configure(surface, serial);
        // Read before configured(), which may map the window. On that first configure show_all()
        // puts out the buffer; on a mapped window configured() only queues inputs, so the commit
        // has to come from here.
        bool const was_mapped = w.m_mapped;
        w.configured(w.m_configured_size, w.m_pending_activated);
        // An acknowledged configure takes effect with the next commit.
        if (was_mapped)
            wl_surface_commit(w.m_surface);
    }

    // The chosen mode is not read; the surface's own configure does the work.
    static void decoration_configure(void*, zxdg_toplevel_decoration_v1*, std::uint32_t) { }

    // libdecor: one configure for everything, acknowledged by its commit.
    static void frame_configure(libdecor_frame* frame, libdecor_configuration* configuration, void* data)
    {
        WaylandWindow& w = of(data);
        int width = 0, height = 0;
        std::optional<ui::Size> size;
        // The call fails when the configure carries no size; `size` then stays empty and the
        // window keeps its own.
        if (libdecor_configuration_get_content_size(configuration, frame, &width, &height) && width > 0 && height > 0)
            size = ui::Size { width, height };
        enum libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
        // libdecor gives the states as bits of one value, not as xdg-shell's array, hence the
        // mask.
        bool activated = libdecor_configuration_get_window_state(configuration, &state) && (state & LIBDECOR_WINDOW_STATE_ACTIVE);
        // The state carries the window's present size, not the one asked for: m_size changes only
        // when a canvas of another size is attached.
        libdecor_state* committed = libdecor_state_new(w.m_size.width, w.m_size.height);
        libdecor_frame_commit(frame, committed, configuration);
        libdecor_state_free(committed);
        bool const was_mapped = w.m_mapped;
        w.configured(size, activated);
        if (was_mapped)
            wl_surface_commit(w.m_surface);
    }

    static void frame_close(libdecor_frame*, void* data) { of(data).m_front_end.send(of(data).m_target, ui::CloseRequest {}); }
    // libdecor asks for this when its own changes need a commit of the window's surface to take
    // effect.
    static void frame_commit(libdecor_frame*, void* data) { wl_surface_commit(of(data).m_surface); }
    static void frame_dismiss_popup(libdecor_frame*, char const*, void*) { }

    static void enter(void* data, wl_surface*, wl_output* output)
    {
        WaylandWindow& w = of(data);
        // Keeps each output in the list once, however often it is entered.
        if (std::find(w.m_outputs.begin(), w.m_outputs.end(), output) == w.m_outputs.end())
            w.m_outputs.push_back(output);
        w.update_scale();
    }

    static void leave(void* data, wl_surface*, wl_output* output)
    {
        of(data).forget_output(output);
    }

#ifdef WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION
    static void preferred_buffer_scale(void* data, wl_surface*, std::int32_t factor)
    {
        // At least 1, because 0 in m_preferred_scale means that the compositor has not said yet.
        of(data).m_preferred_scale = std::max(1, factor);
        of(data).update_scale();
    }

    static void preferred_buffer_transform(void*, wl_surface*, std::uint32_t) { }
#endif

    static void preferred_fraction(void* data, wp_fractional_scale_v1*, std::uint32_t scale)
    {
        of(data).m_preferred_fraction = int(scale);
        of(data).update_scale();
    }

    // Members named one by one, the others left null: the headers of later versions list
    // more events, which the versions bound here never send.
    static inline xdg_surface_listener const xdg_surface = [] {
        xdg_surface_listener l {};
        l.configure = surface_configure;
        return l;
    }();
    static inline xdg_toplevel_listener const toplevel = [] {
        xdg_toplevel_listener l {};
        l.configure = toplevel_configure;
        l.close = toplevel_close;
        return l;
    }();
    static inline zxdg_toplevel_decoration_v1_listener const decoration = [] {
        zxdg_toplevel_decoration_v1_listener l {};
        l.configure = decoration_configure;
        return l;
    }();
    static inline wl_surface_listener const surface = [] {
        wl_surface_listener l {};
        l.enter = enter;
        l.leave = leave;
#ifdef WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION
        l.preferred_buffer_scale = preferred_buffer_scale;
        l.preferred_buffer_transform = preferred_buffer_transform;
#endif
        return l;
    }();
    static inline wp_fractional_scale_v1_listener const fractional = [] {
        wp_fractional_scale_v1_listener l {};
        l.preferred_scale = preferred_fraction;
        return l;
    }();
    // libdecor keeps a pointer to a writable one.
    static inline libdecor_frame_interface frame = [] {
        libdecor_frame_interface l {};
        l.configure = frame_configure;
        l.close = frame_close;
        l.commit = frame_commit;
        l.dismiss_popup = frame_dismiss_popup;
        return l;
    }();
};

// Creates the surface and its role but shows nothing: the window stays invisible until show().
// Sizes are raised to at least 1 x 1, so a 0 x 20 rectangle becomes 1 x 20 and no buffer is empty.
// `description.parent` must be a WaylandWindow, as it is cast unchecked.
WaylandWindow::WaylandWindow(WaylandFrontEnd& front_end, ui::WindowDescription const& description, ui::TWinControl& target)
    : m_front_end(front_end)
    , m_display(front_end.display())
    , m_target(target)
    , m_parent(static_cast<WaylandWindow*>(description.parent))
    , m_surface(wl_compositor_create_surface(m_display.compositor()))
    , m_size { std::max(description.rect.width(), 1), std::max(description.rect.height(), 1) }
    , m_background(description.background)
    , m_buffers(m_display, m_surface)
{
    wl_surface_add_listener(m_surface, &Listeners::surface, this);
    if (m_parent) {
        m_parent->m_children.push_back(this);
        m_subsurface = wl_subcompositor_get_subsurface(m_display.subcompositor(), m_surface, m_parent->m_surface);
        wl_subsurface_set_position(m_subsurface, description.rect.left, description.rect.top);
        // Its own commits show at once: the button changes without the form.
        wl_subsurface_set_desync(m_subsurface);
        m_scale = m_parent->m_scale;
    } else {
        make_top_level(description);
        // A first guess, until the compositor names a scale or the surface enters an output.
        m_scale = m_display.largest_scale();
    }
    if (m_display.viewporter())
        m_viewport = wp_viewporter_get_viewport(m_display.viewporter(), m_surface);
    // Only top-level windows ask, since children take their parent's scale. Without a viewport a
    // whole-scale buffer could not be brought to a fractional size, so the viewport is a
    // condition.
    if (!m_parent && m_viewport && m_display.fractional_scale_manager()) {
        m_fractional = wp_fractional_scale_manager_v1_get_fractional_scale(m_display.fractional_scale_manager(), m_surface);
        wp_fractional_scale_v1_add_listener(m_fractional, &Listeners::fractional, this);
    }
    // A child's m_scale already matches, but this also takes over the fractional flag and sets its
    // viewport or buffer scale. Nothing is drawn, as the child is not visible yet.
    if (m_parent)
        set_scale(m_parent->m_scale, m_parent->m_fractional_scale);
    else
        wl_surface_set_buffer_scale(m_surface, m_scale);
    m_front_end.add(*this);
}

// Gives the surface its role through exactly one of the two shells. libdecor makes its own xdg
// objects for the surface, so the function returns before making any here. No commit is made:
// show() does that, once title, app id and parent are set.
void WaylandWindow::make_top_level(ui::WindowDescription const& description)
{
    auto* owner = static_cast<WaylandWindow*>(description.modal_owner);
    if (libdecor* decorations = m_front_end.decorations()) {
        m_frame = libdecor_decorate(decorations, m_surface, &Listeners::frame, this);
        libdecor_frame_set_title(m_frame, description.caption.c_str());
        libdecor_frame_set_app_id(m_frame, m_front_end.app_id().c_str());
        // The owner is used only if it has the same kind of shell object; without one the window
        // simply has no parent.
        if (owner && owner->m_frame)
            libdecor_frame_set_parent(m_frame, owner->m_frame);
        return;
    }
    m_xdg_surface = xdg_wm_base_get_xdg_surface(m_display.wm_base(), m_surface);
    xdg_surface_add_listener(m_xdg_surface, &Listeners::xdg_surface, this);
    m_toplevel = xdg_surface_get_toplevel(m_xdg_surface);
    xdg_toplevel_add_listener(m_toplevel, &Listeners::toplevel, this);
    xdg_toplevel_set_title(m_toplevel, description.caption.c_str());
    xdg_toplevel_set_app_id(m_toplevel, m_front_end.app_id().c_str());
    if (owner && owner->m_toplevel)
        xdg_toplevel_set_parent(m_toplevel, owner->m_toplevel);
    if (m_display.decoration_manager()) {
        m_decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(m_display.decoration_manager(), m_toplevel);
        zxdg_toplevel_decoration_v1_add_listener(m_decoration, &Listeners::decoration, this);
        zxdg_toplevel_decoration_v1_set_mode(m_decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
}

// Unlinks the window before its objects go. The order matters to the protocol: the decoration goes
// before its toplevel, the toplevel before its xdg_surface, and the wl_surface after every object
// made for it.
WaylandWindow::~WaylandWindow()
{
    m_front_end.remove(*this);
    if (m_parent)
        std::erase(m_parent->m_children, this);
    // A child may outlive its parent. Cleared, its pointer keeps the child's destructor from
    // erasing itself from a list that is gone.
    for (WaylandWindow* child : m_children)
        child->m_parent = nullptr;
    if (m_fractional)
        wp_fractional_scale_v1_destroy(m_fractional);
    if (m_viewport)
        wp_viewport_destroy(m_viewport);
    if (m_frame)
        libdecor_frame_unref(m_frame);
    if (m_decoration)
        zxdg_toplevel_decoration_v1_destroy(m_decoration);
    if (m_toplevel)
        xdg_toplevel_destroy(m_toplevel);
    if (m_xdg_surface)
        xdg_surface_destroy(m_xdg_surface);
    if (m_subsurface)
        wl_subsurface_destroy(m_subsurface);
    wl_surface_destroy(m_surface);
    m_display.flush();
}

// Walks up to the top-level window: a visible child of a visible child is still not shown while
// the window above them is unmapped.
bool WaylandWindow::shown() const
{
    if (!m_parent)
        return m_mapped;
    return m_visible && m_parent->shown();
}

void WaylandWindow::show(bool)
{
    if (m_visible)
        return;
    m_visible = true;
    if (m_parent) {
        // Under a parent that is not shown the child is only marked visible; configured() draws a
        // top-level window's visible children as it maps.
        if (shown()) {
            resize_buffers();
            show_all();
        }
        return;
    }
    // The compositor answers the first commit without a buffer with a configure; the window
    // maps with the buffer committed then.
    if (m_frame)
        libdecor_frame_map(m_frame);
    else
        wl_surface_commit(m_surface);
    m_display.flush();
}

void WaylandWindow::hide()
{
    if (!m_visible)
        return;
    // Clearing m_mapped sends the next configure after show() through the mapping steps again. The
    // children keep m_visible, so they come back with the window.
    m_visible = false;
    m_mapped = false;
    wl_surface_attach(m_surface, nullptr, 0, 0);
    wl_surface_commit(m_surface);
    m_display.flush();
}

// The common end of both shells' configures. A new size is only passed to the control, and m_size
// stays as it is until attach_canvas() brings an image of that size. A configure for a window that
// is not visible maps nothing.
void WaylandWindow::configured(std::optional<ui::Size> size, bool activated)
{
    if (size && *size != m_size)
        m_front_end.send(m_target, ui::ResizeInput { *size });
    if (!m_mapped && m_visible) {
        // Set first, because shown() relies on it. The scale is then settled before the buffers,
        // whose size depends on it.
        m_mapped = true;
        update_scale();
        resize_buffers();
        show_all();
        m_front_end.send(m_target, ui::ShownInput {});
        m_front_end.send(m_target, whole_exposed(m_size));
        for (WaylandWindow* child : m_children) {
            if (!child->m_visible)
                continue;
            child->resize_buffers();
            child->show_all();
            m_front_end.send(child->m_target, whole_exposed(child->m_size));
        }
    }
    // Compared with the last state, so a run of configures during a resize sends no repeated focus
    // inputs.
    if (activated != m_activated) {
        m_activated = activated;
        m_front_end.send(m_target, ui::FocusInput { activated });
    }
}

void WaylandWindow::forget_output(wl_output* output)
{
    std::erase(m_outputs, output);
    update_scale();
}

// Picks the scale from the best source there is and hands it to set_scale(). Children return at
// once, since their parent's set_scale() reaches them.
void WaylandWindow::update_scale()
{
    if (m_parent)
        return;
    if (m_fractional && m_preferred_fraction > 0) {
        // Rounds 120ths to the nearest whole scale, halves upwards: 150 (1.25) gives 210 / 120 =
        // 1, 180 (1.5) gives 240 / 120 = 2. The maximum keeps small values such as 30 from giving
        // 0.
        set_scale(std::max(1, (m_preferred_fraction + 60) / 120), true);
        return;
    }
    int scale = m_preferred_scale;
    if (scale == 0) {
        // Takes the largest, so a window across outputs of scale 1 and 2 is drawn at 2. Outputs
        // the display does not know are skipped.
        for (wl_output* output : m_outputs)
            if (Output const* o = m_display.output(output))
                scale = std::max(scale, o->scale);
    }
    if (scale == 0)
        scale = m_display.largest_scale();
    set_scale(scale, false);
}

// Applies a scale to this window and everything below it. The surface requests are pending state
// that takes effect with the next commit, so repeating them for an unchanged scale is harmless.
void WaylandWindow::set_scale(int scale, bool fractional)
{
    bool const changed = scale != m_scale || fractional != m_fractional_scale;
    m_scale = scale;
    m_fractional_scale = fractional;
    if (fractional && m_viewport) {
        // The viewport alone sets the size here. At a preferred 1.5 a 300 x 200 window has scale 2
        // and a 600 x 400 buffer, which the destination brings back to 300 x 200.
        wl_surface_set_buffer_scale(m_surface, 1);
        wp_viewport_set_destination(m_viewport, m_size.width, m_size.height);
    } else {
        // -1, -1 unsets the destination; one left from a fractional scale would go on fixing the
        // surface's size.
        if (m_viewport)
            wp_viewport_set_destination(m_viewport, -1, -1);
        wl_surface_set_buffer_scale(m_surface, scale);
    }
    // Before the early return, so that children follow even when this window is not shown.
    for (WaylandWindow* child : m_children)
        child->set_scale(scale, fractional);
    if (!changed || !shown())
        return;
    resize_buffers();
    show_all();
    // What was presented was for the old scale: the control draws again at this one.
    if (!m_canvas)
        m_front_end.send(m_target, whole_exposed(m_size));
}

// Brings the buffers and the presented copy to m_size times m_scale, and does nothing where they
// already fit. A presented copy of another size is replaced by plain background, not rescaled, so
// its contents must be presented again.
void WaylandWindow::resize_buffers()
{
    int const width = m_size.width * m_scale, height = m_size.height * m_scale;
    if (m_buffers.width() != width || m_buffers.height() != height)
        m_buffers.resize(width, height);
    if (!m_canvas && (m_presented.width() != width || m_presented.height() != height))
        m_presented = gfx::PixelBuffer(width, height, m_background.to_pixel());
}

void WaylandWindow::show_all()
{
    gfx::IntRect const whole { 0, 0, m_buffers.width(), m_buffers.height() };
    m_buffers.show({ &whole, 1 }, [this](gfx::PixelView pixels, gfx::IntRect const& area) { fill(pixels, area); });
}

// Draws `area`, in device pixels, into a buffer. It can redraw any part at any time, because the
// canvas or m_presented holds the whole contents.
void WaylandWindow::fill(gfx::PixelView pixels, gfx::IntRect const& area) const
{
    if (m_canvas) {
        // The blocks are canvas pixels, clipped to the image so that nothing beyond its edge is
        // read.
        gfx::IntRect const blocks = gfx::intersection(ui::covering(area, m_scale), { 0, 0, m_canvas->width, m_canvas->height });
        ui::enlarge(pixels, *m_canvas, blocks, m_scale);
        return;
    }
    gfx::IntRect const inside = gfx::intersection(area, { 0, 0, m_presented.width(), m_presented.height() });
    for (int y = inside.top; y < inside.bottom; ++y)
        std::memcpy(pixels.row(y) + inside.left, m_presented.row(y) + inside.left, std::size_t(inside.width()) * sizeof(gfx::Pixel));
}

// Keeps the pixels in m_presented even while the window is not shown, so that they appear once it
// is. With a canvas attached the call is ignored.
void WaylandWindow::present(gfx::PixelView pixels, int left, int top)
{
    if (m_canvas)
        return;
    // First, so that the copy has the size for the current scale before anything is clipped to it.
    resize_buffers();
    gfx::PixelView presented = m_presented.view();
    // Clipped to the window, and the source is offset to match: 10 pixels wide at left -3 gives
    // columns 0 to 7, read from source column 3.
    gfx::IntRect const area = gfx::intersection({ left, top, left + pixels.width, top + pixels.height },
        { 0, 0, presented.width, presented.height });
    for (int y = area.top; y < area.bottom; ++y)
        std::memcpy(presented.row(y) + area.left, pixels.row(y - top) + (area.left - left),
            std::size_t(area.width()) * sizeof(gfx::Pixel));
    if (shown() && !area.is_empty())
        m_buffers.show({ &area, 1 }, [this](gfx::PixelView p, gfx::IntRect const& a) { fill(p, a); });
}

void WaylandWindow::attach_canvas(gfx::PixelView const* image)
{
    // Only the pointer is kept, so the view must stay alive until another one or null is attached.
    m_canvas = image;
    // A canvas goes only with its window: what it showed stays until then.
    if (!image)
        return;
    // Frees the presented copy; resize_buffers() leaves it empty while there is a canvas.
    m_presented = gfx::PixelBuffer(0, 0);
    if (image->width != m_size.width || image->height != m_size.height) {
        m_size = { image->width, image->height };
        // The destination was set for the old size and would stretch the new buffer to it.
        if (m_fractional_scale && m_viewport)
            wp_viewport_set_destination(m_viewport, m_size.width, m_size.height);
    }
    if (shown()) {
        resize_buffers();
        show_all();
    }
}

void WaylandWindow::show_canvas(std::span<gfx::IntRect const> areas)
{
    if (!m_canvas || !shown())
        return;
    std::vector<gfx::IntRect> device;
    device.reserve(areas.size());
    // The buffers work in device pixels: at scale 2, columns 10 to 20 of the canvas are 20 to 40
    // there.
    for (gfx::IntRect const& area : areas)
        device.push_back(ui::to_device(area, m_scale));
    m_buffers.show(device, [this](gfx::PixelView p, gfx::IntRect const& a) { fill(p, a); });
}

}
