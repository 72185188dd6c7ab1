#pragma once

#include "Connection.h"

#include <cstdint>
#include <span>
#include <string>

namespace x11 {

// One size of a window's icon: `width` x `height` pixels, top-down, 0xAARRGGBB.
struct IconImage {
    int width { 0 };
    int height { 0 };
    std::span<std::uint32_t const> pixels;
};

// _NET_WM_ICON: what desktops show for the window in its title bar, task bar and window
// switcher. Every size goes in; each desktop picks the one nearest to what it needs.
void set_window_icon(Connection const&, Window, std::span<IconImage const>);

// WM_CLASS: desktops match a window to its desktop entry (StartupWMClass) by it.
void set_window_class(Connection const&, Window, std::string const& res_name, std::string const& res_class);

}
