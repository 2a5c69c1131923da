// Tests of the instance counters: live, peak and total counts, and slots registered twice.
#include <gtest/gtest.h>

#include "qzdebug/InstanceCounter.h"

using namespace qzdebug;

// Checks the counter arithmetic and the tracker's rules on one thread: a filled slot is left
// alone, a null slot adds no counter, and the process-wide tracker is made once and is not the one
// createTrackers hands back.
TEST(InstanceCounter, LivePeakAndTotal) {
    DebugClassInstanceCounter counter("Widget", 0);
    counter.increment();
    counter.increment();
    counter.decrement();
    counter.increment();
    counter.increment();
    counter.decrement();
    counter.decrement();
    // The live count runs 1, 2, 1, 2, 3, 2, 1, which gives the peak of 3; the four increments give
    // the total.
    EXPECT_EQ(counter.current(), 1);
    EXPECT_EQ(counter.peak(), 3);
    EXPECT_EQ(counter.total(), 4);
    EXPECT_STREQ(counter.className(), "Widget");
}

TEST(InstanceCounter, RegisteringASlotTwiceMakesOneCounter) {
    std::shared_ptr<ComponentClassMetricTracker> tracker;
    createTrackers(tracker);
    ASSERT_NE(tracker, nullptr);
    EXPECT_NE(processTracker(), nullptr);
    EXPECT_NE(processTracker(), tracker);
    DebugClassInstanceCounter* slot = nullptr;
    tracker->registerCounter("Page", &slot);
    DebugClassInstanceCounter* first = slot;
    tracker->registerCounter("Page", &slot);
    EXPECT_EQ(slot, first);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->base(), 0);
    EXPECT_EQ(tracker->counterCount(), 1u);
    tracker->registerCounter("Null", nullptr);
    EXPECT_EQ(tracker->counterCount(), 1u);
    auto process = processTracker();
    std::shared_ptr<ComponentClassMetricTracker> another;
    createTrackers(another);
    EXPECT_EQ(processTracker(), process);  // created once
}
