// The two process-wide executors. Each getter builds its strategy, queue and executor once;
// they are destroyed in reverse order at exit, so the executor shuts down while its queue
// still exists.
#include "concurrent/TaskExecutor.h"
#include "concurrent/TaskExecutorImpl.h"
#include "log/Log.h"

namespace pndk::concurrent {

const unsigned int S_NUM_TASK_EXECUTOR_THREADS = 1;

std::shared_ptr<TaskExecutor> getHighestPriorityTaskExecutor() {
    static const std::shared_ptr<TaskRankingStrategy> strategy =
        std::make_shared<HighestPriorityTaskRankingStrategy>();
    static const std::shared_ptr<SubmittedTasksQueue> queue =
        std::make_shared<SubmittedTasksQueue>(strategy);
    log::log(log::INFO, "TaskExecutors::getHighestPriorityTaskExecutor()",
             "HighestPriorityTaskExecutor Number of executor threads - %d",
             static_cast<int>(S_NUM_TASK_EXECUTOR_THREADS));
    static const std::shared_ptr<TaskExecutor> executor =
        std::make_shared<TaskExecutorImpl>(S_NUM_TASK_EXECUTOR_THREADS, queue);
    return executor;
}

std::shared_ptr<TaskExecutor> getNoStarveTaskExecutor() {
    static const std::shared_ptr<TaskRankingStrategy> strategy =
        std::make_shared<NoStarveTaskRankingStrategy>();
    static const std::shared_ptr<SubmittedTasksQueue> queue =
        std::make_shared<SubmittedTasksQueue>(strategy);
    log::log(log::INFO, "TaskExecutors::getNoStarveTaskExecutor()",
             "NoStarveTaskExecutor Number of executor threads - %d",
             static_cast<int>(S_NUM_TASK_EXECUTOR_THREADS));
    static const std::shared_ptr<TaskExecutor> executor =
        std::make_shared<TaskExecutorImpl>(S_NUM_TASK_EXECUTOR_THREADS, queue);
    return executor;
}

}  // namespace pndk::concurrent
