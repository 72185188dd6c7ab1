#include "DesktopIdentity.h"

#include <icon/Icon.h>
#include <ui/TApplication.h>
#include <x11/PlatformWindow.h>
#include <x11/WindowIcon.h>

#include <vector>

namespace {

// The class the desktop entry's StartupWMClass names; res_name stays the executable's
// name, as Xlib programs conventionally set it.
constexpr char window_class[] = "Varnholm";

// Title bars and task bars use 16 to 32 pixels, switchers up to 64; the desktop entry's
// own icon files cover the larger sizes.
constexpr int icon_sizes[] = { 16, 24, 32, 48, 64 };

}

void identify_to_desktop(x11::X11FrontEnd& front_end, ui::TForm& form)
{
    x11::Connection const& connection = front_end.connection();
    Window window = x11::window_handle(form);
    x11::set_window_class(connection, window, form.application().executable_name(), window_class);

    std::vector<icon::Image> images;
    std::vector<x11::IconImage> sizes;
    for (int size : icon_sizes)
        images.push_back(icon::draw(size));
    for (icon::Image const& image : images)
        sizes.push_back({ image.size, image.size, image.pixels });
    x11::set_window_icon(connection, window, sizes);
}
