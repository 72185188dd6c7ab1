#pragma once

#include <ui/TForm.h>
#include <x11/X11FrontEnd.h>

// The desktop entry's name (varnholm.desktop), which Wayland compositors match a window's
// app id with.
inline constexpr char desktop_entry_name[] = "varnholm";

// Gives the main window the class its desktop entry names and the program's icon, so that
// desktops show the window under the entry's name and picture.
void identify_to_desktop(x11::X11FrontEnd&, ui::TForm&);
