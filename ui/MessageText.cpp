/*
 * Prepares message text for display by ending it with a full stop where needed and cutting it into
 * lines.
 */
#include "MessageText.h"

namespace ui {

std::string message_box_text(std::string_view message)
{
    // "Failed" becomes "Failed.", while "Done!" stays, as '!' sorts below '.'.
    std::string text(message);
    // Compared as an unsigned byte, so a UTF-8 trail byte counts as "above '.'".
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}

std::vector<std::string> split_lines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        lines.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return lines;
        // After a final '\n' this equals the text's size, which substr accepts, so "a\n" gives "a"
        // and an empty line.
        start = end + 1;
    }
}

}
