// Waiting for what other threads do: the tests' bounded wait (TestWait.h), whose bound is a
// hang guard only.
#pragma once

#include <functional>

#include "TestWait.h"

namespace quickmetrics_testing {

inline bool waitUntil(const std::function<bool()>& done) {
    return testwait::until(done);
}

}  // namespace quickmetrics_testing
