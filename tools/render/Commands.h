#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace render {

// An option of a command, given as "--NAME VALUE" or "--NAME=VALUE", or as "--NAME" alone
// when it takes no value.
struct Option {
    std::string_view name;
    // The value as the usage text shows it ("LIST"); empty for an option without one.
    std::string_view value;
    std::string_view help;
};

// A command's arguments once its options are parsed.
struct Arguments {
    // In the order given, without the leading "--".
    std::vector<std::pair<std::string, std::string>> options;
    // Everything that is not an option, and everything after "--".
    std::vector<std::string> operands;

    // The value of the last --NAME given: a later one overrides an earlier one.
    std::optional<std::string> last(std::string_view name) const;
};

// A command of varnholm-render. `run` returns the process's exit status: 0 done, 1 failed,
// 2 bad arguments.
struct Command {
    std::string_view name;
    // The operands as the usage text shows them, after the options.
    std::string_view operands;
    // What the command does, for its --help.
    std::string_view summary;
    std::span<Option const> options;
    int (*run)(Arguments const& args, std::ostream& out, std::ostream& err);
};

// Every command, in the order the usage text lists them.
std::span<Command const> commands();

// "usage: varnholm-render ..." for every command, then what LIST and --dir mean.
std::string usage_text();

// What --help prints: the usage and the exit statuses.
std::string tool_help_text();

// The usage line of one command.
std::string usage_line(Command const&);

// What COMMAND --help prints: its usage, what it does, its options.
std::string help_text(Command const&);

// Prints the usage line of the command called `name`, for a command refusing its operands.
void print_usage(std::ostream& err, std::string_view name);

// Starts a line on `err` that names who speaks: "varnholm-render COMMAND: ".
std::ostream& report(std::ostream& err, std::string_view command);

// The whole tool: `args` are the command-line arguments after the program's name. Every
// command's output is flushed before it returns; output that could not be written is
// reported on `err` and gives status 1.
int run_tool(std::span<std::string const> args, std::ostream& out, std::ostream& err);

// `trace [--frames LIST] [--dir DIR]`: every surface call of the listed frames, one per
// line after a "frame N" line; a failed picture load ends it with an "error MESSAGE" line,
// a report on `err`, and status 1.
int run_trace(Arguments const& args, std::ostream& out, std::ostream& err);

// `frames [--frames LIST] [--out DIR] [--dir DIR]`: writes DIR/frame-NNN.png for each listed
// frame, making DIR if missing; a frame whose picture fails to load is written as far as it
// got, and ends the command with status 1.
int run_frames(Arguments const& args, std::ostream& out, std::ostream& err);

// `movie [--frames LIST] [--fps N] [--scale F] [--dir DIR] OUT`: the listed frames as an
// animated lossless WebP (OUT.webp) or a YUV4MPEG2 stream (OUT.y4m, or - for `out`). A failed
// picture load ends the movie with that frame as far as it was drawn, the movie so far
// written whole, and status 1; so does an output that cannot be written. Every file the
// commands write appears whole or not at all: until it is complete, what its name held
// stays as it was.
int run_movie(Arguments const& args, std::ostream& out, std::ostream& err);
// The most frames a second a movie takes: a few times what screens show.
inline constexpr int movie_max_fps = 240;

// `check FILE...`: one line per file, either its picture format or the text the program's
// message box would show for it; each failure is also reported on `err`. Returns 1 if any
// file failed.
int run_check(Arguments const& args, std::ostream& out, std::ostream& err);

// `decode FILE OUT.png`: writes the decoded picture as an 8-bit RGB PNG, to standard output
// when OUT.png is "-". An empty picture is reported and nothing is written. Returns 1 if
// the file fails to load or the PNG cannot be written.
int run_decode(Arguments const& args, std::ostream& out, std::ostream& err);

}
