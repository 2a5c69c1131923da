// Bounded waits of the tests: a test waits for the event itself, and the bound is only a hang
// guard, far beyond what a healthy run on a loaded machine takes. An absence is never checked by
// waiting: the test waits for a marker that comes after what it must not see.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace testwait {

// How long a wait goes on before it counts as hung.
inline constexpr std::chrono::seconds kHangGuard{60};

// Checks `holds` until it is true, running `step` between two checks (a main-loop iteration,
// reading a socket, a short sleep); false when the guard ran out first. The last check comes
// after the guard ran out, so a slow step cannot lose an event that did arrive.
template <class Holds, class Step>
bool untilStepping(Holds&& holds, Step&& step, std::chrono::milliseconds guard = kHangGuard) {
    const auto end = std::chrono::steady_clock::now() + guard;
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= end) return holds();
        step();
    }
    return true;
}

// Checks `holds` every `poll` until it is true; false when the guard ran out first.
template <class Holds>
bool until(Holds&& holds, std::chrono::milliseconds guard = kHangGuard,
           std::chrono::milliseconds poll = std::chrono::milliseconds(2)) {
    return untilStepping(
        std::forward<Holds>(holds), [poll] { std::this_thread::sleep_for(poll); }, guard);
}

// Waits on `changed` (with `lock` held on its mutex) until `holds` is true; false when the
// guard ran out first.
template <class Holds>
bool on(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, Holds&& holds,
        std::chrono::milliseconds guard = kHangGuard) {
    return changed.wait_for(lock, guard, std::forward<Holds>(holds));
}

}  // namespace testwait
