// Work items and the single-thread supervisor: states, failed steps, items taking turns,
// pausing and cancelling.
#include <gtest/gtest.h>

#include "WorkTestSupport.h"
#include "qz/render/document/Supervisor.h"

namespace {

using worktest::QueueProvider;
using worktest::StepItem;

TEST(WorkItem, StatesAndSequence) {
    // The callable returns true on every call, so a false from run() further down can only come
    // from the item's own state.
    qz::LambdaWorkItem a([] { return true; }, 3);
    qz::LambdaWorkItem b(nullptr, 1);
    EXPECT_GT(b.getSequenceNumber(), a.getSequenceNumber());
    EXPECT_EQ(a.getPriority(), 3);
    EXPECT_TRUE(a.run());
    EXPECT_FALSE(b.run());  // no callable
    EXPECT_TRUE(a.sameAs(a));
    EXPECT_FALSE(a.sameAs(b));
    a.cancel();
    EXPECT_TRUE(a.isCancelled());
    EXPECT_FALSE(a.run());
    a.markDone();
    EXPECT_TRUE(a.isDone());
    a.cancel();  // a done item stays done
    EXPECT_TRUE(a.isDone());
    EXPECT_FALSE(a.isFailed());
}

TEST(WorkItem, AThrowingStepEndsTheItemAsFailed) {
    qz::LambdaWorkItem item([]() -> bool { throw std::runtime_error("broken"); }, 3);
    // The error report goes to stdout, so the capture has to begin before the step runs.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(item.runStep());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("QZ-ERROR:   Work item"),
              std::string::npos);
    // A failed item counts as done too, so a provider that skips done items stops handing it out.
    EXPECT_TRUE(item.isDone());
    EXPECT_TRUE(item.isFailed());
}

TEST(SingleThreadSupervisor, ItemsTakeTurnsOneStepPerCall) {
    QueueProvider provider;
    std::string order;
    auto a = std::make_shared<StepItem>("A", 3);
    auto b = std::make_shared<StepItem>("B", 3);
    a->log = b->log = [&](const std::string& n) { order += n; };
    provider.add(a);
    provider.add(b);
    qz::SingleThreadSupervisor supervisor(&provider, 2);
    EXPECT_FALSE(supervisor.isRunning());
    supervisor.start();
    EXPECT_TRUE(supervisor.isRunning());
    // Two items of three steps each make six calls. The call that runs an item's last step still
    // returns true, although that step's run() returns false.
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(supervisor.doWork()) << i;
    EXPECT_EQ(order, "ABABAB");
    EXPECT_TRUE(a->isDone());
    EXPECT_TRUE(b->isDone());
    EXPECT_FALSE(supervisor.doWork());  // nothing left
    EXPECT_FALSE(supervisor.needsRestart());
}

TEST(SingleThreadSupervisor, PauseCancelAndFailures) {
    QueueProvider provider;
    // Throws in its second step; the step is counted before the throw, so stepsRun ends at 2, not
    // 1.
    auto broken = std::make_shared<StepItem>("X", 5, std::chrono::microseconds{}, 2);
    auto a = std::make_shared<StepItem>("A", 100);
    auto b = std::make_shared<StepItem>("B", 100);
    provider.add(broken);
    provider.add(a);
    provider.add(b);
    qz::SingleThreadSupervisor supervisor(&provider, 3);
    supervisor.start();
    supervisor.pause(true);
    EXPECT_FALSE(supervisor.doWork());
    EXPECT_EQ(provider.calls, 0);
    // Starting again lifts the pause.
    supervisor.start();
    testing::internal::CaptureStdout();
    // Six calls give each of the three items two turns, and the throw in X's second must not make
    // doWork() return false.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(supervisor.doWork());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(broken->isDone());
    EXPECT_TRUE(broken->isFailed());
    EXPECT_EQ(broken->stepsRun, 2);

    // Cancelling takes an item out of the batch without marking it.
    supervisor.cancel({a}, false);
    EXPECT_FALSE(a->isCancelled());
    const int aSteps = a->stepsRun;
    // Unmarked, the item would still be handed out by the provider, so it has to leave there as
    // well before the next doWork().
    provider.remove(a);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(supervisor.doWork());
    EXPECT_EQ(a->stepsRun, aSteps);
    // Two steps from the first six calls plus all four since make 6.
    EXPECT_GE(b->stepsRun, 6);

    // b is far from its 100 steps, so doWork() finds nothing only if the batch has let go of it
    // and the provider no longer offers it.
    supervisor.reset();
    provider.remove(b);
    EXPECT_FALSE(supervisor.doWork());
}

TEST(SingleThreadSupervisor, WorksWithoutAProvider) {
    // With a null provider there is nowhere to ask for work; stop() and wakeUp() only have to
    // return.
    qz::SingleThreadSupervisor supervisor(nullptr, 2);
    supervisor.start();
    EXPECT_FALSE(supervisor.doWork());
    supervisor.stop();
    supervisor.wakeUp();
}

}  // namespace
