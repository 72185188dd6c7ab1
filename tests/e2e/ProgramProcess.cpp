#include "ProgramProcess.h"

#include "Deadline.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace e2e {

ProgramProcess::ProgramProcess(Options const& options)
{
    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    m_pid = fork();
    if (m_pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (m_pid == 0) {
        dup2(errors[1], STDERR_FILENO);
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        if (chdir(options.working_directory.c_str()) != 0)
            _exit(126);
        if (options.display)
            setenv("DISPLAY", options.display->c_str(), 1);
        else
            unsetenv("DISPLAY");
        std::string executable = options.executable;
        char* argv[] = { executable.data(), nullptr };
        execv(argv[0], argv);
        _exit(127);
    }
    close(errors[1]);
    m_stderr = errors[0];
    fcntl(m_stderr, F_SETFL, O_NONBLOCK);
}

ProgramProcess::~ProgramProcess()
{
    if (!m_status && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_stderr >= 0)
        close(m_stderr);
}

void ProgramProcess::drain()
{
    char buffer[4096];
    while (true) {
        ssize_t n = read(m_stderr, buffer, sizeof buffer);
        if (n <= 0)
            return;
        m_stderr_text.append(buffer, std::size_t(n));
    }
}

bool ProgramProcess::running()
{
    if (m_status)
        return false;
    int status = 0;
    pid_t done = waitpid(m_pid, &status, WNOHANG);
    if (done != m_pid)
        return true;
    drain();
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return false;
}

std::optional<int> ProgramProcess::wait_for_exit(std::chrono::milliseconds timeout)
{
    poll_until([&] { return !running(); }, timeout, 5ms);
    return m_status;
}

std::string const& ProgramProcess::standard_error()
{
    drain();
    return m_stderr_text;
}

}
