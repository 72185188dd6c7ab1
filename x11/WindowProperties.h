#pragma once

#include "Connection.h"

#include <ui/FrontEnd.h>

#include <string>

namespace x11 {

using WindowRect = gfx::IntRect;
using ui::Placement;

// What window managers read from a top-level window: its caption (WM_NAME and the UTF-8
// _NET_WM_NAME), WM_CLASS, the owning process (_NET_WM_PID with WM_CLIENT_MACHINE), the
// input hint, and WM_DELETE_WINDOW as its only protocol. _NET_WM_PING is left out on
// purpose: a Play run answers nothing for seconds, and managers flag or kill such windows.
void set_top_level_properties(Connection const&, Window, std::string const& caption, std::string const& res_name,
    std::string const& res_class);

void set_placement(Connection const&, Window, WindowRect const& rect, Placement);

// Marks `dialog` as a modal dialog of `owner`.
void set_modal_dialog(Connection const&, Window dialog, Window owner);

// Creates a window in the program's visual with a solid background, so the server erases
// exposed parts to it; `parent` None makes a top-level window.
Window create_window(Connection const&, Window parent, WindowRect const& rect, unsigned long background, long event_mask);

}
