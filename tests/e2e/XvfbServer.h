#pragma once

#include <optional>
#include <string>
#include <vector>
#include <sys/types.h>

namespace e2e {

// A private X server for one test: Xvfb with one 24-bit screen, no window manager. It
// picks a free display number itself and says when it is ready (-displayfd), so nothing
// waits on a guess.
class XvfbServer {
public:
    struct Options {
        int width { 1280 };
        int height { 1024 };
        int dpi { 96 };
        int depth { 24 };
        bool shared_memory { true }; // false: start without the MIT-SHM extension
    };

    // Nothing (and `why_not` says why) when Xvfb is missing or does not come up.
    static std::optional<XvfbServer> start(Options const&, std::string& why_not);
    static std::optional<XvfbServer> start(std::string& why_not) { return start(Options {}, why_not); }

    XvfbServer(XvfbServer&&) noexcept;
    XvfbServer& operator=(XvfbServer&&) = delete;
    ~XvfbServer();

    std::string const& display_name() const { return m_display_name; }
    // Ends the server at once, as a crash would; the clients' connections break.
    void kill();

private:
    XvfbServer(pid_t, std::string display_name);

    pid_t m_pid;
    std::string m_display_name;
};

// The path of Xvfb on PATH, or empty.
std::string find_xvfb();

}
