/*
 * Puts a std::ostream on a file descriptor through a fixed buffer. Small writes collect there
 * until it fills or is flushed, while large ones go straight to the descriptor after what was
 * waiting, which keeps the bytes in order. Both paths end in one loop that finishes short writes,
 * and the first errno is kept for write_failure() to put into words.
 */
#include "OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace render {

OutputFile::Buffer::Buffer(int fd)
    : m_fd(fd)
{
    setp(m_bytes.data(), m_bytes.data() + m_bytes.size());
}

int write_fully(int fd, char const* bytes, std::size_t count)
{
    while (count > 0) {
        ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        bytes += n;
        count -= std::size_t(n);
    }
    return 0;
}

bool OutputFile::Buffer::write_all(char const* bytes, std::size_t count)
{
    int error = write_fully(m_fd, bytes, count);
    // Later failures often follow from the first, so the first reason stays.
    if (error != 0 && m_error == 0)
        m_error = error;
    return error == 0;
}

bool OutputFile::Buffer::drain()
{
    bool written = write_all(pbase(), std::size_t(pptr() - pbase()));
    // The buffer is emptied even after a failure: the unwritten bytes are dropped, and later
    // output still finds room.
    setp(m_bytes.data(), m_bytes.data() + m_bytes.size());
    return written;
}

OutputFile::Buffer::int_type OutputFile::Buffer::overflow(int_type c)
{
    if (!drain())
        return traits_type::eof();
    // A call with eof asks just for the drain and brings no character to store.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize OutputFile::Buffer::xsputn(char const* bytes, std::streamsize count)
{
    if (count < epptr() - pptr()) {
        std::memcpy(pptr(), bytes, std::size_t(count));
        pbump(int(count));
        return count;
    }
    if (!drain())
        return 0;
    // After the drain the whole 65536 bytes are free, so 65535 bytes are copied and 65536 go out
    // directly.
    if (count < epptr() - pptr()) {
        std::memcpy(pptr(), bytes, std::size_t(count));
        pbump(int(count));
        return count;
    }
    // As large as the buffer or larger: copying it there first would only cut it up.
    return write_all(bytes, std::size_t(count)) ? count : 0;
}

int OutputFile::Buffer::sync()
{
    return drain() ? 0 : -1;
}

OutputFile::OutputFile(int fd)
    : std::ostream(nullptr)
    , m_buffer(fd)
{
    // The buffer is a member, built after the stream base, so it is attached here; this also
    // clears the bad state a null buffer sets.
    rdbuf(&m_buffer);
}

OutputFile::~OutputFile()
{
    flush();
}

void OutputFile::widen_pipe()
{
    struct stat status;
    if (::fstat(fd(), &status) != 0 || !S_ISFIFO(status.st_mode))
        return;
    int most = 1 << 20; // the kernel's default bound
    if (std::FILE* bound = std::fopen("/proc/sys/fs/pipe-max-size", "re")) {
        if (std::fscanf(bound, "%d", &most) != 1)
            most = 1 << 20;
        std::fclose(bound);
    }
    int now = ::fcntl(fd(), F_GETPIPE_SZ);
    if (now < 0)
        return;
    // Past a user's share of pipe memory the kernel refuses (EPERM): try less.
    for (int size = most; size > now; size /= 2) {
        // From 1048576 with a 65536-byte pipe, this tries 1048576, 524288, 262144 and 131072, then
        // gives up.
        if (::fcntl(fd(), F_SETPIPE_SZ, size) >= 0)
            return;
    }
}

std::string write_failure(std::ostream const& out)
{
    auto const* file = dynamic_cast<OutputFile const*>(&out);
    if (file && file->error() != 0)
        return std::strerror(file->error());
    return "the stream failed";
}

}
