#pragma once

#include "Buffers.h"
#include "Display.h"

#include <ui/FrontEnd.h>
#include <ui/TWinControl.h>

#include <optional>
#include <span>
#include <vector>

struct libdecor_frame;
struct libdecor_configuration;
struct xdg_surface;
struct xdg_toplevel;
struct zxdg_toplevel_decoration_v1;
struct wp_viewport;
struct wp_fractional_scale_v1;

namespace wayland {

class WaylandFrontEnd;

// One of the program's windows on a Wayland compositor, made by WaylandFrontEnd for a
// control. A top-level window is an xdg-shell toplevel whose title bar the compositor draws
// (xdg-decoration) or, where it draws none, libdecor; a child window is a subsurface of its
// parent's, at its place there. Wayland lets no client place a top-level window: move_to and
// the placement asked for do nothing.
//
// The compositor keeps no contents of its own: a window shows a buffer of the program's
// whole. It is drawn either from a canvas's image (see attach_canvas) or from a copy of what
// was presented on it, which starts as the window's background; the compositor erases
// nothing, so a window is exposed only when it is first shown and when its scale changes.
//
// A top-level window's scale, which its children follow, is a whole number of device pixels
// per window pixel: where the compositor offers fractional-scale-v1 and a viewport, the one
// nearest the scale it prefers for the surface, the viewport bringing the buffer to the
// window's size; else the scale it prefers for the surface's buffers, else the largest of the
// outputs the surface is on (all outputs before it is on one).
class WaylandWindow final : public ui::NativeWindow {
public:
    WaylandWindow(WaylandFrontEnd&, ui::WindowDescription const&, ui::TWinControl& target);
    ~WaylandWindow() override;
    WaylandWindow(WaylandWindow const&) = delete;
    WaylandWindow& operator=(WaylandWindow const&) = delete;

    void show(bool on_top) override;
    void hide() override;
    void activate() override { }
    void move_to(int, int) override { }
    // `pixels` are device pixels, at (left, top) of the window's device pixels.
    void present(gfx::PixelView pixels, int left, int top) override;
    int scale() const override { return m_scale; }

    wl_surface* surface() const { return m_surface; }
    ui::TWinControl& target() const { return m_target; }
    bool top_level() const { return !m_parent; }

    // From now on the window shows `image` (its size in window pixels), enlarged to the
    // scale; null: the canvas goes, and the window with it.
    void attach_canvas(gfx::PixelView const* image);
    gfx::PixelView const* canvas() const { return m_canvas; }
    gfx::Color background() const { return m_background; }
    // Shows the canvas's `areas` (window pixels), which changed; from any one thread at a time.
    void show_canvas(std::span<gfx::IntRect const> areas);
    // Whether show_canvas would not wait for the compositor, and the wait until it would not.
    bool canvas_ready() { return m_buffers.ready(); }
    void wait_for_canvas() { m_buffers.wait_until_ready(); }

    // The output `output` is going: the window is on it no more.
    void forget_output(wl_output*);
    // The outputs' scales may have changed.
    void outputs_changed() { update_scale(); }

private:
    struct Listeners;
    friend struct Listeners;

    void make_top_level(ui::WindowDescription const&);
    // A top-level window is mapped; a child is visible on a shown parent.
    bool shown() const;
    void configured(std::optional<ui::Size> size, bool activated);
    void update_scale();
    void set_scale(int scale, bool fractional);
    void resize_buffers();
    void show_all();
    void fill(gfx::PixelView pixels, gfx::IntRect const& area) const;

    WaylandFrontEnd& m_front_end;
    Display& m_display;
    ui::TWinControl& m_target;
    WaylandWindow* m_parent;
    std::vector<WaylandWindow*> m_children;
    wl_surface* m_surface;
    ui::Size m_size; // in window pixels
    gfx::Color m_background;
    SurfaceBuffers m_buffers;

    // A top-level window's shell objects: xdg-shell's, or libdecor's frame.
    xdg_surface* m_xdg_surface { nullptr };
    xdg_toplevel* m_toplevel { nullptr };
    zxdg_toplevel_decoration_v1* m_decoration { nullptr };
    libdecor_frame* m_frame { nullptr };
    bool m_resizable { false };
    std::optional<ui::Size> m_configured_size; // what the last configure asked for
    bool m_pending_activated { false }; // by the toplevel's configure, until the surface's
    bool m_activated { false };
    // A child window's.
    wl_subsurface* m_subsurface { nullptr };

    wp_viewport* m_viewport { nullptr };
    wp_fractional_scale_v1* m_fractional { nullptr };
    int m_preferred_fraction { 0 }; // in 120ths; 0 until the compositor says
    int m_preferred_scale { 0 }; // the buffer scale it prefers; 0 until it says
    std::vector<wl_output*> m_outputs; // the outputs the surface is on
    int m_scale { 1 };
    bool m_fractional_scale { false }; // the viewport brings the buffer to the window's size

    bool m_visible { false }; // shown, and not hidden since
    bool m_mapped { false }; // a top-level window: configured and given a buffer since shown
    gfx::PixelView const* m_canvas { nullptr };
    gfx::PixelBuffer m_presented { 0, 0 }; // in device pixels, when there is no canvas
};

}
