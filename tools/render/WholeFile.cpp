#include "WholeFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace render {

namespace {

struct Pending {
    std::string temporary;
    std::string name;
};

// The temporary files not yet committed. Held while one is created, renamed or removed, so
// that an interruption finds each file either still temporary or no longer: never renamed
// and yet removed, never created and yet missed. Never destroyed, as the thread that takes
// the signals may still use them while the process exits.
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

// Follows symbolic links from `name` to the file they end at, as opening it would; `exists`
// tells whether there is one, `status` is its lstat then. Returns an errno, or 0.
int resolve(std::string const& name, std::string& target, struct stat& status, bool& exists)
{
    target = name;
    // The kernel's own bound on links followed in one path.
    for (int hops = 0; hops < 40; ++hops) {
        if (::lstat(target.c_str(), &status) != 0) {
            exists = false;
            return errno == ENOENT ? 0 : errno;
        }
        if (!S_ISLNK(status.st_mode)) {
            exists = true;
            return 0;
        }
        std::string link(std::size_t(std::max<off_t>(status.st_size, 0)) + 256, '\0');
        ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
        if (length < 0)
            return errno;
        link.resize(std::size_t(length));
        std::filesystem::path folder = std::filesystem::path(target).parent_path();
        target = link.starts_with('/') || folder.empty() ? link : (folder / link).string();
    }
    return ELOOP;
}

// ".NAME.XXXXXX" beside `target`: hidden, and in the same file system so that it can be
// renamed onto it.
std::string temporary_beside(std::string const& target)
{
    static std::atomic<std::uint64_t> counter { 0 };
    std::uint64_t x = (std::uint64_t(::getpid()) << 32) ^ counter.fetch_add(1)
        ^ std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    // splitmix64's finaliser: nearby inputs give unrelated names.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    x ^= x >> 31;
    constexpr char digits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string suffix;
    for (int i = 0; i < 6; ++i, x /= 62)
        suffix += digits[x % 62];
    std::filesystem::path path(target);
    // Room for the dot and the suffix within a name's 255 bytes.
    std::string name = "." + path.filename().string().substr(0, 240) + "." + suffix;
    return path.has_parent_path() ? (path.parent_path() / name).string() : name;
}

}

WholeFile::WholeFile(std::string name)
    : m_name(std::move(name))
{
    struct stat status {};
    bool exists = false;
    m_error = resolve(m_name, m_target, status, exists);
    if (m_error != 0)
        return;
    if (exists && !S_ISREG(status.st_mode)) {
        // A device or a pipe takes the bytes as they come, and a folder refuses them as a
        // plain create does.
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_fd < 0)
            m_error = errno;
        else
            m_stream.emplace(m_fd);
        return;
    }
    // A file that could not be opened for writing is not replaced either.
    if (exists && ::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0) {
        m_error = errno;
        return;
    }
    std::lock_guard lock(pending_lock());
    for (int attempt = 0;; ++attempt) {
        std::string temporary = temporary_beside(m_target);
        // Mode 0666 less the umask, as a plain create gives.
        m_fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_temporary = std::move(temporary);
            break;
        }
        if (errno != EEXIST || attempt == 100) {
            m_error = errno;
            return;
        }
    }
    // What replaces a file keeps its permissions, as writing over it would.
    if (exists)
        ::fchmod(m_fd, status.st_mode & 0777);
    pending().push_back({ m_temporary, m_name });
    m_stream.emplace(m_fd);
}

WholeFile::~WholeFile()
{
    m_stream.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_temporary.empty()) {
        std::lock_guard lock(pending_lock());
        ::unlink(m_temporary.c_str());
        forget_temporary();
    }
}

int WholeFile::commit()
{
    int error = 0;
    if (!m_stream->flush())
        error = m_stream->error() != 0 ? m_stream->error() : EIO;
    m_stream.reset();
    // Renamed before its blocks reach the disk, a crash could leave the name empty.
    if (error == 0 && !m_temporary.empty() && ::fdatasync(m_fd) != 0)
        error = errno;
    // Closing reports what a delayed write (NFS, a full quota) could not do.
    if (::close(std::exchange(m_fd, -1)) != 0 && error == 0)
        error = errno;
    if (m_temporary.empty())
        return error;
    std::lock_guard lock(pending_lock());
    if (error == 0 && ::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(m_temporary.c_str());
    forget_temporary();
    return error;
}

void WholeFile::forget_temporary()
{
    auto& files = pending();
    std::erase_if(files, [&](Pending const& p) { return p.temporary == m_temporary; });
    m_temporary.clear();
}

std::vector<std::string> WholeFile::abandon_all()
{
    // Kept locked: nothing is to be created or renamed any more.
    pending_lock().lock();
    std::vector<std::string> names;
    for (Pending const& file : pending()) {
        ::unlink(file.temporary.c_str());
        names.push_back(file.name);
    }
    return names;
}

}
