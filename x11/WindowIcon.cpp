/*
 * Writes a window's icon and class as properties for the desktop to read, each replacing the
 * earlier value.
 */
#include "WindowIcon.h"

#include <X11/Xatom.h>

#include <vector>

namespace x11 {

void set_window_icon(Connection const& connection, Window window, std::span<IconImage const> sizes)
{
    // Width, height, then the pixels, for each size in turn. Format 32 goes through Xlib
    // as longs, whatever their width.
    std::vector<long> data;
    for (IconImage const& image : sizes) {
        // A reader finds the next size by width times height, so one wrong pixel count would
        // garble all sizes after it. A 16 x 16 image needs exactly 256 pixels and adds 258 longs.
        if (image.width <= 0 || image.height <= 0 || image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
            continue;
        data.push_back(image.width);
        data.push_back(image.height);
        data.insert(data.end(), image.pixels.begin(), image.pixels.end());
    }
    // With no usable size, an icon set earlier stays.
    if (data.empty())
        return;
    XChangeProperty(connection.display(), window, connection.atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<unsigned char const*>(data.data()), int(data.size()));
}

void set_window_class(Connection const& connection, Window window, std::string const& res_name, std::string const& res_class)
{
    // XClassHint wants mutable strings, hence the copies, which must live until the call returns.
    std::string name = res_name, klass = res_class;
    XClassHint hint;
    hint.res_name = name.data();
    hint.res_class = klass.data();
    XSetClassHint(connection.display(), window, &hint);
}

}
