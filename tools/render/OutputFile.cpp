#include "OutputFile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace render {

OutputFile::Buffer::Buffer(int fd)
    : m_fd(fd)
{
    setp(m_bytes.data(), m_bytes.data() + m_bytes.size());
}

bool OutputFile::Buffer::drain()
{
    char const* next = pbase();
    while (next < pptr()) {
        ssize_t n = ::write(m_fd, next, std::size_t(pptr() - next));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (m_error == 0)
                m_error = n < 0 ? errno : EIO;
            setp(m_bytes.data(), m_bytes.data() + m_bytes.size());
            return false;
        }
        next += n;
    }
    setp(m_bytes.data(), m_bytes.data() + m_bytes.size());
    return true;
}

OutputFile::Buffer::int_type OutputFile::Buffer::overflow(int_type c)
{
    if (!drain())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int OutputFile::Buffer::sync()
{
    return drain() ? 0 : -1;
}

OutputFile::OutputFile(int fd)
    : std::ostream(nullptr)
    , m_buffer(fd)
{
    rdbuf(&m_buffer);
}

OutputFile::~OutputFile()
{
    flush();
}

std::string write_failure(std::ostream const& out)
{
    auto const* file = dynamic_cast<OutputFile const*>(&out);
    if (file && file->error() != 0)
        return std::strerror(file->error());
    return "the stream failed";
}

}
