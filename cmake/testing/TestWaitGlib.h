// Bounded waits of the tests whose events arrive through a GLib main loop: the default main
// context's ready sources run between two checks. Only programs that link GLib include this.
#pragma once

#include <glib.h>

#include <chrono>
#include <thread>
#include <utility>

#include "TestWait.h"

namespace testwait {

// One step of a main-loop wait: a ready source of the default main context dispatched, or a
// short sleep when none was ready.
inline void iterateMainContext() {
    if (!g_main_context_iteration(nullptr, FALSE))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Checks `holds` until it is true, running the default main context between two checks; false
// when the guard ran out first.
template <class Holds>
bool pumping(Holds&& holds, std::chrono::milliseconds guard = kHangGuard) {
    return untilStepping(std::forward<Holds>(holds), iterateMainContext, guard);
}

// Runs every source of the default main context that is ready now, and those they make ready.
inline void drainMainContext() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

}  // namespace testwait
