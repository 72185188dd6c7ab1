#pragma once

#include <algorithm>

namespace ui {

// Whether a frame goes to the thread: with no core to spare the thread only adds waits for
// it, so after it falls behind, frames end in turn for a while, the longer the more often it
// does, and the thread is tried again. The while shortens again once the thread has kept up
// for as long.
class SendingBackoff {
public:
    // Whether this frame ends in turn; counts it.
    bool in_turn()
    {
        if (m_in_turn == 0)
            return false;
        --m_in_turn;
        return true;
    }

    // How the thread did with a frame it was given.
    void record(bool kept_up)
    {
        if (!kept_up) {
            m_in_turn = m_in_turn_next;
            m_in_turn_next = std::min(max_in_turn, m_in_turn_next * 2);
            m_kept_up = 0;
        } else if (++m_kept_up == m_in_turn_next) {
            m_in_turn_next = std::max(min_in_turn, m_in_turn_next / 2);
            m_kept_up = 0;
        }
    }

    // Frames ended in turn the first time the thread falls behind, and at most.
    static constexpr int min_in_turn = 16;
    static constexpr int max_in_turn = 2048;

private:
    int m_in_turn { 0 }; // frames still to end in turn, since the thread fell behind
    int m_in_turn_next { min_in_turn }; // how many the next time it does
    int m_kept_up { 0 }; // frames the thread has sent in a row since
};

}
