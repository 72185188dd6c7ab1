#pragma once

#include <array>
#include <ostream>
#include <streambuf>
#include <string>

namespace render {

// A stream onto an open file descriptor, such as standard output, that remembers why the
// first write failed: a std::ostream keeps only that it failed.
class OutputFile : public std::ostream {
public:
    explicit OutputFile(int fd);
    ~OutputFile() override;

    // The errno of the first failed write, 0 if none failed.
    int error() const { return m_buffer.error(); }

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(int fd);
        int error() const { return m_error; }

    protected:
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        bool drain();

        int m_fd;
        int m_error { 0 };
        std::array<char, 1 << 16> m_bytes;
    };

    Buffer m_buffer;
};

// Why `out` could not be written, in the system's words where it is an OutputFile.
std::string write_failure(std::ostream const& out);

}
