// Tests of submissions: names, ranks, age indexes, handles, and the run's final state and
// result.
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "TaskTestSupport.h"
#include "ToolkitTestSupport.h"
#include "concurrent/SubmittedTask.h"

using namespace toolkit_test;
using pndk::concurrent::submittedTaskPriorityToInitialRank;
using pndk::concurrent::SubmittedTaskProxy;
using pndk::concurrent::taskStateToName;

namespace {

// Builds a submission around scripted work with MEDIUM priority and an empty callback by default,
// so that a test names only what it varies. A null task is accepted and gives a submission with
// nothing to run.
std::shared_ptr<SubmittedTask> scripted(std::shared_ptr<ScriptedTask> task,
                                        TaskPriority priority = TaskPriority::MEDIUM,
                                        SubmittedTask::Callback callback = {}) {
    return std::make_shared<SubmittedTask>(std::move(task), priority, std::move(callback));
}

TEST(TaskNames, StatesAndInitialRanks) {
    // The values 0 and 6 lie just outside the named states 1 to 5, and both must come back as
    // "UNKNOWN".
    const std::pair<int, const char*> states[] = {
        {0, "UNKNOWN"},   {1, "UNSCHEDULED"}, {2, "READY"},   {3, "EXECUTING"},
        {4, "CANCELLED"}, {5, "DONE"},        {6, "UNKNOWN"},
    };
    for (const auto& [value, name] : states) {
        EXPECT_STREQ(taskStateToName(static_cast<State>(value)), name) << value;
    }
    // Priorities 1 to 4 start at 1, 1000, 1000000 and 2147483647. Values outside that range, here
    // 0, 5 and -7, fall back to the lowest rank, 1.
    const std::pair<int, std::uint32_t> ranks[] = {
        {0, 1}, {1, 1}, {2, 1000}, {3, 1000000}, {4, 2147483647u}, {5, 1}, {-7, 1},
    };
    for (const auto& [value, rank] : ranks) {
        EXPECT_EQ(submittedTaskPriorityToInitialRank(static_cast<TaskPriority>(value)), rank)
            << value;
    }
}

TEST(SubmittedTaskRank, StaysWithinTheFloorOfItsPriorityAndTheCeiling) {
    auto task = scripted(std::make_shared<ScriptedTask>(std::vector<Result>{Result::SUCCESS}));
    EXPECT_EQ(task->getRank(), 1000u);
    // The task has MEDIUM priority, so its floor is 1000: 999 is raised to 1000, 5000 is kept, and
    // values above 2147483647 are lowered to it. The last three inputs have the top bit set. A
    // signed comparison would take them for negative numbers and store the floor instead of the
    // ceiling.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0, 1000},
        {999, 1000},
        {5000, 5000},
        {2147483647u, 2147483647u},
        {2147483648u, 2147483647u},
        {3000000000u, 2147483647u},
        {4294967295u, 2147483647u},
    };
    for (const auto& [given, stored] : cases) {
        task->setRank(given);
        EXPECT_EQ(task->getRank(), stored) << given;
    }
}

TEST(SubmittedTaskRank, PriorityChangeResetsTheRank) {
    auto task = scripted(std::make_shared<ScriptedTask>(std::vector<Result>{Result::SUCCESS}));
    // This rank lies above the 1000000 at which HIGH starts. Finding 1000000 afterwards shows that
    // a priority change assigns the starting rank and does not merely raise a rank that is too
    // low.
    task->setRank(50000000);
    task->setPriority(TaskPriority::HIGH);
    EXPECT_EQ(task->getPriority(), TaskPriority::HIGH);
    EXPECT_EQ(task->getRank(), 1000000u);
    task->setRank(7000000);
    // Setting the priority the task already has is not skipped: the rank goes back from 7000000 to
    // 1000000.
    task->setPriority(TaskPriority::HIGH);
    EXPECT_EQ(task->getRank(), 1000000u);
    // No priority has the value 9, so the rank becomes 1, the same fallback as for the initial
    // ranks.
    task->setPriority(static_cast<TaskPriority>(9));
    EXPECT_EQ(task->getRank(), 1u);
}

