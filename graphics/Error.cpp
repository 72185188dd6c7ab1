#include "Error.h"

#include <cerrno>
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
    return "Image bitmap incorrecte";
}

}

BitmapError::BitmapError(ErrorCause cause, std::string_view detail)
    : m_cause(cause)
    , m_message(message_for(cause, detail))
{
}

std::string out_of_memory_message()
{
    return std::generic_category().message(ENOMEM);
}

std::string message_box_text(std::string_view message)
{
    std::string text(message);
    // Compared as an unsigned byte, so a UTF-8 trail byte counts as "above '.'".
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}

}
