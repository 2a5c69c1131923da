// Skips for what the project's package lists install (a locale, a font, a program). Run by
// hand on a machine without them, such a test is skipped; under CTest, whose environment sets
// QZ_REQUIRE_INSTALLED (the test command installs every listed package first), it fails instead,
// so a lost package cannot turn its suites into silent passes. The same holds for what the
// test's own set-up must get under CTest (a fixed port in a network of its own): see
// QZ_SKIP_OUTSIDE_CTEST. Skips for what no run is promised (root rights, a seed folder asked
// for) stay plain GTEST_SKIPs.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace testskip {

inline bool installedRequired() {
    const char* value = std::getenv("QZ_REQUIRE_INSTALLED");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

inline ::testing::TestPartResult::Type resultType() {
    return installedRequired() ? ::testing::TestPartResult::kFatalFailure
                               : ::testing::TestPartResult::kSkip;
}

// The reason, with why a run under CTest must not skip (when it is such a run).
inline std::string text(const std::string& reason, const char* notUnderCtest) {
    return installedRequired() ? reason + notUnderCtest : reason;
}

}  // namespace testskip

// Ends the test (or SetUp) with the reason: failed under CTest, skipped otherwise. One statement
// without an else of its own, as GTEST_SKIP and GTEST_FAIL are, so it may follow an if.
#define QZ_SKIP_OR_FAIL_UNDER_CTEST_(reason, notUnderCtest)                                   \
    return ::testing::internal::AssertHelper(testskip::resultType(), __FILE__, __LINE__,      \
                                             testskip::text(reason, notUnderCtest).c_str()) = \
               ::testing::Message()

// For what the package lists install.
#define QZ_SKIP_UNLESS_INSTALLED(reason) \
    QZ_SKIP_OR_FAIL_UNDER_CTEST_(reason, ", although the package lists install it")

// For what the test's set-up must get under CTest but may miss when run by hand.
#define QZ_SKIP_OUTSIDE_CTEST(reason) \
    QZ_SKIP_OR_FAIL_UNDER_CTEST_(reason, ", which a run under CTest must not skip")
