#include "WholeFile.h"

#include "OutputName.h"
#include "TemporaryFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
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
    OutputName resolved;
    if ((m_error = resolve_output_name(base, name, resolved)) != 0)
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
            std::string temporary = temporary_name_for(m_leaf);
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

int WholeFile::rewrite_start(char const* bytes, std::size_t count)
{
    if (!m_stream->flush())
        return m_stream->error() != 0 ? m_stream->error() : EIO;
    for (off_t at = 0; count > 0;) {
        ssize_t n = ::pwrite(m_fd, bytes, count, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        bytes += n;
        at += n;
        count -= std::size_t(n);
    }
    return 0;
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
            std::string temporary = temporary_name_for(m_leaf);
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
