/*
 * Makes up names for temporary files and clears away those left by earlier runs. Both halves share
 * temporary_prefix() and name_letters, so a change to the pattern must keep them in step.
 * WholeFile clears the leftovers of a name before it creates its own file.
 */
#include "TemporaryFiles.h"

#include "OutputName.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace render {

namespace {

// "." and the name, cut to leave room within a name's 255 bytes, and "."; six letters or
// digits follow.
std::string temporary_prefix(std::string const& leaf)
{
    // At most 1 + 240 + 1 bytes, so 248 with the six characters.
    return "." + leaf.substr(0, 240) + ".";
}

constexpr std::string_view name_letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// For "a.png" the prefix ".a.png." has 7 bytes, so a match has 13; ".a.png.x.Ab12" has 13 too but
// fails on its second dot.
bool is_temporary_for(std::string_view name, std::string const& prefix)
{
    return name.size() == prefix.size() + 6 && name.starts_with(prefix)
        && name.substr(prefix.size()).find_first_not_of(name_letters) == std::string_view::npos;
}

}

std::string temporary_name_for(std::string const& leaf)
{
    // The counter sets apart calls within one clock tick. A name may still be taken, so callers
    // create or link it exclusively and try again on EEXIST.
    static std::atomic<std::uint64_t> counter { 0 };
    std::uint64_t x = (std::uint64_t(::getpid()) << 32) ^ counter.fetch_add(1)
        ^ std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    // splitmix64's finaliser: nearby inputs give unrelated names.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    x ^= x >> 31;
    std::string name = temporary_prefix(leaf);
    for (int i = 0; i < 6; ++i, x /= 62)
        name += name_letters[std::size_t(x % 62)];
    return name;
}

void remove_abandoned_temporaries(int folder, std::string const& leaf)
{
    int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    // On success the descriptor belongs to `entries`, and closedir() closes it.
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    std::string const prefix = temporary_prefix(leaf);
    std::vector<std::string> found;
    while (dirent* entry = ::readdir(entries))
        if (is_temporary_for(entry->d_name, prefix))
            found.emplace_back(entry->d_name);
    ::closedir(entries);
    for (std::string const& name : found) {
        // Write access first: over NFS an exclusive lock needs it.
        int const flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        // O_NONBLOCK keeps a FIFO of such a name from stalling the open.
        int fd = ::openat(folder, name.c_str(), O_WRONLY | flags);
        if (fd < 0)
            fd = ::openat(folder, name.c_str(), O_RDONLY | flags);
        if (fd < 0)
            continue;
        struct stat held {}, named {};
        // The name is looked up again once the lock is held: a writer may have renamed its file
        // meanwhile, and the name could now be another file's.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(held, named))
            ::unlinkat(folder, name.c_str(), 0);
        ::close(fd);
    }
}

}
