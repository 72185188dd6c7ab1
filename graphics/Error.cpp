/*
 * Turns a failed picture load into text in two steps: a BitmapError fixes its message from the
 * cause when built, and describe_load_failure later combines cause, errno and path into a terminal
 * line. Running out of memory gives the same system text by either route.
 */
#include "Error.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

namespace gfx {

namespace {

std::string message_for(ErrorCause cause, std::string_view detail)
{
    switch (cause) {
    case ErrorCause::CannotOpen:
        return "Impossible d'ouvrir le fichier " + std::string(detail);
    case ErrorCause::ReadError:
        return "Erreur de lecture du flux";
    case ErrorCause::InvalidBitmap:
        return "Image bitmap incorrecte";
    case ErrorCause::OutOfMemory:
        return out_of_memory_message();
    }
    // Reached only by a value outside the enumerators; with no default above, compilers can warn
    // about an unhandled new cause.
    return "Image bitmap incorrecte";
}

}

BitmapError::BitmapError(ErrorCause cause, std::string_view detail, int os_error)
    : m_cause(cause)
    , m_os_error(os_error)
    , m_message(message_for(cause, detail))
{
}

std::string out_of_memory_message()
{
    return std::generic_category().message(ENOMEM);
}

std::string error_message(std::exception const& error)
{
    if (dynamic_cast<std::bad_alloc const*>(&error))
        return out_of_memory_message();
    return error.what();
}

std::string describe_load_failure(std::string_view path, std::exception const& error)
{
    std::string file(path);
    if (auto const* bitmap = dynamic_cast<BitmapError const*>(&error)) {
        int os_error = bitmap->os_error();
        switch (bitmap->cause()) {
        case ErrorCause::CannotOpen:
            // Opened but refused: a FIFO, a device or a socket.
            return "cannot open " + file + ": " + (os_error ? std::strerror(os_error) : "not a regular file");
        case ErrorCause::ReadError:
            if (os_error)
                return "cannot read " + file + ": " + std::strerror(os_error);
            // No errno means no system reason to add, so the general form below serves: "cannot
            // load a.bmp: Erreur de lecture du flux".
            break;
        case ErrorCause::InvalidBitmap:
        case ErrorCause::OutOfMemory:
            break;
        }
    }
    return "cannot load " + file + ": " + error_message(error);
}

}