// The three constructions follow each other directly, and all take from one counter, whichever
// constructor is used and even with a null task. The differences are therefore exactly 1 and 2,
// and an older submission has the larger index.
TEST(SubmittedTaskIndex, EachSubmissionTakesTheNextLowerIndex) {
    auto first = scripted(std::make_shared<ScriptedTask>(std::vector<Result>{Result::SUCCESS}));
    auto second = std::make_shared<SubmittedTask>([] { return Result::SUCCESS; }, TaskPriority::LOW,
                                                  nullptr, "f");
    auto third = scripted(nullptr);
    EXPECT_EQ(second->getUniqueIndex(), first->getUniqueIndex() - 1);
    EXPECT_EQ(third->getUniqueIndex(), first->getUniqueIndex() - 2);
    // Tests that ran earlier in the same process may already have taken indexes, so only the upper
    // bound can be checked here, not an exact value.
    EXPECT_LT(first->getUniqueIndex(), 2147483647u);
    EXPECT_EQ(static_cast<std::int64_t>(first->getUniqueIndex()), first->getAgeIndex());
}

// Does not override the name, so that the default of the base class shows through in the name
// test.
class DefaultNamedTask : public Task {
  public:
    Result execute() override { return Result::SUCCESS; }
};

TEST(SubmittedTaskName, NamesOfEachKindOfTask) {
    // The pointer is kept in a variable because the check on it below compares addresses, not
    // text: the submission must hand back the very pointer it was given. That also means that the
    // text has to outlive the submission, as a literal does.
    const char* const given = "given name";
    SubmittedTask function([] { return Result::SUCCESS; }, TaskPriority::LOW, nullptr, given);
    SubmittedTask unnamed([] { return Result::SUCCESS; }, TaskPriority::LOW, nullptr, nullptr);
    SubmittedTask subclass(std::make_shared<DefaultNamedTask>(), TaskPriority::LOW, nullptr);
    LogCapture capture(pndk::log::WARNING);
    SubmittedTask none(std::shared_ptr<Task>(), TaskPriority::LOW, nullptr);
    EXPECT_EQ(function.taskName(), given);
    // A null name for a function stays null here. The replacement "unnamed" appears only as a
    // thread name, when a worker runs such a task.
    EXPECT_EQ(unnamed.taskName(), nullptr);
    EXPECT_STREQ(subclass.taskName(), "Unnamed");
    EXPECT_STREQ(none.taskName(), "Null Task");
    EXPECT_EQ(capture.lines(), std::vector<std::string>{
                                   "[SubmittedTask::SubmittedTask:WARNING] Given a null pointer "
                                   "for a task."});
}

TEST(SubmittedTaskHandle, ReceivesTheStateOnAttachAndEveryChange) {
    auto s = attachHandle(
        scripted(std::make_shared<ScriptedTask>(std::vector<Result>{Result::SUCCESS})));
    EXPECT_EQ(s.handle->getState(), State::UNSCHEDULED);
    EXPECT_EQ(s.handle->getResult(), Result::PENDING);
    EXPECT_FALSE(s.handle->isDone());
    // The submission gives out its handle as a weak pointer, which has to be locked first. The
    // comparison asks for the same object, not for one with equal contents.
    EXPECT_EQ(s.task->getHandle().lock(), s.handle);
    s.task->execute();
    // The handle was attached before the run and is not told anything by the test, so these values
    // were passed on by the submission itself.
    EXPECT_EQ(s.handle->getState(), State::DONE);
    EXPECT_EQ(s.handle->getResult(), Result::SUCCESS);
    EXPECT_TRUE(s.handle->isDone());
}

TEST(SubmittedTaskRun, ExceptionFromTheWorkIsLoggedAndKept) {
    LogCapture capture(pndk::log::WARNING);
    // The hook throws during the call, so the scripted SUCCESS never reaches the submission.
    auto s = attachHandle(
        scripted(std::make_shared<ScriptedTask>(std::vector<Result>{Result::SUCCESS}, [](int) {
            throw std::runtime_error("disk on fire");
        })));
    // The exception must stay inside execute(), which reports it as a FAILURE result. The state is
    // still DONE: a failed run has no state of its own, and only the result and the stored
    // exception tell it apart.
    EXPECT_EQ(s.task->execute(), Result::FAILURE);
    EXPECT_EQ(s.task->getState(), State::DONE);
    EXPECT_EQ(s.handle->getResult(), Result::FAILURE);
    ASSERT_EQ(capture.lines(),
              std::vector<std::string>{"[SubmittedTask::execute():WARNING] Caught exception during "
                                       "running of 'scripted'. (disk on fire)"});
    const std::exception_ptr stored = s.handle->getException();
    // Stops the test if nothing was stored, because rethrowing a null exception_ptr is undefined
    // behaviour.
    ASSERT_TRUE(stored);
    try {
        // Rethrowing shows that the dynamic type survives as well as the text: the handler accepts
        // only a runtime_error.
        std::rethrow_exception(stored);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "disk on fire");
    }
}

