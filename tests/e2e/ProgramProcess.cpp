/*
 * Starts a child process with its output and errors on two pipes, and collects both as text while
 * the caller waits. The constructor forks and keeps the read ends, which drain() empties into two
 * strings whenever the process is polled or its text is asked for. running() reaps the child and
 * stores its result in m_status, which wait_for_exit() returns and the destructor consults before
 * killing anything.
 */
#include "ProgramProcess.h"

#include "Deadline.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace e2e {

ProgramProcess::ProgramProcess(Options const& options)
{
    int output[2], errors[2];
    if (pipe2(output, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    // Built before the fork: the child only execs.
    std::vector<std::string> words = options.runner;
#ifdef VARNHOLM_EMULATOR
    // A cross build's program runs under the emulator, as the tests themselves do; found on
    // PATH by execvp.
    std::istringstream emulator(VARNHOLM_EMULATOR);
    for (std::string word; !options.native && emulator >> word;)
        words.push_back(word);
#endif
    words.push_back(options.executable);
    words.insert(words.end(), options.arguments.begin(), options.arguments.end());
    // argv points into the strings of `words`, so `words` must not change from here until the
    // exec.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (m_pid == 0) {
        // The copies made by dup2 lack close-on-exec, so they survive the exec while the pipe
        // descriptors themselves close.
        dup2(output[1], STDOUT_FILENO);
        dup2(errors[1], STDERR_FILENO);
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        if (chdir(options.working_directory.c_str()) != 0)
            _exit(126);
        if (options.display)
            setenv("DISPLAY", options.display->c_str(), 1);
        else
            unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        for (auto const& [name, value] : options.environment)
            setenv(name.c_str(), value.c_str(), 1);
        // The search comes after chdir and setenv, so a relative path starts from
        // working_directory and a PATH set in `environment` counts.
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(output[1]);
    close(errors[1]);
    m_stdout = output[0];
    m_stderr = errors[0];
    // Non-blocking, so that drain() returns on an empty pipe instead of waiting for a live
    // program.
    fcntl(m_stdout, F_SETFL, O_NONBLOCK);
    fcntl(m_stderr, F_SETFL, O_NONBLOCK);
}

ProgramProcess::~ProgramProcess()
{
    // A stored status means the child is already reaped and its id may belong to another process.
    if (!m_status && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_stdout >= 0)
        close(m_stdout);
    if (m_stderr >= 0)
        close(m_stderr);
}

void ProgramProcess::drain()
{
    char buffer[4096];
    for (auto [fd, text] : { std::pair { m_stdout, &m_stdout_text }, std::pair { m_stderr, &m_stderr_text } }) {
        while (true) {
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text->append(buffer, std::size_t(n));
        }
    }
}

bool ProgramProcess::running()
{
    if (m_status)
        return false;
    int status = 0;
    pid_t done = waitpid(m_pid, &status, WNOHANG);
    // Read as it comes, so that a program writing more than a pipe holds is not held up.
    drain();
    if (done != m_pid)
        return true;
    drain();
    // Exit status 3 gives 3; an end by SIGKILL gives -9.
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return false;
}

std::optional<int> ProgramProcess::wait_for_exit(std::chrono::milliseconds timeout)
{
    // The poll's own result is not needed: after a timeout m_status is still empty.
    poll_until([&] { return !running(); }, timeout, 5ms);
    return m_status;
}

std::string const& ProgramProcess::standard_output()
{
    drain();
    return m_stdout_text;
}

std::string const& ProgramProcess::standard_error()
{
    drain();
    return m_stderr_text;
}

}
