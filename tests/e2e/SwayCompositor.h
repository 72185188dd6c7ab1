#pragma once

#include "ProgramProcess.h"

#include <graphics/Canvas.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <sys/types.h>

namespace e2e {

// Who a compositor and its clients run as: sway refuses to run as root, so a test run as root
// uses an ordinary user of its own, made with useradd where it is missing.
struct TestUser {
    uid_t uid;
    gid_t gid;
    std::string name;
    bool self; // the user running the tests

    // The words that run a command as this user, then exec it: setpriv keeps the process id,
    // so that each process can be ended by its own id. Empty for the user running the tests.
    std::vector<std::string> runner() const;
};

// The user the compositor runs as, or nothing and `why_not`.
std::optional<TestUser> compositor_user(std::string& why_not);

// A private compositor for one test: sway on its headless back end with the pixman renderer
// and no input devices, no Xwayland, every window floating, one output of the size and
// scale asked for. It runs in a runtime folder of its own and says when it is ready from its
// configuration's exec, so nothing waits on a guess.
class SwayCompositor {
public:
    struct Options {
        int width { 2560 }; // the output's mode, in device pixels
        int height { 1600 };
        int scale { 1 };
    };

    // Nothing (and `why_not` says why) when sway or its tools are missing, no user can run
    // them, or sway does not come up.
    static std::optional<SwayCompositor> start(Options const&, std::string& why_not);

    SwayCompositor(SwayCompositor&&) noexcept;
    SwayCompositor& operator=(SwayCompositor&&) = delete;
    ~SwayCompositor();

    TestUser const& user() const { return m_user; }
    // The socket's name, as WAYLAND_DISPLAY gives it.
    std::string const& display_name() const { return m_display_name; }
    // What a client of it needs in its environment.
    std::vector<std::pair<std::string, std::string>> environment() const;
    // A folder the user can read, for the program's pictures.
    std::string const& runtime_folder() const { return m_runtime_folder; }

    // Runs one of the compositor's tools (swaymsg, wtype, grim) as its user; its standard
    // output if it ends with status 0 within `timeout`, else nothing and `problem` says why.
    std::optional<std::string> run(std::vector<std::string> arguments, std::string& problem,
        std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

    // The output's pixels of `area` (layout coordinates, as the compositor's windows are
    // placed), at the output's scale.
    struct Area {
        int left;
        int top;
        int width;
        int height;
    };
    std::optional<gfx::PixelBuffer> screenshot(Area const&, std::string& problem) const;

    // Ends the compositor at once, as a crash would; its clients' connections break.
    void kill();

private:
    SwayCompositor(TestUser, pid_t, std::string runtime_folder, std::string display_name, std::string ipc_socket);

    TestUser m_user;
    pid_t m_pid;
    std::string m_runtime_folder;
    std::string m_display_name;
    std::string m_ipc_socket;
};

// The path of `program` on PATH, or empty.
std::string find_on_path(std::string const& program);

}
