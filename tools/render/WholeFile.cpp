// 64-bit offsets and inode numbers on 32-bit targets too: on a 64-bit kernel, as under a
// user-mode emulator, a folder's entries carry positions that do not fit in 32 bits, and
// reading the folder would fail.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif

#include "WholeFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace render {

namespace {

struct Pending {
    void const* owner;
    int folder;
    std::string temporary; // empty while the file has no name
    std::string name;
};

// The files not yet committed. Held while a temporary file is created, named or removed, so
// that an interruption finds each either still temporary or no longer: never named and yet
// removed, never created and yet missed. Never destroyed, as the thread that takes the
// signals may still use them while the process exits.
std::mutex& pending_lock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::vector<Pending>& pending()
{
    static auto* files = new std::vector<Pending>;
    return *files;
}

Pending* pending_of(void const* owner)
{
    auto& files = pending();
    auto found = std::find_if(files.begin(), files.end(), [&](Pending const& p) { return p.owner == owner; });
    return found == files.end() ? nullptr : &*found;
}

bool same_file(struct stat const& a, struct stat const& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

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

struct Resolved {
    int descriptor { -1 }; // the name is this open file
    std::string target;    // else the path the name leads to
    bool exists { false };
    struct stat status {}; // its lstat, if it exists
};

// Follows symbolic links from `name` to the file they end at, as opening it would. Returns
// an errno, or 0.
int resolve(int base, std::string const& name, Resolved& out)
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

// "." and the name, cut to leave room within a name's 255 bytes, and "."; six letters or
// digits follow.
std::string temporary_prefix(std::string const& leaf)
{
    return "." + leaf.substr(0, 240) + ".";
}

constexpr std::string_view name_letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// A hidden name beside `leaf`, in the same file system so that it can be renamed onto it.
std::string temporary_for(std::string const& leaf)
{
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

bool is_temporary_for(std::string_view name, std::string const& prefix)
{
    return name.size() == prefix.size() + 6 && name.starts_with(prefix)
        && name.substr(prefix.size()).find_first_not_of(name_letters) == std::string_view::npos;
}

// Removes the temporary files of `leaf` in `folder` that a run which ended without
// finishing them left: a live writer keeps its own locked (see create()), so only one
// that no process holds, of this user, is taken.
void remove_abandoned_temporaries(int folder, std::string const& leaf)
{
    int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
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
        int fd = ::openat(folder, name.c_str(), O_WRONLY | flags);
        if (fd < 0)
            fd = ::openat(folder, name.c_str(), O_RDONLY | flags);
        if (fd < 0)
            continue;
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(held, named))
            ::unlinkat(folder, name.c_str(), 0);
        ::close(fd);
    }
}

// Files linked by their descriptor's name in /proc, which unprivileged processes may do;
// without /proc an unnamed file could never be given a name.
bool can_name_unnamed_files()
{
    static bool const can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

std::atomic<WholeFile::Temporaries> temporaries { WholeFile::Temporaries::UnnamedWherePossible };

int open_folder(int base, std::string const& path, int& fd)
{
    fd = ::openat(base, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that may be written but not listed still takes files.
    if (fd < 0 && errno == EACCES)
        fd = ::openat(base, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? errno : 0;
}

}

OpenFolder::OpenFolder(std::string const& path)
{
    m_error = open_folder(AT_FDCWD, path, m_fd);
}

OpenFolder::~OpenFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

WholeFile::WholeFile(std::string name)
    : m_shown(std::move(name))
{
    open(AT_FDCWD, m_shown);
}

WholeFile::WholeFile(OpenFolder const& folder, std::string const& name, std::string shown)
    : m_shown(std::move(shown))
{
    if (folder.error() != 0)
        m_error = folder.error();
    else
        open(folder.fd(), name);
}

void WholeFile::open(int base, std::string const& name)
{
    Resolved resolved;
    if ((m_error = resolve(base, name, resolved)) != 0)
        return;
    if (resolved.descriptor >= 0) {
        int mode = ::fcntl(resolved.descriptor, F_GETFL);
        if (mode < 0 || (mode & O_ACCMODE) == O_RDONLY) {
            m_error = EBADF;
            return;
        }
        m_fd = ::fcntl(resolved.descriptor, F_DUPFD_CLOEXEC, 0);
        if (m_fd < 0)
            m_error = errno;
        else
            m_stream.emplace(m_fd);
        return;
    }
    std::filesystem::path target(resolved.target);
    m_leaf = target.filename().string();
    if (m_leaf.empty() || m_leaf == "." || m_leaf == ".." || (resolved.exists && S_ISDIR(resolved.status.st_mode))) {
        m_error = EISDIR;
        return;
    }
    if ((m_error = open_folder(base, target.has_parent_path() ? target.parent_path().string() : ".", m_folder)) != 0)
        return;
    if (resolved.exists && !S_ISREG(resolved.status.st_mode)) {
        // A device or a pipe takes the bytes as they come.
        m_fd = ::openat(m_folder, m_leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
        if (m_fd < 0)
            m_error = errno;
        else
            m_stream.emplace(m_fd);
        return;
    }
    // A file that could not be opened for writing is not replaced either.
    m_replaces = resolved.exists;
    if (m_replaces && ::faccessat(m_folder, m_leaf.c_str(), W_OK, AT_EACCESS) != 0) {
        m_error = errno;
        return;
    }
    remove_abandoned_temporaries(m_folder, m_leaf);
    create();
    if (m_error != 0)
        return;
    // What replaces a file keeps its permissions, as writing over it would.
    if (m_replaces)
        ::fchmod(m_fd, resolved.status.st_mode & 0777);
    m_stream.emplace(m_fd);
}

void WholeFile::create()
{
    std::lock_guard lock(pending_lock());
    // Mode 0666 less the umask, as a plain create gives.
    if (temporaries == Temporaries::UnnamedWherePossible && can_name_unnamed_files())
        m_fd = ::openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // Held from the start, so that the file is never taken for abandoned, also in the
    // moment it is named.
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_EX);
    } else {
        // The file system has no unnamed files (or /proc is missing): a named one, locked
        // before it is used. A run removing abandoned ones may have taken it between its
        // creation and the lock; then it is made again.
        for (int attempt = 0;; ++attempt) {
            std::string temporary = temporary_for(m_leaf);
            m_fd = ::openat(m_folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd < 0) {
                if (errno != EEXIST || attempt == 100) {
                    m_error = errno;
                    return;
                }
                continue;
            }
            struct stat held {}, named {};
            bool locked = ::flock(m_fd, LOCK_EX) == 0;
            if (!locked || (::fstat(m_fd, &held) == 0 && ::fstatat(m_folder, temporary.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(held, named))) {
                m_temporary = std::move(temporary);
                break;
            }
            ::close(std::exchange(m_fd, -1));
        }
    }
    pending().push_back({ this, m_folder, m_temporary, m_shown });
    m_pending = true;
}

WholeFile::~WholeFile()
{
    m_stream.reset();
    if (m_pending) {
        std::lock_guard lock(pending_lock());
        if (!m_temporary.empty())
            ::unlinkat(m_folder, m_temporary.c_str(), 0);
        forget();
    }
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_folder >= 0)
        ::close(m_folder);
}

int WholeFile::commit()
{
    int error = 0;
    if (!m_stream->flush())
        error = m_stream->error() != 0 ? m_stream->error() : EIO;
    m_stream.reset();
    if (!m_pending) {
        // A stream: what it took is the reader's.
        if (::close(std::exchange(m_fd, -1)) != 0 && error == 0)
            error = errno;
        return error;
    }
    // Named before its blocks reach the disk, a crash could leave the name empty.
    if (error == 0 && ::fdatasync(m_fd) != 0)
        error = errno;
    // Closing reports what a delayed write (NFS, a full quota) could not do. A second
    // descriptor keeps the file and its lock until it has its name.
    int held = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (held < 0 && error == 0)
        error = errno;
    if (::close(std::exchange(m_fd, -1)) != 0 && error == 0)
        error = errno;
    std::lock_guard lock(pending_lock());
    if (error == 0)
        error = give_name(held);
    if (!m_temporary.empty() && error != 0)
        ::unlinkat(m_folder, m_temporary.c_str(), 0);
    forget();
    if (held >= 0)
        ::close(held);
    return error;
}

int WholeFile::give_name(int file)
{
    if (m_temporary.empty()) {
        std::string const self = "/proc/self/fd/" + std::to_string(file);
        // A name that nothing has yet is given at once.
        if (::linkat(AT_FDCWD, self.c_str(), m_folder, m_leaf.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno != EEXIST)
            return errno;
        // A name cannot be linked over: linked beside it, then renamed onto it.
        for (int attempt = 0;; ++attempt) {
            std::string temporary = temporary_for(m_leaf);
            if (::linkat(AT_FDCWD, self.c_str(), m_folder, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                m_temporary = std::move(temporary);
                pending_of(this)->temporary = m_temporary;
                break;
            }
            if (errno != EEXIST || attempt == 100)
                return errno;
        }
    }
    if (::renameat(m_folder, m_temporary.c_str(), m_folder, m_leaf.c_str()) != 0)
        return errno;
    m_temporary.clear();
    return 0;
}

void WholeFile::hold_in(Temporaries kind)
{
    temporaries = kind;
}

void WholeFile::forget()
{
    std::erase_if(pending(), [&](Pending const& p) { return p.owner == this; });
    m_pending = false;
    m_temporary.clear();
}

std::vector<std::string> WholeFile::abandon_all()
{
    // Kept locked: nothing is to be created or named any more.
    pending_lock().lock();
    std::vector<std::string> names;
    for (Pending const& file : pending()) {
        if (!file.temporary.empty())
            ::unlinkat(file.folder, file.temporary.c_str(), 0);
        names.push_back(file.name);
    }
    return names;
}

}
