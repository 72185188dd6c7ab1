#pragma once

#include "Display.h"
#include "Keyboard.h"

#include <ui/FrontEnd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct libdecor;
struct wl_cursor_theme;

namespace wayland {

class WaylandWindow;

// The program's windows on a Wayland compositor: xdg-shell toplevels and subsurfaces showing
// wl_shm buffers, FreeType text, and the compositor's events turned into ui inputs. It waits
// for its inputs itself (InputSource).
class WaylandFrontEnd final : public ui::FrontEnd, public ui::InputSource {
public:
    // Connects to `display_name` (empty: $WAYLAND_DISPLAY). `executable_name` prefixes the
    // line a lost connection ends the program with; `app_id` names the program to the
    // compositor, as its desktop entry is named.
    static Result<std::unique_ptr<WaylandFrontEnd>> open(std::string const& display_name, std::string executable_name,
        std::string app_id);
    ~WaylandFrontEnd() override;

    Result<std::unique_ptr<ui::NativeWindow>> create_window(ui::WindowDescription const&, ui::TWinControl& target) override;
    Result<std::unique_ptr<ui::FrameImages>> create_frame_images(ui::NativeWindow&, ui::Size) override;
    Result<std::unique_ptr<ui::TextRenderer>> open_font(int pixel_size) override;
    // Wayland has no setting of its own for it; scales stand for density.
    double text_dpi() const override { return 96.0; }
    // The first output's, in window pixels.
    ui::Size screen_size() const override;
    void flush() override { m_display->flush(); }

    void wait(ui::InputQueue&) override;

    // For the windows.
    Display& display() const { return *m_display; }
    std::string const& app_id() const { return m_app_id; }
    // libdecor, made at the first top-level window when the compositor draws no title bars;
    // null where it does.
    libdecor* decorations();
    // Queues `input` for `target`, to go to ui's queue as the current wait ends.
    void send(ui::TWinControl& target, ui::Input const& input) { m_pending.emplace_back(&target, input); }
    void add(WaylandWindow&);
    void remove(WaylandWindow&);

private:
    struct Listeners;
    friend struct Listeners;

    WaylandFrontEnd(std::unique_ptr<Display>, std::string app_id);
    WaylandWindow* window_of(wl_surface*) const;
    void set_seat_capabilities(std::uint32_t);
    void set_cursor(std::uint32_t serial);

    std::unique_ptr<Display> m_display;
    std::string m_app_id;
    Keyboard m_keyboard;
    libdecor* m_decorations { nullptr };
    std::vector<WaylandWindow*> m_windows;
    std::vector<std::pair<ui::TWinControl*, ui::Input>> m_pending;

    wl_pointer* m_pointer { nullptr };
    WaylandWindow* m_pointer_window { nullptr };
    int m_pointer_x { 0 }; // in that window's pixels
    int m_pointer_y { 0 };
    bool m_button_down { false };
    wl_cursor_theme* m_cursor_theme { nullptr };
    int m_cursor_scale { 0 };
    wl_surface* m_cursor_surface { nullptr };
};

}
