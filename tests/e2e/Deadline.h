#pragma once

#include <chrono>
#include <thread>

namespace e2e {

using namespace std::chrono_literals;

// Polls `condition` every few milliseconds until it holds or `timeout` has passed; returns
// whether it held. The short sleeps only space the polls; the deadline decides.
template<typename Condition>
bool poll_until(Condition&& condition, std::chrono::milliseconds timeout, std::chrono::milliseconds interval = 10ms)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(interval);
    }
}

}
