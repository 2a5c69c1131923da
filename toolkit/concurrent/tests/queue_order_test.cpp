// The queue's hand-out order against a plain scan of the ranking rule on random workloads:
// every strategy, priority changes, direct rank changes, duplicate insertions and derived
// submission types.
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <map>
#include <random>
#include <vector>

#include "TaskTestSupport.h"
#include "concurrent/SubmittedTasksQueue.h"
#include "concurrent/TaskRankingStrategy.h"

using namespace toolkit_test;
using pndk::concurrent::HighestPriorityTaskRankingStrategy;
using pndk::concurrent::NoStarveTaskRankingStrategy;
using pndk::concurrent::submittedTaskPriorityToInitialRank;
using pndk::concurrent::SubmittedTasksQueue;
using pndk::concurrent::TaskRankingStrategy;

namespace {

// Runs the real queue and a simple model side by side through the same operations and asserts that
// they agree. The model, PlainScan, keeps its own ranks and priorities in ModelRanks, so a wrong
// rank in the queue shows up instead of being read back. runWorkload draws operations from a
// seeded generator, applies each to both sides and compares the hand-outs and the ranks still
// waiting. The other two tests drive the same model by hand, for submissions shared between queues
// and for one long drain.
constexpr std::uint32_t kCeiling = SubmittedTask::HIGHEST_CURRENT_RANK_VALUE;

// A strategy the queue knows nothing about.
class AddSevenStrategy : public TaskRankingStrategy {
  public:
    // No cap is applied here: the clamping is left to setRank, and the model repeats it in its own
    // setRank.
    void updateRank(SubmittedTask* task) override { task->setRank(task->getRank() + 7u); }
};

// The doubling rule under a type of its own.
class DerivedNoStarveStrategy : public NoStarveTaskRankingStrategy {};

// A submission type of its own, otherwise plain.
class DerivedTask : public SubmittedTask {
  public:
    explicit DerivedTask(TaskPriority priority)
        : SubmittedTask([] { return Result::SUCCESS; }, priority, nullptr, "derived") {}
};

// What the model does to a rank at each hand-out. A Workload must pair each value with a strategy
// that behaves the same, or the comparison fails even when the queue is right.
enum class Rule { kKeep, kDouble, kAddSeven };

// The ranks and priorities the model keeps per submission; shared by the models of queues
// that hold the same submissions.
struct ModelRanks {
    // Keyed by address, so submissions must outlive the model's use of them: a new one at a reused
    // address would inherit the old rank. The tests hold them in `owned` for this.
    std::map<SubmittedTask*, std::uint32_t> rank;
    // Kept beside the rank because the priority decides the floor that setRank applies.
    std::map<SubmittedTask*, TaskPriority> priority;
};

// The rule as written: one list, newest insertion first, scanned whole at every hand-out.
class PlainScan {
  public:
    // Without a second argument the scan gets a model of its own; scans given the same model see
    // each other's rank changes.
    explicit PlainScan(Rule rule,
                       std::shared_ptr<ModelRanks> ranks = std::make_shared<ModelRanks>())
        : rule_(rule), model_(std::move(ranks)) {}