TEST(SubmittedTaskRun, NonStandardExceptionBecomesUnknownException) {
    LogCapture capture(pndk::log::WARNING);
    // An int has no what() to log or keep. The submission puts a runtime_error with a fixed text
    // in its place, so the handle gives a standard exception and the 42 itself is not passed on.
    auto s = attachHandle(scripted(std::make_shared<ScriptedTask>(
        std::vector<Result>{Result::SUCCESS}, [](int) { throw 42; })));
    EXPECT_EQ(s.task->execute(), Result::FAILURE);
    EXPECT_EQ(capture.count("(Unknown exception)"), 1u);
    try {
        std::rethrow_exception(s.handle->getException());
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unknown exception");
    } catch (...) {
        // Reached if the handle holds some other type, for example the thrown int itself.
        ADD_FAILURE() << "expected a runtime_error on the handle";
    }
}

TEST(SubmittedTaskRun, EmptyFunctionFailsLikeAThrowingTask) {
    // Calling an empty std::function throws std::bad_function_call, which takes the same path as
    // an exception from real work. An executor's submitTask() refuses such a function when there
    // is no callback either, so the submission is built directly here.
    auto s = attachHandle(std::make_shared<SubmittedTask>(SubmittedTask::Function(),
                                                          TaskPriority::LOW, nullptr, "empty"));
    EXPECT_EQ(s.task->execute(), Result::FAILURE);
    EXPECT_THROW(std::rethrow_exception(s.handle->getException()), std::bad_function_call);
}

TEST(SubmittedTaskRun, RunAgainCallsTheWorkAgainAtOnce) {
    LogCapture capture(pndk::log::INFO);
    // Two RUN_AGAIN results followed by SUCCESS make three calls within a single execute(). The
    // task does not go back through a queue between them.
    auto work = std::make_shared<ScriptedTask>(
        std::vector<Result>{Result::RUN_AGAIN, Result::RUN_AGAIN, Result::SUCCESS});
    auto s = attachHandle(scripted(work));
    EXPECT_EQ(s.task->execute(), Result::SUCCESS);
    EXPECT_EQ(work->calls(), 3);
    EXPECT_EQ(s.handle->getState(), State::DONE);
    // Three calls still log one move into EXECUTING and one into DONE: the repeats stay inside the
    // same run and do not change the state.
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{
                  "[SubmittedTask::execute():INFO] Moving current task 'scripted' into "
                  "EXECUTING state.",
                  "[SubmittedTask::execute():INFO] Moving current task 'scripted' into DONE "
                  "state."}));
}

// One scripted run: what the work returns, when it is cancelled, and the state, result and number
// of calls expected at the end.
struct EndCase {
    const char* what;
    std::vector<Result> results;
    // Counted from zero: 0 cancels during the first call and 1 during the second.
    int cancelAtCall;  // -1: never
    State state;
    Result result;
    int calls;
};

