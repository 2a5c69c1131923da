// Tests of the submission queue and the no-starve ranking: order, closing, and handles.
#include <gtest/gtest.h>

#include <future>

#include "TaskTestSupport.h"
#include "ToolkitTestSupport.h"
#include "concurrent/SubmittedTasksQueue.h"
#include "concurrent/TaskRankingStrategy.h"

using namespace toolkit_test;
using pndk::concurrent::HighestPriorityTaskRankingStrategy;
using pndk::concurrent::NoStarveTaskRankingStrategy;
using pndk::concurrent::SubmittedTasksQueue;
using pndk::concurrent::TaskRankingStrategy;

namespace {

// Checks the queue's behaviour with small fixed cases whose ranks and scores can be worked out by
// hand. A submission's score is its rank plus an age part that favours older ones; the strict
// strategy leaves ranks alone while the no-starve one doubles them at each hand-out. Most tests
// build submissions here, add them to a queue from makeQueue and look at what getNextTask returns
// or what the handle from addTask reports. Creation order matters throughout, since each
// submission made takes the next index, queued or not.
std::shared_ptr<SubmittedTask> submission(TaskPriority priority) {
    return std::make_shared<SubmittedTask>([] { return Result::SUCCESS; }, priority, nullptr,
                                           "queued");
}

std::unique_ptr<SubmittedTasksQueue> makeQueue(bool noStarve) {
    std::shared_ptr<TaskRankingStrategy> strategy;
    if (noStarve) {
        strategy = std::make_shared<NoStarveTaskRankingStrategy>();
    } else {
        strategy = std::make_shared<HighestPriorityTaskRankingStrategy>();
    }
    return std::make_unique<SubmittedTasksQueue>(strategy);
}

TEST(SubmittedTasksQueue, EmptyQueueHandsOutNothing) {
    auto queue = makeQueue(false);
    EXPECT_TRUE(queue->isEmpty());
    // An empty open queue answers with null at once instead of blocking; waiting is the job of
    // waitForTask.
    EXPECT_EQ(queue->getNextTask(), nullptr);
    EXPECT_FALSE(queue->isClosed());
}

TEST(SubmittedTasksQueue, AddGivesAFreshHandle) {
    auto queue = makeQueue(false);
    auto task = submission(TaskPriority::LOW);
    auto handle = queue->addTask(task);
    ASSERT_NE(handle, nullptr);
    // The submission refers to its handle weakly, so the test has to hold the returned pointer for
    // lock() to find it.
    EXPECT_EQ(task->getHandle().lock(), handle);
    EXPECT_EQ(handle->getState(), State::UNSCHEDULED);
    EXPECT_EQ(handle->getResult(), Result::PENDING);
    EXPECT_FALSE(queue->isEmpty());
    EXPECT_EQ(queue->getNextTask(), task);
    EXPECT_TRUE(queue->isEmpty());
}

TEST(SubmittedTasksQueue, StrictPriorityOrder) {
    auto queue = makeQueue(false);
    auto low = submission(TaskPriority::LOW);
    auto high = submission(TaskPriority::HIGH);
    auto medium = submission(TaskPriority::MEDIUM);
    for (const auto& t : {low, high, medium}) queue->addTask(t);
    EXPECT_EQ(queue->getNextTask(), high);
    EXPECT_EQ(queue->getNextTask(), medium);
    EXPECT_EQ(queue->getNextTask(), low);
}

TEST(SubmittedTasksQueue, EqualPrioritiesOldestFirstUnderEitherStrategy) {
    for (const bool noStarve : {false, true}) {
        SCOPED_TRACE(noStarve ? "no-starve" : "strict");
        auto queue = makeQueue(noStarve);
        auto a = submission(TaskPriority::MEDIUM);
        auto b = submission(TaskPriority::MEDIUM);
        auto c = submission(TaskPriority::MEDIUM);
        // Inserted newest first, to show that creation order decides, not insertion order.
        for (const auto& t : {c, b, a}) queue->addTask(t);
        EXPECT_EQ(queue->getNextTask(), a);
        EXPECT_EQ(queue->getNextTask(), b);
        EXPECT_EQ(queue->getNextTask(), c);
    }
}

TEST(SubmittedTasksQueue, AgeBonusLetsAnOldLowBeatAMuchNewerMedium) {
    auto queue = makeQueue(false);
    auto low = submission(TaskPriority::LOW);
    // 999 submissions later the scores tie and the later insertion wins; one more and the
    // old LOW submission wins.
    for (int i = 0; i < 998; ++i) submission(TaskPriority::LOW);
    auto tie = submission(TaskPriority::MEDIUM);
    auto later = submission(TaskPriority::MEDIUM);
    // Indices count down, so the older submission has the larger one and the unsigned difference
    // is positive.
    ASSERT_EQ(low->getUniqueIndex() - tie->getUniqueIndex(), 999u);
    queue->addTask(low);
    queue->addTask(tie);
    // LOW starts at rank 1 and MEDIUM at 1000, so 1 + 999 equals 1000 and the later insertion
    // wins.
    EXPECT_EQ(queue->getNextTask(), tie);

    auto queue2 = makeQueue(false);
    queue2->addTask(low);
    queue2->addTask(later);
    // `later` is 1000 submissions newer than `low`, so `low` leads with 1 + 1000 against 1000. Its
    // rank is still 1 after the first queue's hand-out because the strict strategy does not raise
    // it.
    EXPECT_EQ(queue2->getNextTask(), low);
}

TEST(NoStarveRanking, WaitingRanksDoubleUpToTheCeiling) {
    auto queue = makeQueue(true);
    auto low = submission(TaskPriority::LOW);
    auto high = submission(TaskPriority::HIGH);
    auto highest = submission(TaskPriority::HIGHEST);
    queue->addTask(low);
    queue->addTask(high);
    queue->addTask(highest);
    // Each hand-out serves a newer HIGHEST submission, so the three above keep waiting.
    for (int n = 1; n <= 31; ++n) {
        queue->addTask(submission(TaskPriority::HIGHEST));
        auto served = queue->getNextTask();
        // At the last hand-out `low` is scored with 2^30, still far below a HIGHEST submission at
        // the ceiling, so it waits through all 31 rounds.
        ASSERT_NE(served, low);
        if (n == 10) {
            // Ten doublings from 1 give 2^10.
            EXPECT_EQ(low->getRank(), 1024u);
        }
        if (n == 11) {
            // Eleven doublings give 2048000000, the last value of this series below the ceiling.
            EXPECT_EQ(high->getRank(), 1000000u * 2048u);
        }
        if (n == 12) {
            // The next doubling would give 4096000000, so the rank stops at the ceiling instead.
            EXPECT_EQ(high->getRank(), 2147483647u);
        }
        // HIGHEST is at the ceiling from the first round on, and doubling must leave it there
        // rather than wrap.
        EXPECT_EQ(highest->getRank(), 2147483647u);
    }
    // The thirty-first doubling would give 2147483648, one above the ceiling.
    EXPECT_EQ(low->getRank(), 2147483647u);
}

TEST(NoStarveRanking, LowOvertakesANewMediumAtTheEleventhHandOut) {
    auto queue = makeQueue(true);
    auto low = submission(TaskPriority::LOW);
    queue->addTask(low);
    // At hand-out n `low` is scored with 2^(n-1) plus its age lead of n. The tenth is the closest:
    // 512 + 10 against 1000.
    for (int n = 1; n <= 10; ++n) {
        auto newcomer = submission(TaskPriority::MEDIUM);
        queue->addTask(newcomer);
        EXPECT_EQ(queue->getNextTask(), newcomer) << "hand-out " << n;
    }
    queue->addTask(submission(TaskPriority::MEDIUM));
    // Ten doublings have brought `low` to 1024, which beats the fresh rank of 1000 even without
    // its age lead.
    EXPECT_EQ(queue->getNextTask(), low);
}

TEST(NoStarveRanking, PriorityChangeRestartsTheDoubling) {
    auto queue = makeQueue(true);
    auto waiting = submission(TaskPriority::LOW);
    auto handle = queue->addTask(waiting);
    for (int i = 0; i < 5; ++i) {
        queue->addTask(submission(TaskPriority::HIGHEST));
        queue->getNextTask();
    }
    // Five hand-outs went to HIGHEST submissions, so the waiting rank went 1, 2, 4, 8, 16, 32.
    ASSERT_EQ(waiting->getRank(), 32u);
    handle->updatePriority(TaskPriority::MEDIUM);
    // The new priority's initial rank replaces the 32; nothing of the earlier waiting is carried
    // over.
    EXPECT_EQ(waiting->getRank(), 1000u);
    queue->addTask(submission(TaskPriority::HIGHEST));
    queue->getNextTask();
    // Doubling goes on from 1000, which shows that the change took effect for later hand-outs too.
    EXPECT_EQ(waiting->getRank(), 2000u);
}

TEST(SubmittedTasksQueue, CloseIsFinalAndIdempotent) {
    auto queue = makeQueue(false);
    queue->close();
    queue->close();
    EXPECT_TRUE(queue->isClosed());
    auto late = submission(TaskPriority::HIGH);
    // A closed queue refuses with a null handle and attaches none to the submission, so callers
    // have to check the result of addTask.
    EXPECT_EQ(queue->addTask(late), nullptr);
    EXPECT_TRUE(late->getHandle().expired());
    EXPECT_EQ(queue->getNextTask(), nullptr);
    EXPECT_TRUE(queue->isEmpty());
}

TEST(SubmittedTasksQueue, CloseEndsWaitingSubmissionsAsCancelled) {
    auto queue = makeQueue(false);
    auto task = submission(TaskPriority::MEDIUM);
    auto handle = queue->addTask(task);
    // The same submission twice: the later handle is the one it reports to.
    auto again = queue->addTask(task);
    // Drops the test's own reference, so the handles must be left with a final state even if
    // closing the queue releases the submission.
    task.reset();
    queue->close();
    EXPECT_EQ(again->getState(), State::CANCELLED);
    EXPECT_EQ(again->getResult(), Result::CANCELLED);
    // The first handle must let its waiters go as well, although the submission now reports to the
    // second. The time limit turns a hang into a failure.
    EXPECT_TRUE(completesWithin([handle, again] {
        handle->waitForCompletion();
        again->waitForCompletion();
    }));
}

TEST(SubmittedTasksQueue, DestroyingTheQueueReleasesWaiters) {
    auto queue = makeQueue(true);
    auto task = submission(TaskPriority::LOW);
    auto handle = queue->addTask(task);
    // Taken before the queue goes away, so the test sees this very signal being completed.
    std::shared_future<bool> signal = task->getFuture();
    queue.reset();
    // A wait of zero seconds leaves no time for later work: the signal must be ready by the time
    // the destructor returns.
    EXPECT_EQ(signal.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(task->getResult(), Result::CANCELLED);
}

TEST(SubmittedTasksQueue, SameSubmissionTwiceIsHandedOutOnce) {
    auto queue = makeQueue(false);
    auto twice = submission(TaskPriority::MEDIUM);
    queue->addTask(twice);
    queue->addTask(twice);
    EXPECT_EQ(queue->getNextTask(), twice);
    // Both entries leave with the first hand-out, so the queue must count as empty right away.
    EXPECT_TRUE(queue->isEmpty());
    EXPECT_EQ(queue->getNextTask(), nullptr);
}

// A queue's handle reaches its submission directly: priority, cancellation and waiting act
// on it while it lives, and the handle keeps answering with the last values once it is gone.
TEST(SubmittedTasksQueue, HandleActsOnItsSubmissionAndOutlivesIt) {
    auto queue = makeQueue(false);
    auto task = submission(TaskPriority::LOW);
    auto handle = queue->addTask(task);
    // Moves the rank away from LOW's initial 1, so the check below shows that a priority change
    // sets the rank anew instead of adding to it.
    task->setRank(5000);
    handle->updatePriority(TaskPriority::HIGH);
    EXPECT_EQ(task->getPriority(), TaskPriority::HIGH);
    EXPECT_EQ(task->getRank(), 1000000u);

    // The lambda holds its own copy of the handle and may start waiting before or after the
    // submission ends; both must return.
    auto waiter = std::async(std::launch::async, [handle] { handle->waitForCompletion(); });
    ASSERT_EQ(queue->getNextTask(), task);
    // The queue just hands the submission out. Running it is up to the caller, and that is what
    // releases the waiter.
    EXPECT_EQ(task->execute(), Result::SUCCESS);
    EXPECT_EQ(waiter.wait_for(testwait::kHangGuard), std::future_status::ready);
    handle->cancel();  // after the end: changes nothing
    EXPECT_EQ(task->getState(), State::DONE);

    task.reset();
    EXPECT_EQ(handle->getState(), State::DONE);
    EXPECT_EQ(handle->getResult(), Result::SUCCESS);
    EXPECT_TRUE(completesWithin([handle] {
        handle->cancel();
        // With the submission gone there is nothing left to change, so these calls must return
        // without blocking and leave the handle done.
        handle->updatePriority(TaskPriority::LOW);
        handle->waitForCompletion();
    }));
    EXPECT_TRUE(handle->isDone());

    auto cancelled = submission(TaskPriority::MEDIUM);
    auto cancelledHandle = queue->addTask(cancelled);
    cancelledHandle->cancel();
    // Cancelling takes effect while the submission is still queued, without a hand-out or a close.
    EXPECT_EQ(cancelled->getState(), State::CANCELLED);
    EXPECT_EQ(cancelledHandle->getState(), State::CANCELLED);
}

// A submission whose rank reads above the 32-bit score range, as a subclass may report.
class OutsizedRank : public SubmittedTask {
  public:
    OutsizedRank()
        : SubmittedTask([] { return Result::SUCCESS; }, TaskPriority::LOW, nullptr, "big") {}
    // Ignores whatever setRank stored, so the strategy's updates cannot bring this value down to
    // the ceiling.
    std::uint32_t getRank() const override { return 4294967295u; }
};

// Scores need more than 32 bits: adding an age of 1 to 4294967295 would wrap to 0 and put `big`
// behind the MEDIUM at 1000.
TEST(SubmittedTasksQueue, ScoresDoNotWrap) {
    auto queue = makeQueue(true);
    auto big = std::make_shared<OutsizedRank>();
    auto medium = submission(TaskPriority::MEDIUM);
    queue->addTask(medium);
    queue->addTask(big);
    EXPECT_EQ(queue->getNextTask(), big);
    EXPECT_EQ(queue->getNextTask(), medium);
}

TEST(SubmittedTasksQueue, WaitForTaskReturnsAtOnceWhenWorkOrCloseOrStop) {
    auto queue = makeQueue(false);
    // Any wait on this empty, open queue would last, so the nonzero stop value alone must end it.
    // The result is true all the same, so true does not promise that a submission is there.
    std::atomic<int> stop{1};
    EXPECT_TRUE(completesWithin([&] { EXPECT_TRUE(queue->waitForTask(stop)); }));
    stop.store(0);
    queue->addTask(submission(TaskPriority::LOW));
    EXPECT_TRUE(completesWithin([&] { EXPECT_TRUE(queue->waitForTask(stop)); }));
    queue->close();
    // Closing has ended the waiting LOW submission, so false tells the caller that no more work
    // will come, even with stop at 0.
    EXPECT_TRUE(completesWithin([&] { EXPECT_FALSE(queue->waitForTask(stop)); }));
}

}  // namespace
