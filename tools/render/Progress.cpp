/*
 * Counts finished frames and rewrites one terminal line, skipping updates that come too soon after
 * the last. A flag shared by all objects tells other threads whether that line still lacks its
 * newline.
 */
#include "Progress.h"

#include <atomic>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace render {

namespace {

std::atomic<bool> open_line { false };

}

Progress::Progress(std::ostream& err, std::size_t total)
    : m_err(err)
    , m_shown(&err == &std::cerr && ::isatty(STDERR_FILENO))
    , m_total(total)
{
}

void Progress::frame_done(int number)
{
    ++m_done;
    m_last = number;
    // The last frame is shown whatever the time since the previous update.
    if (m_shown && (m_done == m_total || std::chrono::steady_clock::now() - m_printed >= std::chrono::milliseconds(100)))
        print();
}

void Progress::finish()
{
    if (!m_shown)
        return;
    // Makes a second finish() do nothing and keeps later frames silent.
    m_shown = false;
    if (m_done == 0)
        return;
    if (m_printed_done != m_done)
        print();
    m_err << '\n';
    open_line = false;
}

bool Progress::line_open()
{
    return open_line;
}

void Progress::print()
{
    m_printed = std::chrono::steady_clock::now();
    m_printed_done = m_done;
    char line[96];
    std::snprintf(line, sizeof line, "\rframe %d (%zu of %zu), %.1f s", m_last, m_done, m_total,
        std::chrono::duration<double>(m_printed - m_start).count());
    m_err << line << std::flush;
    open_line = true;
}

}