TEST(SubmittedTaskRun, FinalStateAndResult) {
    // Matches no named result. It has to pass through unchanged and end the run like any other
    // final result.
    const Result undefined = static_cast<Result>(77);
    // Without a cancel the state is DONE whatever the work returned, even CANCELLED or PENDING.
    // With a cancel during the run the state is CANCELLED, but a SUCCESS or FAILURE from the work
    // is kept as the result, and only an unfinished one is replaced by CANCELLED. In the last row
    // the first RUN_AGAIN leads to a second call, which cancels, and there must be no third call.
    const EndCase cases[] = {
        {"success", {Result::SUCCESS}, -1, State::DONE, Result::SUCCESS, 1},
        {"failure returned", {Result::FAILURE}, -1, State::DONE, Result::FAILURE, 1},
        {"pending returned", {Result::PENDING}, -1, State::DONE, Result::PENDING, 1},
        {"cancelled returned", {Result::CANCELLED}, -1, State::DONE, Result::CANCELLED, 1},
        {"undefined returned", {undefined}, -1, State::DONE, undefined, 1},
        {"cancel during run, success", {Result::SUCCESS}, 0, State::CANCELLED, Result::SUCCESS, 1},
        {"cancel during run, failure", {Result::FAILURE}, 0, State::CANCELLED, Result::FAILURE, 1},
        {"cancel during run, pending",
         {Result::PENDING},
         0,
         State::CANCELLED,
         Result::CANCELLED,
         1},
        {"cancel between runs", {Result::RUN_AGAIN}, 1, State::CANCELLED, Result::CANCELLED, 2},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the work because the hook has to reach the submission, while the
        // submission can be built only from finished work. The hook captures this variable by
        // reference and runs only within execute(), when it has been filled in.
        std::shared_ptr<SubmittedTask> submitted;
        auto work = std::make_shared<ScriptedTask>(c.results, [&, c](int call) {
            if (call == c.cancelAtCall) submitted->cancel();
        });
        submitted = scripted(work);
        auto s = attachHandle(submitted);
        // Taken before the run. It must be ready by the time execute() returns, which is why the
        // wait below can have zero length.
        const auto future = s.task->getFuture();
        EXPECT_EQ(s.task->execute(), c.result);
        EXPECT_EQ(s.task->getState(), c.state);
        EXPECT_EQ(s.handle->getState(), c.state);
        EXPECT_EQ(s.handle->getResult(), c.result);
        EXPECT_EQ(work->calls(), c.calls);
        EXPECT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        // The value is true in every row, including failures and cancellations: the future tells
        // that the submission has ended, not how.
        EXPECT_TRUE(future.get());
        submitted.reset();
    }
}

TEST(SubmittedTaskRun, CancelJustBeforeTheRunIsNotLost) {
    auto work = std::make_shared<ScriptedTask>(std::vector<Result>{Result::SUCCESS});
    auto s = attachHandle(scripted(work));
    // The cancel arrives before execute(), which must notice it before the first call of the work
    // rather than overwrite the state with EXECUTING.
    s.handle->cancel();
    EXPECT_EQ(s.task->execute(), Result::CANCELLED);
    EXPECT_EQ(work->calls(), 0);
    EXPECT_FALSE(s.task->hasStarted());
    EXPECT_EQ(s.handle->getState(), State::CANCELLED);
    EXPECT_EQ(s.handle->getResult(), Result::CANCELLED);
    // Nothing ran, yet the signal is set. Otherwise anyone waiting for this submission would wait
    // forever.
    EXPECT_EQ(s.task->getFuture().wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

TEST(SubmittedTaskRun, CancelAfterCompletionChangesNothing) {
    auto s = attachHandle(
        scripted(std::make_shared<ScriptedTask>(std::vector<Result>{Result::SUCCESS})));
    s.task->execute();
    // DONE is final: a late cancel may change neither the state nor the result.
    s.handle->cancel();
    EXPECT_EQ(s.task->getState(), State::DONE);
    EXPECT_EQ(s.handle->getState(), State::DONE);
    EXPECT_EQ(s.handle->getResult(), Result::SUCCESS);
}

TEST(SubmittedTaskRun, SubmissionWithoutATaskEnds) {
    // With no work there is nothing to produce a result, so a plain run ends DONE with the initial
    // PENDING. When the submission was cancelled first, both state and result are CANCELLED.
    for (const bool cancelFirst : {false, true}) {
        SCOPED_TRACE(cancelFirst);
        auto s = attachHandle(scripted(nullptr));
        if (cancelFirst) s.task->setState(State::CANCELLED);
        Result result = Result::PENDING;
        // Run under a time limit, so that an execute() that never ends is reported as a failure.
        ASSERT_TRUE(completesWithin([&] { result = s.task->execute(); }));
        EXPECT_EQ(result, cancelFirst ? Result::CANCELLED : Result::PENDING);
        EXPECT_EQ(s.handle->getState(), cancelFirst ? State::CANCELLED : State::DONE);
    }
}

TEST(SubmittedTaskCallback, GetsTheTaskAndContainsItsExceptions) {
    std::shared_ptr<Task> seen;
    auto work = std::make_shared<ScriptedTask>(std::vector<Result>{Result::SUCCESS});
    auto s =
        attachHandle(scripted(work, TaskPriority::LOW, [&](std::shared_ptr<Task> t) { seen = t; }));
    s.task->execute();
    s.task->performCallback();
    // The callback receives the submitted work itself, not the submission wrapped around it.
    EXPECT_EQ(seen, work);

    // Starts as a non-null pointer, so that finding null below proves that the callback was called
    // and was given null.
    std::shared_ptr<Task> nullSeen = work;
    auto none = attachHandle(
        scripted(nullptr, TaskPriority::LOW, [&](std::shared_ptr<Task> t) { nullSeen = t; }));
    // Called without a run before it: the callback does not depend on execute() having been
    // called.
    none.task->performCallback();
    EXPECT_EQ(nullSeen, nullptr);

    LogCapture capture(pndk::log::WARNING);
    auto logic = attachHandle(scripted(work, TaskPriority::LOW, [](std::shared_ptr<Task>) {
        throw std::logic_error("bad callback");
    }));
    // The exception must not leave performCallback(). The call returns normally, and the failure
    // shows only in the log.
    logic.task->performCallback();
    auto integer =
        attachHandle(scripted(work, TaskPriority::LOW, [](std::shared_ptr<Task>) { throw 7; }));
    integer.task->performCallback();
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{
                  "[SubmittedTask::execute():WARNING] Caught exception during running of "
                  "'scripted'. (bad callback)",
                  "[SubmittedTask::performCallback():WARNING] Caught unknown exception during "
                  "running of 'scripted'."}));
    // The handle's exception is reserved for the work. One thrown by the callback is logged and
    // not stored there.
    EXPECT_FALSE(logic.handle->getException());
}

