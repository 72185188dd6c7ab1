/*
 * Turns the argument vector into a filled ProgramOptions, or into the exit status to end with.
 * Values are checked as the loop meets them, so the first bad one ends the parse; a clash between
 * two options is looked for only after the loop. getopt keeps its place in the global optind,
 * which is not reset here, so a second call would carry on where the first stopped.
 */
#include "CommandLine.h"

#include <varnholm/Version.h>

#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <getopt.h>
#include <string_view>

namespace {

constexpr char usage_format[] = "usage: %s [--display NAME] [--dir DIR] [--fps N] [--scale N] [--platform NAME]\n";

// Faster than a frame can be drawn on most machines: beyond it --fps would mean nothing.
constexpr int max_frames_per_second = 1000;
// The window at 8 times covers an 8K screen.
constexpr int max_scale = 8;

// A printf format: its two %d take max_frames_per_second and then max_scale, in that order, and a
// literal percent sign added here would have to be doubled.
constexpr char help_format[] = "Shows the window \"Coming in Varnholm\"; Play, or Enter, plays the fly-in.\n"
                             "The pictures VHstatueliberte3.bmp and vuetresbeaumodele2.bmp are read from\n"
                             "the current folder, or from the one --dir names.\n"
                             "On a Wayland desktop (WAYLAND_DISPLAY set) the window opens there, else on\n"
                             "the X display.\n"
                             "\n"
                             "Options:\n"
                             "  --display NAME   the X display to use instead of $DISPLAY (and so X11)\n"
                             "  --dir DIR        read the pictures from DIR instead of the current folder\n"
                             "  --fps N          at most N frames a second (1 to %d), to watch the fly-in;\n"
                             "                   by default each frame follows the one before at once\n"
                             "  --scale N        on X11, the window N times as large (1 to %d), each of its\n"
                             "                   pixels N by N; on Wayland the compositor's scale decides\n"
                             "  --platform NAME  wayland or x11: open the window there only, x11 also on a\n"
                             "                   Wayland desktop\n"
                             "  --help           print this help\n"
                             "  --version        print the version\n";

// Starting at 256 keeps these values clear of the characters getopt returns itself, ':' and '?'.
enum : int { display_option = 256, dir_option, fps_option, scale_option, platform_option, help_option, version_option };

// With a null third field getopt returns the fourth, and the row of zeros ends the table.
// Unambiguous abbreviations match too: --disp is --display, but --di fits two names and is
// refused.
constexpr option long_options[] = {
    { "display", required_argument, nullptr, display_option },
    { "dir", required_argument, nullptr, dir_option },
    { "fps", required_argument, nullptr, fps_option },
    { "scale", required_argument, nullptr, scale_option },
    { "platform", required_argument, nullptr, platform_option },
    { "help", no_argument, nullptr, help_option },
    { "version", no_argument, nullptr, version_option },
    { nullptr, 0, nullptr, 0 },
};

// A whole number from 1 to `maximum`, all of `text`.
std::optional<int> whole_number(std::string_view text, int maximum)
{
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that cannot belong to the number, so "60x" leaves
    // end short of the text; "99999999999" sets error, and "-5" parses but falls below 1.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1 || value > maximum)
        return std::nullopt;
    return value;
}

// Checked at start-up, so that a mistyped folder is told at once rather than at Play.
std::optional<std::string> picture_folder_problem(std::string const& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::file_status status = fs::status(folder, error);
    // Tested before error, because a missing path can set that as well and would then get the
    // vaguer message. status follows links, so a link to a folder passes.
    if (status.type() == fs::file_type::not_found)
        return "picture folder \"" + folder + "\" does not exist";
    if (error)
        return "cannot reach the picture folder \"" + folder + "\": " + error.message();
    if (!fs::is_directory(status))
        return "picture folder \"" + folder + "\" is not a folder";
    return std::nullopt;
}

// --help and --version: output that cannot be written is a failure too.
int printed(std::string const& program)
{
    // Output may be buffered, so a full disk may show only at the flush; ferror also catches a
    // write that failed earlier.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program.c_str(), std::strerror(errno));
    return 1;
}

}

std::variant<ProgramOptions, int> parse_command_line(std::string const& program, int argc, char* argv[])
{
    auto refuse = [&](std::string const& problem) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), problem.c_str());
        std::fprintf(stderr, usage_format, program.c_str());
        return 2;
    };
    ProgramOptions options;
    // Silences getopt's own messages, leaving the wording to refuse.
    opterr = 0;
    // The option string holds no short options; its colon makes a missing value come back as ':'
    // instead of '?', so the two get different messages.
    while (true) {
        // Long options with one dash as well, "-display NAME" as X programs take it.
        int got = getopt_long_only(argc, argv, ":", long_options, nullptr);
        if (got == -1)
            break;
        switch (got) {
        case display_option:
            options.display = optarg;
            break;
        case dir_option:
            if (auto problem = picture_folder_problem(optarg))
                return refuse(*problem);
            options.picture_folder = optarg;
            break;
        case fps_option:
            // A repeated option overwrites the earlier value, yet both are checked: --fps 0 --fps
            // 60 is refused at the 0.
            options.frames_per_second = whole_number(optarg, max_frames_per_second);
            if (!options.frames_per_second)
                return refuse("--fps takes a whole number of frames per second from 1 to "
                    + std::to_string(max_frames_per_second) + ", not \"" + optarg + "\"");
            break;
        case scale_option:
            if (auto scale = whole_number(optarg, max_scale))
                options.scale = *scale;
            else
                return refuse("--scale takes a whole number from 1 to " + std::to_string(max_scale) + ", not \"" + optarg + "\"");
            break;
        case platform_option:
            if (std::string_view(optarg) == "wayland")
                options.desktop = ProgramOptions::Desktop::Wayland;
            else if (std::string_view(optarg) == "x11")
                options.desktop = ProgramOptions::Desktop::X11;
            else
                return refuse("--platform takes wayland or x11, not \"" + std::string(optarg) + "\"");
            break;
        // Acts as soon as it is met: a bad option before --help is refused, one after it is not
        // read.
        case help_option:
            std::printf(usage_format, program.c_str());
            std::printf(help_format, max_frames_per_second, max_scale);
            return printed(program);
        case version_option:
            std::printf("varnholm %s\n", varnholm::version);
            return printed(program);
        // optind has already moved past the option, so for a lone --fps it is 2 and argv[1] is the
        // one to name.
        case ':':
            return refuse(std::string(argv[optind - 1]) + " needs a value");
        default:
            return refuse("unknown option \"" + std::string(argv[optind - 1]) + "\"");
        }
    }
    if (optind < argc)
        return refuse("unexpected argument \"" + std::string(argv[optind]) + "\"");
    // Waits for the end of the loop so that the order of --display and --platform does not matter.
    // Setting X11 here keeps run_application from trying Wayland, even where WAYLAND_DISPLAY is
    // set.
    if (!options.display.empty()) {
        if (options.desktop == ProgramOptions::Desktop::Wayland)
            return refuse("--display names an X display, and --platform wayland uses none");
        options.desktop = ProgramOptions::Desktop::X11;
    }
    return options;
}
