// Polls a condition, as a caller of the library polls its status bytes.
#pragma once

#include <chrono>
#include <thread>

namespace surel::test {

// True as soon as cond() holds; false when it did not within timeout_ms.
template <class Cond> bool wait_until(Cond cond, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace surel::test
