/*
 * Runs a private Xvfb process for a test and ties its life to one move-only owner. Starting it
 * searches PATH, forks, and blocks until the server reports its display number through a pipe, so
 * a returned object already has a server to connect to. A failed start yields no object and puts
 * the reason in why_not. The process id is the shared state: above zero means a child still to be
 * ended and reaped.
 */
#include "XvfbServer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

std::string find_xvfb()
{
    char const* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // An empty entry means the current directory. With "/usr/bin:" start reaches 9, the string's
    // length, and the <= still lets that last empty entry be tried as "./Xvfb".
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/Xvfb";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

std::optional<XvfbServer> XvfbServer::start(Options const& options, std::string& why_not)
{
    std::string xvfb = find_xvfb();
    if (xvfb.empty()) {
        why_not = "Xvfb is not installed (apt-get install xvfb); the end-to-end tests need it";
        return std::nullopt;
    }
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        why_not = std::string("pipe: ") + std::strerror(errno);
        return std::nullopt;
    }
    std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) + "x" + std::to_string(options.depth);
    std::string dpi = std::to_string(options.dpi);
    std::string fd = std::to_string(ready[1]);
    std::vector<std::string> args { xvfb, "-displayfd", fd, "-screen", "0", screen, "-dpi", dpi, "-nolisten", "tcp",
        "-noreset" };
    if (!options.shared_memory) {
        // Xvfb takes "-extension NAME" as switching that extension off.
        args.push_back("-extension");
        args.push_back("MIT-SHM");
    }

    pid_t pid = fork();
    if (pid < 0) {
        why_not = std::string("fork: ") + std::strerror(errno);
        return std::nullopt;
    }
    if (pid == 0) {
        // The write end must survive exec; everything else of ours closes on exec.
        fcntl(ready[1], F_SETFD, 0);
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent.
        _exit(127);
    }
    // With the parent's copy closed, a child that dies leaves no writer, so read returns 0 and the
    // wait ends before the deadline.
    close(ready[1]);

    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (number.empty() || number.back() != '\n') {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p { ready[0], POLLIN, 0 };
        // A timeout or an interrupting signal goes back to the deadline check.
        if (::poll(&p, 1, int(left.count())) <= 0)
            continue;
        char buffer[16];
        ssize_t n = read(ready[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, std::size_t(n));
    }
    close(ready[0]);
    if (number.empty() || number.back() != '\n') {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        why_not = "Xvfb did not come up within 20 s";
        return std::nullopt;
    }
    // "99" and its newline become ":99".
    number.pop_back();
    return XvfbServer(pid, ":" + number);
}

XvfbServer::XvfbServer(pid_t pid, std::string display_name)
    : m_pid(pid)
    , m_display_name(std::move(display_name))
{
}

XvfbServer::XvfbServer(XvfbServer&& other) noexcept
    : m_pid(other.m_pid)
    , m_display_name(std::move(other.m_display_name))
{
    // Keeps the moved-from object's destructor from ending the server that now belongs to this
    // one.
    other.m_pid = -1;
}

XvfbServer::~XvfbServer()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

// SIGKILL gives the server no chance to shut down in order, so clients simply lose their
// connection. It has been reaped on return; a second call, or the destructor, then does nothing.
void XvfbServer::kill()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
}

}