// The work of a function submission lives inside the submission: a callback that keeps the
// task it is given must keep it usable after the executor has let the submission go.
TEST(SubmittedTaskCallback, KeptFunctionTaskOutlivesTheSubmission) {
    std::shared_ptr<Task> kept;
    int runs = 0;
    auto submission = std::make_shared<SubmittedTask>(
        [&runs] {
            ++runs;
            return Result::SUCCESS;
        },
        TaskPriority::LOW, [&kept](std::shared_ptr<Task> task) { kept = std::move(task); }, "kept");
    submission->execute();
    submission->performCallback();
    // Drops the test's only reference to the submission. From here on the function and its name
    // must be kept alive by the task pointer that the callback saved.
    submission.reset();
    ASSERT_TRUE(kept);
    EXPECT_STREQ(kept->name(), "kept");
    EXPECT_EQ(kept->execute(), Result::SUCCESS);
    // One run came from the submission and one from the saved task.
    EXPECT_EQ(runs, 2);
}

TEST(TaskHandleAlone, AnswersAfterTheSubmissionIsGone) {
    auto s = attachHandle(
        scripted(std::make_shared<ScriptedTask>(std::vector<Result>{Result::FAILURE})));
    s.task->execute();
    // Only the handle remains. It must hold the final state and result itself, since there is no
    // submission left to ask.
    s.task.reset();
    EXPECT_EQ(s.handle->getState(), State::DONE);
    EXPECT_EQ(s.handle->getResult(), Result::FAILURE);
    // With its submission gone, the handle ignores a cancel and a priority change, and a wait
    // returns at once. The state is checked again afterwards, because the cancel must not turn
    // DONE into CANCELLED.
    EXPECT_TRUE(completesWithin([h = s.handle] {
        h->cancel();
        h->updatePriority(TaskPriority::HIGH);
        h->waitForCompletion();
    }));
    EXPECT_EQ(s.handle->getState(), State::DONE);
}

TEST(TaskHandleAlone, EmptyProxyMeansDoneAndSuccessful) {
    // The proxy refers to no submission at all. The handle then reports a finished task, so that a
    // caller neither polls nor waits for something that cannot end.
    TaskHandle handle(std::make_shared<SubmittedTaskProxy>());
    EXPECT_EQ(handle.getState(), State::DONE);
    EXPECT_EQ(handle.getResult(), Result::SUCCESS);
    handle.cancel();
    handle.updatePriority(TaskPriority::LOW);
    handle.waitForCompletion();
    EXPECT_TRUE(handle.isDone());
}

