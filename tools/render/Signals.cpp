#include "Signals.h"

#include "OutputFile.h"
#include "Progress.h"
#include "WholeFile.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace render {

namespace {

// Never destroyed, as the thread that takes the signals may still use it while the process
// exits.
struct Speaker {
    std::mutex lock;
    std::string name { "varnholm-render" };
};

Speaker& speaker()
{
    static auto* it = new Speaker;
    return *it;
}

char const* name_of(int signal)
{
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    }
    return "a signal";
}

[[noreturn]] void end_interrupted(sigset_t signals)
{
    int signal = 0;
    while (::sigwait(&signals, &signal) != 0) {
    }
    std::vector<std::string> names = WholeFile::abandon_all();
    std::string line = Progress::line_open() ? "\n" : "";
    {
        std::lock_guard lock(speaker().lock);
        line += speaker().name;
    }
    line += std::string(": interrupted by ") + name_of(signal);
    for (std::size_t i = 0; i < names.size(); ++i)
        line += (i == 0 ? ", nothing written to " : ", ") + names[i];
    line += '\n';
    write_fully(STDERR_FILENO, line.data(), line.size());
    // Ended by the signal itself, so that the parent sees the status it conventionally gives.
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    std::_Exit(128 + signal);
}

}

void set_up_signals()
{
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGXFSZ, SIG_IGN);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, SIGPIPE);
    ::pthread_sigmask(SIG_UNBLOCK, &unblocked, nullptr);

    sigset_t taken;
    sigemptyset(&taken);
    for (int signal : { SIGINT, SIGTERM, SIGHUP }) {
        struct sigaction now {};
        if (::sigaction(signal, nullptr, &now) == 0 && now.sa_handler != SIG_IGN)
            sigaddset(&taken, signal);
    }
    if (sigisemptyset(&taken))
        return;
    // Blocked first, so that every thread started later inherits the mask.
    ::pthread_sigmask(SIG_BLOCK, &taken, nullptr);
    try {
        std::thread(end_interrupted, taken).detach();
    } catch (std::system_error const&) {
        // No thread to take them: they end the tool as they would end any program.
        ::pthread_sigmask(SIG_UNBLOCK, &taken, nullptr);
    }
}

void set_signal_speaker(std::string who)
{
    std::lock_guard lock(speaker().lock);
    speaker().name = std::move(who);
}

}
