#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>

namespace render {

// Frames done, of how many, and the time so far, on one line of a terminal rewritten in
// place; at most ten times a second, as a stream can run at thousands of frames a second.
// Shown only where a person watches: when `err` is this process's standard error and that
// is a terminal.
class Progress {
public:
    Progress(std::ostream& err, std::size_t total);

    void frame_done(int number);

    // Ends the progress line with the last frame done, so that a message or the shell
    // prompt starts on a new line. Nothing is shown after it.
    void finish();

    // Whether a progress line is on the terminal unfinished, so that another line must
    // start on a new one; for a thread other than the one showing it.
    static bool line_open();

private:
    void print();

    std::ostream& m_err;
    bool m_shown;
    std::size_t m_total;
    std::size_t m_done { 0 };
    std::size_t m_printed_done { 0 };
    int m_last { 0 };
    std::chrono::steady_clock::time_point m_start { std::chrono::steady_clock::now() };
    std::chrono::steady_clock::time_point m_printed {};
};

}
