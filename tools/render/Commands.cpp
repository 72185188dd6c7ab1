#include "Commands.h"

#include <animation/PlayRun.h>

#include <algorithm>
#include <array>

namespace render {

namespace {

constexpr std::array<Command, 4> command_table { {
    { "trace", "[--frames LIST] [--dir DIR]", run_trace },
    { "frames", "[--frames LIST] [--out DIR] [--dir DIR]", run_frames },
    { "check", "FILE...", run_check },
    { "decode", "FILE OUT.png", run_decode },
} };

constexpr std::string_view program = "varnholm-render";

Command const* find(std::string_view name)
{
    auto found = std::find_if(command_table.begin(), command_table.end(), [&](Command const& c) { return c.name == name; });
    return found == command_table.end() ? nullptr : &*found;
}

std::string usage_line(Command const& command)
{
    return std::string(program) + " " + std::string(command.name) + " " + std::string(command.usage) + "\n";
}

}

std::span<Command const> commands()
{
    return command_table;
}

std::string usage_text()
{
    std::string text;
    for (Command const& command : command_table)
        text += (text.empty() ? "usage: " : "       ") + usage_line(command);
    text += "LIST is frame numbers and ranges from 0 to " + std::to_string(animation::frame_count - 1) + ", e.g. 0,40,360,500-510,700\n";
    text += "--dir DIR loads the pictures from DIR instead of the current folder\n";
    return text;
}

void print_usage(std::ostream& err, std::string_view name)
{
    if (Command const* command = find(name))
        err << "usage: " << usage_line(*command);
}

int run_tool(std::span<std::string const> args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        err << usage_text();
        return 2;
    }
    std::string_view name = args.front();
    if (Command const* command = find(name))
        return command->run(args.subspan(1), out, err);
    if (name == "--help" || name == "-h" || name == "help") {
        out << usage_text();
        return 0;
    }
    err << program << ": unknown command \"" << name << "\"\n" << usage_text();
    return 2;
}

}
