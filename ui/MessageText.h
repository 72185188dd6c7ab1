#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ui {

// The text a message box shows for an error message: a full stop is appended unless the
// message is empty or already ends in a character whose code is at most that of '.'.
std::string message_box_text(std::string_view message);

// The lines of a box's text, split at each '\n'; an empty text is one empty line.
std::vector<std::string> split_lines(std::string_view text);

}
