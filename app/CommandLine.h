#pragma once

#include <optional>
#include <string>
#include <variant>

// What the command line asks of the program. With no arguments it runs as it always has:
// on $DISPLAY, or on the Wayland compositor of $WAYLAND_DISPLAY where that is set and
// answers, its pictures opened by their bare names in the working directory, its frames
// following each other as fast as they are drawn.
struct ProgramOptions {
    // Where the window opens (--platform). `Either`: Wayland if WAYLAND_DISPLAY is set and
    // the compositor answers, else X11; naming an X display with --display chooses X11.
    enum class Desktop { Either, Wayland, X11 };
    Desktop desktop { Desktop::Either };
    std::string display; // empty: $DISPLAY
    std::string picture_folder { "." };
    std::optional<int> frames_per_second;
    int scale { 1 }; // on X11, screen pixels per window pixel across and down
};

// Parses the arguments with getopt_long_only, so "--fps 60", "--fps=60" and "-fps 60" are
// the same. --help and --version print on standard output and give status 0,
// a bad argument (a --dir that is not a folder among them) prints the problem and the usage
// on standard error and gives status 2;
// either way the program ends with that status instead of running. `program` is how the
// program names itself in its messages.
std::variant<ProgramOptions, int> parse_command_line(std::string const& program, int argc, char* argv[]);
