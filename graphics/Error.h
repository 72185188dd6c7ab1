#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace gfx {

// Why a picture failed to load; each cause has one message text: the original platform's
// French resource text, or this system's own text where the original shows the system's.
enum class ErrorCause {
    CannotOpen,    // the file cannot be opened for reading
    ReadError,     // the stream ended before a header or the colour table was complete
    InvalidBitmap, // not a BMP, or a BMP the system would refuse to create
    OutOfMemory,   // the system refused the memory for the picture or its file's bytes
};

class BitmapError : public std::exception {
public:
    // `detail` is the file name for CannotOpen and ignored otherwise. `os_error` is the errno
    // of the system call that failed, 0 when the file was read but is not a picture we take.
    BitmapError(ErrorCause cause, std::string_view detail = {}, int os_error = 0);

    ErrorCause cause() const { return m_cause; }
    int os_error() const { return m_os_error; }
    std::string const& message() const { return m_message; }
    char const* what() const noexcept override { return m_message.c_str(); }

private:
    ErrorCause m_cause;
    int m_os_error;
    std::string m_message;
};

// The system's own text for running out of memory: strerror(ENOMEM), "Cannot allocate
// memory" with glibc.
std::string out_of_memory_message();

// What the user is told for an error escaping a picture load: its message, or for a refused
// allocation the system's text; never an exception's type name.
std::string error_message(std::exception const&);

// One line for a person at a terminal on why loading the picture at `path` failed: "cannot
// open PATH: No such file or directory", the system's reason where there is one, else the
// error's message. `error` is whatever the load threw, std::bad_alloc included.
std::string describe_load_failure(std::string_view path, std::exception const& error);

}