    void add(SubmittedTask* task) {
        // The submission's own rank is read just once, at its first insertion. Later insertions
        // keep the model's value, so a rank the queue got wrong is not copied into the reference.
        if (ranks_.count(task) == 0) {
            ranks_[task] = task->getRank();
            priorities_[task] = task->getPriority();
        }
        list_.push_front(task);
    }
    SubmittedTask* next() {
        SubmittedTask* best = nullptr;
        std::int64_t bestScore = 0;
        for (SubmittedTask* task : list_) {
            const std::int64_t score =
                static_cast<std::int64_t>(ranks_[task]) + task->getAgeIndex();
            // The comparison is strict, so on equal scores the entry met first stays best. As
            // add() pushes to the front, that is the latest insertion.
            if (best == nullptr || score > bestScore) {
                best = task;
                bestScore = score;
            }
            // Must follow the scoring, which uses the rank from before this hand-out. A submission
            // queued twice is updated once per entry: under kDouble a rank of 1 scores as 1 at its
            // first entry, as 2 at its second, and ends at 4.
            update(task);
        }
        // Removes every entry of the winner, so a submission inserted twice is handed out once.
        if (best != nullptr) list_.remove(best);
        return best;
    }
    void setPriority(SubmittedTask* task, TaskPriority priority) {
        // The priority has to change before the rank: setRank takes its floor from it. Going from
        // HIGH to LOW the other way round would lift the new rank of 1 back to 1000000.
        priorities_[task] = priority;
        setRank(task, submittedTaskPriorityToInitialRank(priority));
    }
    void setRank(SubmittedTask* task, std::uint32_t rank) {
        // Clamps to the ceiling first and then to the priority's initial rank, so a HIGH
        // submission given rank 5 ends at 1000000.
        const std::uint32_t capped = rank > kCeiling ? kCeiling : rank;
        const std::uint32_t floor = submittedTaskPriorityToInitialRank(priorities_[task]);
        ranks_[task] = capped < floor ? floor : capped;
    }
    std::uint32_t rank(SubmittedTask* task) { return ranks_[task]; }
    const std::list<SubmittedTask*>& waiting() const { return list_; }

  private:
    void update(SubmittedTask* task) {
        const std::uint32_t rank = ranks_[task];
        // kKeep matches neither condition and leaves the rank alone. Both rules start from the
        // value read above and go through setRank for the clamping.
        if (rule_ == Rule::kDouble) setRank(task, NoStarveTaskRankingStrategy::nextRank(rank));
        if (rule_ == Rule::kAddSeven) setRank(task, rank + 7u);
    }

