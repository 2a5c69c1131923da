// A clock the test moves, in place of the wall clock, for the keyboard's timers.
#pragma once

#include <glib.h>

#include <vector>

namespace kbtest {

// While it lives, the keyboard's key-repeat, long-press, candidate-refresh and close-grace timers
// go off when this clock passes their time, and only then. One at a time.
class TestClock {
  public:
    TestClock();
    // Timers still pending go off at the main loop's next turn.
    ~TestClock();
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    // Moves the clock on a millisecond at a time, running the main loop at each step.
    void advance(int ms);
    // The intervals armed so far, in order.
    std::vector<guint> intervals() const;
};

}  // namespace kbtest
