/*
 * Finds the running executable's path and makes a title from such a path: "/opt/VIEWER.Bin.1"
 * gives "VIEWER", then "Viewer".
 */
#include "ApplicationTitle.h"

#include <climits>
#include <unistd.h>

namespace ui {

std::string executable_base_name(std::string_view executable_path)
{
    auto slash = executable_path.find_last_of('/');
    // A path ending in '/' gives an empty name.
    return std::string(slash == std::string_view::npos ? executable_path : executable_path.substr(slash + 1));
}

std::string application_title(std::string_view executable_path)
{
    std::string title = executable_base_name(executable_path);
    // Without a '.', find returns npos and the whole name stays; a leading '.' leaves an empty
    // title.
    title = title.substr(0, title.find('.'));
    // Only ASCII letters change case; bytes of multi-byte characters stay as they are.
    for (std::size_t i = 1; i < title.size(); ++i)
        if (title[i] >= 'A' && title[i] <= 'Z')
            title[i] = char(title[i] - 'A' + 'a');
    return title;
}

std::string running_executable(std::string_view fallback)
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink adds no terminator, so the string is built from its length.
    if (length <= 0)
        return std::string(fallback);
    return std::string(path, std::size_t(length));
}

}
