#pragma once

#include <optional>
#include <string>
#include <vector>

namespace e2e {

// A window as `swaymsg -t get_tree` describes it.
struct SwayWindow {
    std::string title;
    std::string app_id;
    long pid { 0 };
    bool focused { false };
    bool floating { false };
    // The client area, in layout coordinates: the container's place plus the window's
    // inside it, under the title bar the compositor draws.
    int left { 0 };
    int top { 0 };
    int width { 0 };
    int height { 0 };
};

// The windows of a get_tree reply, in the tree's order; nothing if it is not one.
std::optional<std::vector<SwayWindow>> parse_sway_tree(std::string const& json);

}
