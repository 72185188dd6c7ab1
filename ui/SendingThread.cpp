/*
 * Passes one frame at a time between the program and a sending thread through a single atomic
 * state: start sets Pending, serve claims that as Running, sends and sets Done, and finish returns
 * it to Idle. Either side claims a frame by a compare-exchange from Pending, so just one of them
 * ends it. The take time and the error need no lock, because the thread writes them before it sets
 * Done.
 */
#include "SendingThread.h"

#include <utility>

namespace ui {

namespace {

void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || (defined(__arm__) && __ARM_ARCH >= 7)
    asm volatile("yield");
#endif
}

}

SendingThread::SendingThread(std::function<void()> send)
    : m_send(std::move(send))
    , m_thread([this] { serve(); })
{
}

SendingThread::~SendingThread()
{
    hand(State::Stopping);
    m_thread.join();
}

void SendingThread::start()
{
    m_started = Clock::now();
    hand(State::Pending);
}

SendingThread::Outcome SendingThread::finish()
{
    State pending = State::Pending;
    if (m_state.compare_exchange_strong(pending, State::Idle))
        return Outcome::TakenBack;
    Clock::time_point const waiting = Clock::now();
    await(program_spin, [this] { return m_state.load() != State::Running; });
    bool const kept_up = m_taken - m_started < late_take && Clock::now() - waiting < late_end;
    // A plain store is enough: serve waits for Pending or Stopping, so Idle has nobody to wake.
    m_state.store(State::Idle);
    if (std::exception_ptr error = std::exchange(m_error, nullptr))
        std::rethrow_exception(error);
    return kept_up ? Outcome::KeptUp : Outcome::FellBehind;
}

void SendingThread::serve()
{
    for (;;) {
        await(thread_spin, [this] {
            State state = m_state.load();
            return state == State::Pending || state == State::Stopping;
        });
        // A failed exchange overwrites this with the state it found, which is how Stopping is told
        // below from a frame taken back.
        State pending = State::Pending;
        if (m_state.compare_exchange_strong(pending, State::Running)) {
            m_taken = Clock::now();
            try {
                m_send();
            } catch (...) {
                m_error = std::current_exception();
            }
            hand(State::Done);
        } else if (pending == State::Stopping) {
            return;
        }
        // Otherwise the program took the frame back and ended it itself.
    }
}

void SendingThread::hand(State state)
{
    m_state.store(state);
    if (m_sleepers.load() > 0) {
        // Through the lock: a sleeper checks the state and sleeps under it, so it cannot
        // miss the change.
        { std::lock_guard lock(m_mutex); }
        m_changed.notify_all();
    }
}

template<typename Ready>
void SendingThread::await(Clock::duration spin, Ready ready)
{
    Clock::time_point const until = Clock::now() + spin;
    for (int n = 1; !ready(); ++n) {
        relax();
        if (n % 64 == 0 && Clock::now() >= until) {
            std::unique_lock lock(m_mutex);
            // Counted before the state is checked: either hand sees the sleeper and notifies, or
            // this check already sees the new state.
            ++m_sleepers;
            m_changed.wait(lock, ready);
            --m_sleepers;
            return;
        }
    }
}

}
