// Hexadecimal texts, matching, time arithmetic, time texts and the memory tracker.
#include <basethreads.h>
#include <gtest/gtest.h>

#include <stdexcept>

TEST(Helpers, HexadecimalBothWays) {
    const unsigned char bytes[] = {0x0a, 0xff, 0x00};
    EXPECT_EQ(hexlify(bytes, 3), "0aff00");
    unsigned char out[2] = {0, 0};
    unhexlify("0aFf", 4, out);
    EXPECT_EQ(out[0], 0x0a);
    EXPECT_EQ(out[1], 0xff);
    EXPECT_THROW(unhexlify("0g", 2, out), std::runtime_error);
    EXPECT_THROW(unhexlify("0aF", 3, out), std::runtime_error);
    EXPECT_THROW(unhexlify(nullptr, 2, out), std::runtime_error);
    EXPECT_EQ(unhexlify(std::string("0aFf1")), std::string("\x0a\xff", 2));
    EXPECT_EQ(unhexlify(std::string("")), "");
    EXPECT_THROW(unhexlify(std::string("zz")), std::runtime_error);
}

TEST(Helpers, MatchingAndTimeArithmetic) {
    EXPECT_TRUE(match_any("b", 3, "a", "b", "c"));
    EXPECT_FALSE(match_any("d", 3, "a", "b", "c"));
    EXPECT_FALSE(match_any("a", 0));
    struct timespec a = {1, 0}, b = {0, 999999999}, r;
    EXPECT_EQ(timespec_subtract(&a, &b, &r), 0);
    EXPECT_EQ(r.tv_sec, 0);
    EXPECT_EQ(r.tv_nsec, 1);
    EXPECT_EQ(timespec_subtract(&b, &a, &r), 1);
    msectime_to_ts(2500, &r);
    EXPECT_EQ(r.tv_sec, 2);
    EXPECT_EQ(r.tv_nsec, 500000000);
    struct timespec rel = {0, 999999999}, abs, now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    reltime_to_abs(&rel, &abs);
    EXPECT_LT(abs.tv_nsec, 1000000000L);
    EXPECT_GE(abs.tv_sec, now.tv_sec);
}

TEST(Helpers, TimeTexts) {
    EXPECT_EQ(MonotonicNever.str(), "{never}");
    EXPECT_STREQ(MonotonicTime::dayName(7), "BogusDay");
    EXPECT_STREQ(MonotonicTime::dayName(-1), "BogusDay");
    EXPECT_STREQ(MonotonicTime::dayName(4), "Thu");
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    MonotonicTime t{now.tv_sec, 120000000};
    std::string text = t.str();
    ASSERT_EQ(text.size(), 24u) << text;  // 2021/04/08-Thu-09.44.00.
    EXPECT_EQ(text[4], '/');
    EXPECT_EQ(text.back(), '.');
    EXPECT_EQ(t.strCompact().size(), 9u);  // 094400.12
    EXPECT_EQ(t.strCompact().substr(7), "12");
    MonotonicTime old{now.tv_sec - 80000, 0};
    EXPECT_EQ(old.strCompact().size(), 15u);  // 04/07 094400.00
}

TEST(Helpers, DirtyMemoryAndItsCallback) {
    EXPECT_GT(MemTracker.dirty(), 0u);
    static std::string seen;
    MemTracker.setCallback(
        [](const char* text, long b, const char* label, long first, long second, long a) {
            seen = std::string(text) + "|" + std::to_string(b) + "|" + label + "|" +
                   std::to_string(first) + "|" + std::to_string(second) + "|" + std::to_string(a);
        });
    MemTracker.onDirtyChanged(7, 9, "grew");
    EXPECT_EQ(seen, "grew|9|program startup|0|0|7");
    MemTracker.setCallback(nullptr);
}

TEST(Sync, MutexAndEvents) {
    Mutex m;
    EXPECT_TRUE(m.try_lock());
    EXPECT_FALSE(m.try_lock());
    m.unlock();
    ThreadEvent event(m);
    m.lock();
    struct timespec before, after;
    clock_gettime(CLOCK_MONOTONIC, &before);
    EXPECT_FALSE(event.wait(50UL));  // the event's own time-out, which is what is measured
    clock_gettime(CLOCK_MONOTONIC, &after);
    m.unlock();
    long ms = (after.tv_sec - before.tv_sec) * 1000 + (after.tv_nsec - before.tv_nsec) / 1000000;
    EXPECT_GE(ms, 50);
    EXPECT_LT(ms, 1000);
    SyscallException e("pthread_mutex_lock(&mutex_)", 22);
    EXPECT_STREQ(e.what(), "pthread_mutex_lock(&mutex_) (22)");
    EXPECT_EQ(e.error(), 22);
}