TEST(TaskHandleAlone, UpdatePriorityReachesTheSubmission) {
    auto s = attachHandle(
        scripted(std::make_shared<ScriptedTask>(std::vector<Result>{Result::SUCCESS})));
    // Well above the 1 at which LOW starts, so the rank check shows that the call went through the
    // handle and reset the rank.
    s.task->setRank(123456);
    s.handle->updatePriority(TaskPriority::LOW);
    EXPECT_EQ(s.task->getPriority(), TaskPriority::LOW);
    EXPECT_EQ(s.task->getRank(), 1u);
}

TEST(SubmittedTaskSignal, TwoWaitersOnOneHandleBothReturn) {
    auto s = attachHandle(
        scripted(std::make_shared<ScriptedTask>(std::vector<Result>{Result::SUCCESS})));
    // The explicit launch policy gives each waiter a thread of its own. A deferred call would not
    // start until get(), and wait_for() would report it as deferred rather than ready.
    auto first = std::async(std::launch::async, [h = s.handle] { h->waitForCompletion(); });
    auto second = std::async(std::launch::async, [h = s.handle] { h->waitForCompletion(); });
    s.task->execute();
    EXPECT_EQ(first.wait_for(testwait::kHangGuard), std::future_status::ready);
    EXPECT_EQ(second.wait_for(testwait::kHangGuard), std::future_status::ready);
    EXPECT_NO_THROW(first.get());
    EXPECT_NO_THROW(second.get());
    // And a third, later waiter returns at once.
    EXPECT_TRUE(completesWithin([h = s.handle] { h->waitForCompletion(); }));
}

TEST(SubmittedTaskSignal, IsSetExactlyOnce) {
    auto task = scripted(std::make_shared<ScriptedTask>(std::vector<Result>{Result::SUCCESS}));
    task->setPromiseValue();
    // The signal is a promise, and a promise accepts a value only once. The second attempt reaches
    // the caller as std::future_error.
    EXPECT_THROW(task->setPromiseValue(), std::future_error);
    task->finishWithoutRunning();  // already signalled: leaves the submission alone
    // The signal and the state are separate: setting the first leaves the state as it was, and
    // finishing without running does not turn it into CANCELLED.
    EXPECT_EQ(task->getState(), State::UNSCHEDULED);
}

TEST(SubmittedTaskSignal, RunAfterTheSignalKeepsItsOutcomeAndThrowsNothing) {
    // A worker calls the run and catches nothing: an exception here would end the process.
    auto task = scripted(std::make_shared<ScriptedTask>(std::vector<Result>{Result::SUCCESS}));
    // Uses up the signal, so that the attempt execute() makes at the end of its run finds it
    // already set and has to cope with that.
    task->setPromiseValue();
    EXPECT_NO_THROW(task->execute());
    EXPECT_EQ(task->getState(), State::DONE);
    EXPECT_EQ(task->getResult(), Result::SUCCESS);
    // The signal set first still releases waiters.
    EXPECT_TRUE(completesWithin([&task] { task->waitForCompletion(); }));
}

TEST(SubmittedTaskSignal, FinishingWithoutRunningLeavesARunInProgressAlone) {
    // Another queue holding the same submission is closed while a worker runs it, with or
    // without a cancel during the run: the run's own outcome stands.
    for (const bool cancelFirst : {false, true}) {
        // The function needs the submission it belongs to, which does not exist until make_shared
        // returns. A plain pointer filled in afterwards solves that without making the submission
        // an owner of itself.
        SubmittedTask* self = nullptr;
        auto task = std::make_shared<SubmittedTask>(
            [&self, cancelFirst] {
                if (cancelFirst) self->cancel();
                // Called from inside the work, when the run has begun but its signal is not yet
                // set. Only the fact that a run is in progress keeps this call from ending the
                // submission.
                self->finishWithoutRunning();
                return Result::SUCCESS;
            },
            TaskPriority::LOW, nullptr, "f");
        self = task.get();
        EXPECT_NO_THROW(task->execute());
        // Same rule as for other runs cancelled midway: the state becomes CANCELLED while the
        // SUCCESS of the work is kept.
        EXPECT_EQ(task->getState(), cancelFirst ? State::CANCELLED : State::DONE);
        EXPECT_EQ(task->getResult(), Result::SUCCESS);
        EXPECT_TRUE(completesWithin([&task] { task->waitForCompletion(); }));
    }
}

}  // namespace
