#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace ui {

// A thread that ends frames while the program pauses. The program takes the surface back
// before it draws again, so the two never touch it at once; a frame the thread has not begun
// by the pause's end the program ends itself.
//
// Each side waits for the other spinning at first: waking a sleeping thread costs the waker
// a system call and the other core's wake-up, 15 microseconds a frame on a virtual machine,
// a good part of what the thread saves. Frames come a fraction of a millisecond apart, so
// during a run the thread does not sleep; after it, it sleeps within a spin's bound. The
// program spins only briefly: a thread that is late is most likely waiting for a core, and
// perhaps for the program's.
class SendingThread {
public:
    // `send` ends a frame on the thread, between a `start` and the `finish` after it. Throws
    // std::system_error if no thread is to be had.
    explicit SendingThread(std::function<void()> send);
    ~SendingThread();
    SendingThread(SendingThread const&) = delete;
    SendingThread& operator=(SendingThread const&) = delete;

    // Hands the frame to the thread.
    void start();

    enum class Outcome {
        TakenBack, // the thread had not begun: the program ends the frame itself
        KeptUp, // the thread took it at once and did not keep the program waiting long
        FellBehind,
    };
    // Returns once the thread is done with the frame, or the frame is taken back from it.
    // Rethrows what `send` threw.
    Outcome finish();

private:
    enum class State { Idle, Pending, Running, Done, Stopping };
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration thread_spin = std::chrono::milliseconds(2);
    static constexpr Clock::duration program_spin = std::chrono::microseconds(100);
    // A thread with a core of its own takes a frame within tens of microseconds and sends it
    // within the pause; a wait far longer than that is a wait for a core.
    static constexpr Clock::duration late_take = std::chrono::microseconds(200);
    static constexpr Clock::duration late_end = std::chrono::microseconds(500);

    void serve();
    void hand(State);
    // Returns once `ready` (of the state) holds, spinning for up to `spin` first.
    template<typename Ready>
    void await(Clock::duration spin, Ready ready);

    std::function<void()> m_send;
    std::atomic<State> m_state { State::Idle };
    std::atomic<int> m_sleepers { 0 };
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Clock::time_point m_started; // by the program, before Pending
    Clock::time_point m_taken; // by the thread, before Done
    std::exception_ptr m_error; // by the thread, before Done
    std::thread m_thread; // last: it runs on everything above
};

}
