#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <sys/types.h>
#include <vector>

namespace e2e {

// The program under test, started in a working directory with a chosen DISPLAY (or none)
// and arguments, its standard output and standard error collected. WAYLAND_DISPLAY is unset
// unless `environment` sets it, so that the program meets the X server it is given.
class ProgramProcess {
public:
    struct Options {
        std::string executable;
        std::string working_directory;
        std::optional<std::string> display; // nothing: DISPLAY unset
        std::vector<std::string> arguments {};
        // Set in the program's environment, after DISPLAY.
        std::vector<std::pair<std::string, std::string>> environment {};
        // Words that run the executable, placed before it: a command that runs it as another
        // user and then execs it, so that pid() stays the program's.
        std::vector<std::string> runner {};
        // A program of this machine (a tool of the tests), never run under a cross build's
        // emulator.
        bool native { false };
    };

    explicit ProgramProcess(Options const&);
    ~ProgramProcess();
    ProgramProcess(ProgramProcess const&) = delete;
    ProgramProcess& operator=(ProgramProcess const&) = delete;

    pid_t pid() const { return m_pid; }

    // The exit status once the program has exited within `timeout`; -signal if a signal
    // ended it; nothing if it is still running.
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
    bool running();

    // What the program wrote to standard output and standard error so far.
    std::string const& standard_output();
    std::string const& standard_error();

private:
    void drain();

    pid_t m_pid { -1 };
    int m_stdout { -1 };
    int m_stderr { -1 };
    std::optional<int> m_status;
    std::string m_stdout_text;
    std::string m_stderr_text;
};

}
