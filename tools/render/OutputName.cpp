#include "OutputName.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace render {

namespace {

// Whether `path` (relative to `base`) names one of this process's open files, as
// /dev/stdout, /dev/fd/N and /proc/self/fd/N do; -1 if not. Such a name leads to the open
// file itself, whatever it is, and not to a path.
int own_descriptor(int base, std::string const& path)
{
    std::filesystem::path p(path);
    std::string const leaf = p.filename().string();
    if (leaf.empty() || leaf.size() > 9 || !std::all_of(leaf.begin(), leaf.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    std::string const folder = p.has_parent_path() ? p.parent_path().string() : ".";
    struct stat here {}, fds {};
    if (::fstatat(base, folder.c_str(), &here, 0) != 0 || !S_ISDIR(here.st_mode))
        return -1;
    for (char const* own : { "/proc/self/fd", "/proc/thread-self/fd" })
        if (::stat(own, &fds) == 0 && same_file(here, fds))
            return std::stoi(leaf);
    return -1;
}

}

int resolve_output_name(int base, std::string const& name, OutputName& out)
{
    out.target = name;
    // The kernel's own bound on links followed in one path.
    for (int hops = 0; hops < 40; ++hops) {
        if ((out.descriptor = own_descriptor(base, out.target)) >= 0)
            return 0;
        if (::fstatat(base, out.target.c_str(), &out.status, AT_SYMLINK_NOFOLLOW) != 0) {
            out.exists = false;
            return errno == ENOENT ? 0 : errno;
        }
        if (!S_ISLNK(out.status.st_mode)) {
            out.exists = true;
            return 0;
        }
        std::string link(std::size_t(std::max<off_t>(out.status.st_size, 0)) + 256, '\0');
        ssize_t length = ::readlinkat(base, out.target.c_str(), link.data(), link.size());
        if (length < 0)
            return errno;
        link.resize(std::size_t(length));
        std::filesystem::path folder = std::filesystem::path(out.target).parent_path();
        out.target = link.starts_with('/') || folder.empty() ? link : (folder / link).string();
    }
    return ELOOP;
}

}
