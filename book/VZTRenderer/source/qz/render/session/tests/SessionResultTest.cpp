// Result codes: the renderer's exception, the boundary guard and the gate of error lines.
#include <gtest/gtest.h>

#include <string>

#include "qz/base/RenderLog.h"
#include "qz/base/SessionResult.h"

namespace {

// A code of 0 returns quietly. Any other code tried here, negative ones included, arrives as a
// QZException whose text is the tag, a colon and the number.
TEST(SessionResult, ThrowIfErrorCarriesTheCodeAndTag) {
    EXPECT_NO_THROW(qz::throwIfError(0, "Document", 67));
    try {
        qz::throwIfError(13, "Document", 67);
        FAIL();
    } catch (const qz::QZException& e) {
        EXPECT_EQ(e.code, 13);
        EXPECT_STREQ(e.what(), "Document:67");
    }
    // The tag is cut to 250 characters while the number stays whole, so this message has 250 + 1 +
    // 10 = 261 characters.
    const std::string longTag(400, 'x');
    try {
        qz::throwIfError(-2, longTag.c_str(), 2147483647);
        FAIL();
    } catch (const qz::QZException& e) {
        EXPECT_EQ(e.code, -2);
        EXPECT_EQ(std::string(e.what()), std::string(250, 'x') + ":2147483647");
    }
    // A null tag reads as an empty one, and the sign of the number is kept.
    EXPECT_EQ(qz::formatExceptionMessage(nullptr, -1), ":-1");
}

TEST(SessionResult, GuardTurnsExceptionsIntoCodes) {
    struct Case {
        const char* what;
        int (*body)();
        int code;
    } cases[] = {
        {"success", [] { return 1001; }, 1001},
        {"renderer exception", []() -> int { throw qz::QZException(1012, "x"); }, 1012},
        {"book code",
         []() -> int {
             // The code thrown here comes back from the guard unchanged as 13; the return below it
             // is not reached.
             qz::throwIfError(13, "Document", 1);
             return 0;
         },
         13},
        {"invalid argument", []() -> int { throw std::invalid_argument("x"); }, 1007},
        {"memory", []() -> int { throw std::bad_alloc(); }, 1006},
        {"out of range", []() -> int { throw std::out_of_range("x"); }, 1005},
        {"runtime error", []() -> int { throw std::runtime_error("x"); }, 1005},
    };
    // std::invalid_argument and std::out_of_range share the base std::logic_error, yet must give
    // different codes, 1007 and 1005.
    for (const Case& c : cases) EXPECT_EQ(qz::guardResult(c.body), c.code) << c.what;
    EXPECT_TRUE(qz::guardBool([] { return true; }));
    // The bool guard drops the code: even 1001, which the table above returns as success, gives
    // false when it is thrown.
    EXPECT_FALSE(qz::guardBool([]() -> bool { throw qz::QZException(1001, "x"); }));
    // An int is not a std::exception, so it passes through the guard to the caller.
    EXPECT_THROW(qz::guardResult([]() -> int { throw 5; }), int);
}

TEST(SessionResult, LogGate) {
    // The level is process-wide; this test is the only one that changes it.
    EXPECT_TRUE(qz::isLogLevelEnabled(2));  // unset counts as 2
    EXPECT_FALSE(qz::isLogLevelEnabled(3));
    qz::setLogLevel(7);
    // After 7 and then -5 the gate must still refuse level 3.
    qz::setLogLevel(-5);
    EXPECT_FALSE(qz::isLogLevelEnabled(3));
    qz::setLogLevel(6);
    EXPECT_TRUE(qz::isLogLevelEnabled(6));
    EXPECT_FALSE(qz::isLogLevelEnabled(7));

    // Level 6 is still set, so both lines are printed. Google Test allows one stdout capture at a
    // time, so each capture is read before the next one starts.
    testing::internal::CaptureStdout();
    qz::logError("Invalid page state: cannot build page");
    qz::logErrorf("Cannot open %s (%d)", "viewer", 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "QZ-ERROR:   Invalid page state: cannot build page\n"
              "QZ-ERROR:   Cannot open viewer (3)\n");

    // Level 0 silences error lines too.
    qz::setLogLevel(0);
    EXPECT_FALSE(qz::isLogLevelEnabled(1));
    testing::internal::CaptureStdout();
    qz::logError("hidden");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Puts back 2, the level an unset gate counts as, because the setting outlives this test.
    qz::setLogLevel(2);
}

}  // namespace
