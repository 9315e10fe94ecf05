#pragma once
// Waiting for another thread in a test: poll with a deadline, never a bare
// sleep.
#include <chrono>
#include <thread>

namespace ffm_test {

// Polls `done` until it holds or ten seconds pass.
template <class Pred>
bool WaitUntil(Pred done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace ffm_test
