#pragma once

#include <array>
#include <ostream>
#include <streambuf>
#include <string>

namespace render {

// A stream onto an open file descriptor, such as standard output, that remembers why the
// first write failed: a std::ostream keeps only that it failed. Small writes are gathered;
// a large one, such as a movie's frame, goes to the file in one piece.
class OutputFile : public std::ostream {
public:
    explicit OutputFile(int fd);
    ~OutputFile() override;

    int fd() const { return m_buffer.fd(); }

    // The errno of the first failed write, 0 if none failed.
    int error() const { return m_buffer.error(); }

    // If the file is a pipe, raises what it holds to the system's most (a 64 KiB pipe in
    // front of a video encoder costs a stream most of its time in the kernel); keeps the
    // pipe as it is where that is not allowed.
    void widen_pipe();

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(int fd);
        int fd() const { return m_fd; }
        int error() const { return m_error; }

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(char const* bytes, std::streamsize count) override;
        int sync() override;

    private:
        bool write_all(char const* bytes, std::size_t count);
        bool drain();

        int m_fd;
        int m_error { 0 };
        std::array<char, 1 << 16> m_bytes;
    };

    Buffer m_buffer;
};

// Writes all of `bytes` to `fd`, past short writes and interruptions; returns 0 or the errno
// of the write that failed (EIO for one that wrote nothing).
int write_fully(int fd, char const* bytes, std::size_t count);

// Why `out` could not be written, in the system's words where it is an OutputFile.
std::string write_failure(std::ostream const& out);

}
