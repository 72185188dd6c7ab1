// The program's command line as a user meets it from a terminal: no display is needed to
// ask it for help or to be told off for a bad argument.
#include <gtest/gtest.h>

#include "ProgramProcess.h"

#include <varnholm/Version.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace e2e;
using namespace std::chrono_literals;

// Starts the built program once per argument list, waits for it to end and compares its exit
// status and what it wrote to each output stream. The tests tell three endings apart: 0 for an
// answered question, 2 for arguments refused, and 1 for arguments taken but no display to connect
// to. All of them go through one helper, which gives a run this long to finish.
constexpr auto exit_timeout = 10s;

struct Ran {
    int status;
    std::string out;
    std::string err;
};

// The wait comes first, so the outputs are read once the program has ended or its time is up. A
// run that does not end in time gets status -1000, which no test expects, so a hang shows as a
// failed comparison.
Ran run(std::vector<std::string> arguments)
{
    ProgramProcess program({ VARNHOLM_EXECUTABLE, std::filesystem::temp_directory_path().string(), std::nullopt, std::move(arguments) });
    auto status = program.wait_for_exit(exit_timeout);
    return { status.value_or(-1000), program.standard_output(), program.standard_error() };
}

TEST(CommandLine, HelpAndVersionNeedNoDisplay)
{
    for (char const* help : { "--help", "-help", "-h" }) {
        SCOPED_TRACE(help);
        Ran r = run({ help });
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.out.starts_with("usage: varnholm [--display NAME] [--dir DIR] [--fps N] [--scale N] [--platform NAME]\n"))
            << r.out;
        // The line break and two spaces in front match an option only at the start of its own line
        // of explanation; the usage line, where it follows a bracket, does not count.
        for (char const* option : { "--display NAME", "--dir DIR", "--fps N", "--scale N", "--platform NAME", "--help", "--version" })
            EXPECT_NE(r.out.find("\n  " + std::string(option) + " "), std::string::npos) << option << " is not explained";
        EXPECT_EQ(r.err, "");
    }
    Ran version = run({ "--version" });
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("varnholm ") + varnholm::version + "\n");
    EXPECT_EQ(version.err, "");
}

TEST(CommandLine, BadArgumentsGiveTheProblemAndTheUsageOnStandardErrorAndStatusTwo)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string problem;
    };
    // Below a file, so surely absent.
    std::string const no_folder = std::string(VARNHOLM_EXECUTABLE) + "/pictures";
    // Each problem is searched for as a part of the message, so one case per option spells out the
    // range and the others only the refused value. An empty --dir value is a value that names no
    // folder, unlike a missing one, and 99999999999 does not fit in 32 bits yet must be quoted
    // back unchanged.
    Case const cases[] {
        { { "--bogus" }, "unknown option \"--bogus\"" },
        { { "-x" }, "unknown option \"-x\"" },
        { { "Play" }, "unexpected argument \"Play\"" },
        { { "--display" }, "--display needs a value" },
        { { "--fps" }, "--fps needs a value" },
        { { "--fps", "0" }, "--fps takes a whole number of frames per second from 1 to 1000, not \"0\"" },
        { { "--fps", "1001" }, "not \"1001\"" },
        { { "--fps", "-5" }, "not \"-5\"" },
        { { "--fps", "2.5" }, "not \"2.5\"" },
        { { "--fps=60x" }, "not \"60x\"" },
        { { "--fps", "99999999999" }, "not \"99999999999\"" },
        { { "--dir" }, "--dir needs a value" },
        { { "--dir", "" }, "picture folder \"\" does not exist" },
        { { "--dir", no_folder }, "picture folder \"" + no_folder + "\" does not exist" },
        { { "--dir=" + std::string(VARNHOLM_EXECUTABLE) }, "picture folder \"" VARNHOLM_EXECUTABLE "\" is not a folder" },
        { { "--scale" }, "--scale needs a value" },
        { { "--scale", "0" }, "--scale takes a whole number from 1 to 8, not \"0\"" },
        { { "--scale", "9" }, "not \"9\"" },
        { { "--scale", "1.5" }, "not \"1.5\"" },
        { { "--platform" }, "--platform needs a value" },
        { { "--platform", "X11" }, "--platform takes wayland or x11, not \"X11\"" },
        { { "--platform", "wayland", "--display", ":0" }, "--display names an X display, and --platform wayland uses none" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        Ran r = run(c.arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // The program's name opens the message and the usage line closes it, with the problem
        // somewhere in between.
        EXPECT_TRUE(r.err.starts_with("varnholm: ")) << r.err;
        EXPECT_NE(r.err.find(c.problem), std::string::npos) << r.err;
        EXPECT_TRUE(r.err.ends_with("\nusage: varnholm [--display NAME] [--dir DIR] [--fps N] [--scale N] [--platform NAME]\n"))
            << r.err;
    }
}

// The values include both ends of the --fps range, 1 and 1000, and the top of --scale, 8, with one
// dash or two and with the value after a space or an equals sign.
TEST(CommandLine, GoodOptionsGoOnToTheDisplay)
{
    // Without a display the program gets as far as connecting, so the options were taken.
    for (std::vector<std::string> const& arguments : { std::vector<std::string> { "--fps", "1" },
             std::vector<std::string> { "--fps=1000" }, std::vector<std::string> { "-fps", "25" },
             std::vector<std::string> { "--dir", VARNHOLM_ASSETS_DIR }, std::vector<std::string> { "-dir=." },
             std::vector<std::string> { "--scale", "8" }, std::vector<std::string> { "--platform", "x11" } }) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        Ran r = run(arguments);
        EXPECT_EQ(r.status, 1);
        // Compared whole, so a complaint about an option in front of the connection error would
        // fail too.
        EXPECT_EQ(r.err, "varnholm: cannot connect to an X server: DISPLAY is not set\n");
    }
}

}