    Rule rule_;
    std::list<SubmittedTask*> list_;
    // Must be declared before the two references below, whose initializers dereference it. A
    // copied or moved scan still refers to the same maps, which the shared pointer keeps alive;
    // this lets scans sit in a growing vector.
    std::shared_ptr<ModelRanks> model_;
    std::map<SubmittedTask*, std::uint32_t>& ranks_ = model_->rank;
    std::map<SubmittedTask*, TaskPriority>& priorities_ = model_->priority;
};

struct Workload {
    const char* name;
    std::shared_ptr<TaskRankingStrategy> strategy;
    Rule rule;
};

// Plays one seeded sequence on a fresh queue and a fresh model, then drains both. A failed ASSERT
// leaves just this function, so the caller goes on with the next seed.
void runWorkload(const Workload& setup, unsigned seed, int steps) {
    SCOPED_TRACE(setup.name);
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    // Gives a number from 0 to n - 1; n must be positive, as zero would divide by zero.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    SubmittedTasksQueue queue(setup.strategy);
    PlainScan scan(setup.rule);
    std::map<SubmittedTask*, std::shared_ptr<SubmittedTask>> owned;
    std::map<SubmittedTask*, std::shared_ptr<TaskHandle>> handles;
    // Picks from the model's list, where a submission queued twice has two chances. Returns null
    // when nothing waits, which callers check.
    const auto randomWaiting = [&]() -> SubmittedTask* {
        const auto& waiting = scan.waiting();
        if (waiting.empty()) return nullptr;
        return *std::next(waiting.begin(), pick(static_cast<int>(waiting.size())));
    };

    for (int step = 0; step < steps; ++step) {
        const int op = pick(100);
        if (op < 40) {
            const auto priority = static_cast<TaskPriority>(1 + pick(4));
            std::shared_ptr<SubmittedTask> task;
            // About one in ten is of a derived type. The model makes no difference between the
            // two, so the queue must not either.
            if (pick(10) == 0) {
                task = std::make_shared<DerivedTask>(priority);
            } else {
                task = std::make_shared<SubmittedTask>([] { return Result::SUCCESS; }, priority,
                                                       nullptr, "queued");
            }
            owned[task.get()] = task;
            // The model goes first so that it reads the starting rank before the queue has handled
            // the submission.
            scan.add(task.get());
            handles[task.get()] = queue.addTask(task);
        } else if (op < 44) {
            if (SubmittedTask* again = randomWaiting()) {
                scan.add(again);
                // The new handle is dropped and `handles` keeps the first one, so later priority
                // changes go through the older handle.
                queue.addTask(owned[again]);
            }
        } else if (op < 80) {
            SubmittedTask* expected = scan.next();
            const auto got = queue.getNextTask();
            ASSERT_EQ(got.get(), expected) << "hand-out at step " << step;
            // The winner went through this hand-out's update too, and keeps that rank.
            if (got) {
                ASSERT_EQ(got->getRank(), scan.rank(expected)) << "winner at step " << step;
            }
        } else if (op < 88) {
            if (SubmittedTask* task = randomWaiting()) {
                const auto priority = static_cast<TaskPriority>(1 + pick(4));
                scan.setPriority(task, priority);
                handles[task]->updatePriority(priority);
            }
        } else if (op < 92) {
            if (SubmittedTask* task = randomWaiting()) {
                // Covers the full 32-bit range, so both sides get values that need clamping to the
                // ceiling.
                const std::uint32_t rank = static_cast<std::uint32_t>(random());
                scan.setRank(task, rank);
                task->setRank(rank);
            }
        } else if (op < 95) {
            // Gives one waiting submission the score of another, where its bounds allow.
            SubmittedTask* a = randomWaiting();
            SubmittedTask* b = randomWaiting();
            if (a != nullptr && b != nullptr) {
                // Solves rank(b) + age(b) = rank(a) + age(a) for b. With a at rank 1000 and age
                // index 50 and b at age index 47, b gets 1003 and both score 1050. Values outside
                // 1 to the ceiling are skipped before the cast to unsigned.
                const std::int64_t rank =
                    static_cast<std::int64_t>(scan.rank(a)) + a->getAgeIndex() - b->getAgeIndex();
                if (rank >= 1 && rank <= kCeiling) {
                    scan.setRank(b, static_cast<std::uint32_t>(rank));
                    b->setRank(static_cast<std::uint32_t>(rank));
                }
            }
        } else if (op < 97) {
            // Submissions made elsewhere move the age indices of later ones apart.
            const int burst = 900 + pick(200);
            for (int i = 0; i < burst; ++i) {
                SubmittedTask elsewhere([] { return Result::SUCCESS; }, TaskPriority::LOW, nullptr,
                                        "elsewhere");
            }
        } else {
            // Drain a stretch in a row.
            for (int i = 0; i < 20; ++i) {
                SubmittedTask* expected = scan.next();
                ASSERT_EQ(queue.getNextTask().get(), expected) << "drain at step " << step;
            }
        }
        for (SubmittedTask* task : scan.waiting()) {
            ASSERT_EQ(task->getRank(), scan.rank(task)) << "rank at step " << step;
        }
    }
    EXPECT_EQ(queue.isEmpty(), scan.waiting().empty());
    for (;;) {
        SubmittedTask* expected = scan.next();
        ASSERT_EQ(queue.getNextTask().get(), expected) << "final drain";
        // Checked after the comparison, so the queue must also return null at the point where the
        // model runs out.
        if (expected == nullptr) break;
    }
    EXPECT_TRUE(queue.isEmpty());
}

TEST(SubmittedTasksQueueOrder, MatchesThePlainScanOnRandomWorkloads) {
    const std::vector<Workload> setups = {
        {"strict", std::make_shared<HighestPriorityTaskRankingStrategy>(), Rule::kKeep},
        {"no-starve", std::make_shared<NoStarveTaskRankingStrategy>(), Rule::kDouble},
        {"derived no-starve", std::make_shared<DerivedNoStarveStrategy>(), Rule::kDouble},
        {"other strategy", std::make_shared<AddSevenStrategy>(), Rule::kAddSeven},
    };
    for (const auto& setup : setups) {
        for (unsigned seed = 1; seed <= 4; ++seed) runWorkload(setup, seed, 1500);
    }
}

// Submissions queued in several queues at once, some of them doubling ranks and one keeping
// them: every queue's order and every rank follow the rule, whichever queue moved it last.
TEST(SubmittedTasksQueueOrder, SubmissionsSharedBetweenQueuesMatchThePlainScan) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto pick = [&](int n) {
            return static_cast<int>(random() % static_cast<unsigned>(n));
        };
        // One model for the three scans: a doubling hand-out in one queue moves the rank that the
        // others score with next.
        auto model = std::make_shared<ModelRanks>();
        const Rule rules[] = {Rule::kDouble, Rule::kDouble, Rule::kKeep};
        std::vector<std::unique_ptr<SubmittedTasksQueue>> queues;
        std::vector<PlainScan> scans;
        for (const Rule rule : rules) {
            std::shared_ptr<TaskRankingStrategy> strategy;
            if (rule == Rule::kDouble) {
                strategy = std::make_shared<NoStarveTaskRankingStrategy>();
            } else {
                strategy = std::make_shared<HighestPriorityTaskRankingStrategy>();
            }
            queues.push_back(std::make_unique<SubmittedTasksQueue>(strategy));
            scans.emplace_back(rule, model);
        }
        std::vector<std::shared_ptr<SubmittedTask>> owned;
        for (int step = 0; step < 3000; ++step) {
            const int op = pick(100);
            const int q = pick(3);
            // The first step has to create a submission, since the branch below picks from `owned`
            // and cannot do so while it is empty.
            if (op < 40 || owned.empty()) {
                auto task = std::make_shared<SubmittedTask>([] { return Result::SUCCESS; },
                                                            static_cast<TaskPriority>(1 + pick(4)),
                                                            nullptr, "queued");
                scans[q].add(task.get());
                queues[q]->addTask(task);
                owned.push_back(std::move(task));
            } else if (op < 55) {
                // Queued once more, in any queue, waiting elsewhere or already handed out.
                const auto& again = owned[pick(static_cast<int>(owned.size()))];
                scans[q].add(again.get());
                queues[q]->addTask(again);
            } else {
                // Only the chosen queue hands out, yet the loop below checks the waiting ranks of
                // all three, because a shared submission may have moved in the others.
                SubmittedTask* expected = scans[q].next();
                const auto got = queues[q]->getNextTask();
                ASSERT_EQ(got.get(), expected) << "hand-out at step " << step;
                if (got) {
                    ASSERT_EQ(got->getRank(), model->rank[expected]) << "step " << step;
                }
            }
            for (auto& scan : scans) {
                for (SubmittedTask* task : scan.waiting()) {
                    ASSERT_EQ(task->getRank(), scan.rank(task)) << "rank at step " << step;
                }
            }
        }
    }
}

// A long queue that is drained without new arrivals: ranks keep doubling until every one
// has reached the ceiling, and age decides from then on.
TEST(SubmittedTasksQueueOrder, LongDrainUnderNoStarveMatchesThePlainScan) {
    SubmittedTasksQueue queue(std::make_shared<NoStarveTaskRankingStrategy>());
    PlainScan scan(Rule::kDouble);
    std::vector<std::shared_ptr<SubmittedTask>> owned;
    for (int i = 0; i < 400; ++i) {
        auto task = std::make_shared<SubmittedTask>([] { return Result::SUCCESS; },
                                                    static_cast<TaskPriority>(1 + (i * 7) % 4),
                                                    nullptr, "queued");
        scan.add(task.get());
        queue.addTask(task);
        owned.push_back(std::move(task));
    }
    // A rank of 1 needs 31 doublings to reach the ceiling, so most of the 400 hand-outs happen
    // with the remaining ranks level.
    for (int i = 0; i < 400; ++i) {
        ASSERT_EQ(queue.getNextTask().get(), scan.next()) << "hand-out " << i;
    }
    EXPECT_EQ(queue.getNextTask(), nullptr);
}

}  // namespace
