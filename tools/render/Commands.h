#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace render {

// A command of varnholm-render. `run` gets the arguments after the command's name and
// returns the process's exit status: 0 done, 1 failed, 2 bad arguments.
struct Command {
    std::string_view name;
    // The arguments as the usage text shows them, after the name.
    std::string_view usage;
    int (*run)(std::span<std::string const> args, std::ostream& out, std::ostream& err);
};

// Every command, in the order the usage text lists them.
std::span<Command const> commands();

// "usage: varnholm-render ..." for every command, then what LIST and --dir mean.
std::string usage_text();

// The usage line of one command of the table.
void print_usage(std::ostream& err, std::string_view command);

// The whole tool: `args` are the command-line arguments after the program's name.
int run_tool(std::span<std::string const> args, std::ostream& out, std::ostream& err);

// `trace [--frames LIST] [--dir DIR]`: every surface call of the listed frames, one per
// line after a "frame N" line; a failed picture load ends it with an "error MESSAGE" line
// and status 1.
int run_trace(std::span<std::string const> args, std::ostream& out, std::ostream& err);

// `frames [--frames LIST] [--out DIR] [--dir DIR]`: writes DIR/frame-NNN.png for each listed
// frame; a frame whose picture fails to load is written as far as it got, and ends the
// command with status 1.
int run_frames(std::span<std::string const> args, std::ostream& out, std::ostream& err);

// `check FILE...`: one line per file, either its picture format or the text the program's
// message box would show for it. Returns 1 if any file failed.
int run_check(std::span<std::string const> args, std::ostream& out, std::ostream& err);

// `decode FILE OUT.png`: writes the decoded picture as an 8-bit RGB PNG. An empty picture
// is reported and nothing is written. Returns 1 if the file fails to load or the PNG cannot
// be written.
int run_decode(std::span<std::string const> args, std::ostream& out, std::ostream& err);

}
