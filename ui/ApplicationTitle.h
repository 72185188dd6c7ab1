#pragma once

#include <string>
#include <string_view>

namespace ui {

// The file name of `executable_path` without its directory.
std::string executable_base_name(std::string_view executable_path);

// The application's title as the original platform derives it from its executable: the
// file name cut at the first '.', its first character kept and the rest in lower case.
std::string application_title(std::string_view executable_path);

// The running program's executable, or `fallback` if the system cannot say.
std::string running_executable(std::string_view fallback);

}
