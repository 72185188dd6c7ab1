/*
 * Turns the tool's argument words into one command's run and an exit status. A constant table
 * pairs each command's name with its help text, options and function, and both the dispatch and
 * the usage lines read from it. run_tool parses the words up to the command name, looks the name
 * up and hands the rest to run_command, which parses them against that command's own options and
 * calls its function. Normal returns after writing to `out` go through finish, whose flush decides
 * whether the status stands.
 */
#include "Commands.h"

#include "CommandLine.h"
#include "OutputFile.h"
#include "Signals.h"

#include <animation/PlayRun.h>
#include <graphics/Error.h>
#include <varnholm/Version.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>

namespace render {

namespace {

constexpr std::string_view program = "varnholm-render";

constexpr Option frames_option { "frames", "LIST", "which frames, by default all of them" };
constexpr Option out_option { "out", "DIR", "the folder to write into, made if missing; by default the current one" };
constexpr Option dir_option { "dir", "DIR", "load the pictures from DIR instead of the current folder" };

// The command table holds only spans over these arrays, so they must have static storage and stand
// before it.
constexpr std::array trace_options { frames_option, dir_option };
constexpr std::array frames_options { frames_option, out_option, dir_option };
constexpr std::array movie_options {
    frames_option,
    Option { "fps", "N", "frames a second, 1 to 240; by default 60" },
    Option { "scale", "F", "F times the size, above 0 and at most 1 (a box filter); by default 1" },
    dir_option,
};
static_assert(movie_max_fps == 240, "--fps's help gives the bound");

constexpr std::string_view movie_summary
    = "Writes the listed frames, in the run's order, as one movie:\n"
      "  OUT.webp    an animated lossless WebP that loops; at scale 1 each frame is exactly\n"
      "              the picture `frames` writes for it\n"
      "  OUT.y4m, -  a YUV4MPEG2 stream, 4:4:4, into the file or to standard output, for a\n"
      "              video encoder:  varnholm-render movie - | ffmpeg -i - fly-in.mp4\n"
      "              (add -pix_fmt yuv420p for players that take only 4:2:0 video); colours\n"
      "              go through the BT.601 matrix into limited range (Y 16 to 235), which\n"
      "              is what ffmpeg assumes for such a stream\n"
      "The program itself drew each frame as fast as the machine allowed and then counted\n"
      "down a fixed busy loop, so its pace depended on the machine; a movie's pace is --fps.\n"
      "A smaller movie (--scale) makes each pixel the mean of the area it covers, a box\n"
      "filter; at 1 nothing is resampled. Every fourth frame, for instance:\n"
      "  --frames $(seq -s, 0 4 700)\n"
      "A picture that cannot be loaded ends the movie with the frame it stopped, drawn as\n"
      "far as it got, as the window shows it; the message goes to standard error and the\n"
      "status is 1. On a terminal, standard error shows the frames done and the time taken.";

// As the manual's EXIT STATUS says it.
constexpr std::string_view exit_statuses
    = "Exit status: 0 on success; 1 if a picture could not be read or a file could not be\n"
      "written; 2 on a wrong command line.\n";

// An array of one because parse_options takes a span. --help is not listed here or in the arrays
// above, since parse_options adds it to every table.
constexpr std::array version_option { Option { "version", "", "print the version" } };

// The count is written out: a row too many does not compile, but a row removed without lowering it
// leaves an empty command whose `run` is null.
constexpr std::array<Command, 5> command_table { {
    { "trace", "", "Prints every drawing call of the listed frames, one per line.", trace_options, run_trace },
    { "frames", "", "Writes each listed frame as DIR/frame-NNN.png, as the window would show it.", frames_options,
        run_frames },
    { "movie", "OUT.webp|OUT.y4m|-", movie_summary, movie_options, run_movie },
    { "check", "FILE...", "Tells for each BMP file its size and format, or the message the program would show for it.",
        {}, run_check },
    { "decode", "FILE OUT.png", "Writes the picture of a BMP file as a PNG file, or to standard output if OUT.png is -.",
        {}, run_decode },
} };

Command const* find(std::string_view name)
{
    // Names match whole and case-sensitively. The pointer goes into the constant table, so it
    // stays valid for the whole process; an unknown name gives null.
    auto found = std::find_if(command_table.begin(), command_table.end(), [&](Command const& c) { return c.name == name; });
    return found == command_table.end() ? nullptr : &*found;
}

std::string frame_list_note()
{
    return "LIST is frame numbers and ranges from 0 to " + std::to_string(animation::frame_count - 1)
        + ", e.g. 0,40,360,500-510,700\n";
}

bool has_option(Command const& command, std::string_view name)
{
    return std::any_of(command.options.begin(), command.options.end(), [&](Option const& o) { return o.name == name; });
}

// What became of the output: flushed, or reported on `err` with why it could not be written.
int finish(std::ostream& out, std::ostream& err, std::string_view who, int status)
{
    // A stream that failed earlier stays failed, so this also catches writes the command itself
    // never checked. A failure replaces whatever status was passed in, so even a 2 becomes 1.
    if (out.flush())
        return status;
    err << who << ": cannot write to standard output: " << write_failure(out) << '\n';
    return 1;
}

int run_command(Command const& command, std::span<std::string const> args, std::ostream& out, std::ostream& err)
{
    std::string who = std::string(program) + " " + std::string(command.name);
    Arguments parsed;
    // Options may follow operands here: "movie - --fps 30" gives the operand "-" and fps "30".
    switch (parse_options(who, command.options, args, Operands::Anywhere, parsed, err)) {
    case Parsed::Refused:
        return 2;
    case Parsed::Help:
        out << help_text(command);
        return finish(out, err, who, 0);
    case Parsed::Run:
        break;
    }
    set_signal_speaker(who);
    int status;
    try {
        // The function's own status still passes through finish below; only an exception skips it.
        status = command.run(parsed, out, err);
    } catch (std::exception const& error) {
        // What a command does not catch itself, such as memory running out outside a load.
        out.flush();
        // The flush comes first so that on a shared terminal the output made so far precedes the
        // message. Its result changes nothing, as the status is 1 either way.
        err << who << ": " << gfx::error_message(error) << '\n';
        return 1;
    }
    return finish(out, err, who, status);
}

}

std::optional<std::string> Arguments::last(std::string_view name) const
{
    // Searching from the back makes the later one win: "--fps 30 --fps 50" gives "50". An option
    // without a value is stored with an empty string, so callers test whether the optional is set,
    // not its text.
    for (auto it = options.rbegin(); it != options.rend(); ++it)
        if (it->first == name)
            return it->second;
    return std::nullopt;
}

std::span<Command const> commands()
{
    return command_table;
}

std::string usage_line(Command const& command)
{
    std::string line = std::string(program) + " " + std::string(command.name);
    // For `trace` this builds "varnholm-render trace [--frames LIST] [--dir DIR]"; an option with
    // no value shows its name alone.
    for (Option const& option : command.options)
        line += " [--" + std::string(option.name) + (option.value.empty() ? "" : " " + std::string(option.value)) + "]";
    if (!command.operands.empty())
        line += " " + std::string(command.operands);
    return line + "\n";
}

std::string usage_text()
{
    std::string text;
    // `text` is empty only for the first command; the others get seven spaces, the width of
    // "usage: ", so that the lines align.
    for (Command const& command : command_table)
        text += (text.empty() ? "usage: " : "       ") + usage_line(command);
    text += "       " + std::string(program) + " --help | --version | COMMAND --help\n";
    text += frame_list_note();
    text += "--dir DIR loads the pictures from DIR instead of the current folder\n";
    return text;
}

std::string tool_help_text()
{
    return usage_text() + std::string(exit_statuses);
}

std::string help_text(Command const& command)
{
    std::string text = "usage: " + usage_line(command) + std::string(command.summary) + "\n\nOptions:\n";
    std::size_t width = std::string_view("--help").size();
    auto shown = [](Option const& o) { return "--" + std::string(o.name) + (o.value.empty() ? "" : " " + std::string(o.value)); };
    // The widest entry must be known before the first line is made: `line` subtracts each name's
    // size from it, and that unsigned difference would wrap if a name were wider.
    for (Option const& option : command.options)
        width = std::max(width, shown(option).size());
    auto line = [&](std::string const& name, std::string_view help) {
        // For `movie` the widest is "--frames LIST" at 13, so "--help" is padded with 13 - 6 + 2 =
        // 9 spaces and each help text starts after 17 characters.
        text += "  " + name + std::string(width - name.size() + 2, ' ') + std::string(help) + "\n";
    };
    for (Option const& option : command.options)
        line(shown(option), option.help);
    line("--help", "print this help");
    // Only commands that take --frames show LIST, so `check` and `decode` go without the note.
    if (has_option(command, frames_option.name))
        text += frame_list_note();
    return text;
}

std::ostream& report(std::ostream& err, std::string_view command)
{
    // The line is left open; the caller adds the message and the newline.
    return err << program << " " << command << ": ";
}

void print_usage(std::ostream& err, std::string_view name)
{
    if (Command const* command = find(name))
        err << "usage: " << usage_line(*command);
}

int run_tool(std::span<std::string const> args, std::ostream& out, std::ostream& err)
{
    Arguments top;
    // Parsing stops at the command's name, so in "movie --fps 30 -" the --fps stays among the
    // operands for run_command to parse. Otherwise it would be refused here, where only --version
    // and --help are known.
    switch (parse_options(program, version_option, args, Operands::EndTheOptions, top, err)) {
    case Parsed::Refused:
        err << usage_text();
        return 2;
    case Parsed::Help:
        out << tool_help_text();
        return finish(out, err, program, 0);
    case Parsed::Run:
        break;
    }
    // This comes before the operands are looked at, so "--version movie" prints the version and
    // runs nothing.
    if (top.last("version")) {
        out << program << " " << varnholm::version << '\n';
        return finish(out, err, program, 0);
    }
    if (top.operands.empty()) {
        err << usage_text();
        return 2;
    }
    std::string_view name = top.operands.front();
    // Leaving out the first word needs a non-empty list, which the check above ensures. `name` and
    // `rest` point into `top`, which outlives the command's run.
    std::span<std::string const> rest = std::span(top.operands).subspan(1);
    if (Command const* command = find(name))
        return run_command(*command, rest, out, err);
    // "help" is not in the table, so it is tried only after the lookup fails. "help movie" prints
    // what "movie --help" does; words after the first are ignored.
    if (name == "help") {
        Command const* about = rest.empty() ? nullptr : find(rest.front());
        if (!rest.empty() && !about) {
            err << program << ": unknown command \"" << rest.front() << "\"\n" << usage_text();
            return 2;
        }
        out << (about ? help_text(*about) : tool_help_text());
        return finish(out, err, program, 0);
    }
    err << program << ": unknown command \"" << name << "\"\n" << usage_text();
    return 2;
}

}
