#pragma once

#include <optional>
#include <string>
#include <variant>

// What the command line asks of the program. With no arguments it runs as it always has:
// on $DISPLAY, its pictures opened by their bare names in the working directory, its frames
// following each other as fast as they are drawn.
struct ProgramOptions {
    std::string display; // empty: $DISPLAY
    std::string picture_folder { "." };
    std::optional<int> frames_per_second;
};

// Parses the arguments with getopt_long_only, so "--fps 60", "--fps=60" and "-fps 60" are
// the same. --help and --version print on standard output and give status 0,
// a bad argument (a --dir that is not a folder among them) prints the problem and the usage
// on standard error and gives status 2;
// either way the program ends with that status instead of running. `program` is how the
// program names itself in its messages.
std::variant<ProgramOptions, int> parse_command_line(std::string const& program, int argc, char* argv[]);
