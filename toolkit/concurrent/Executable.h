// Task priorities, and the unit of work an executor runs with its state and result; also
// the names of states and the first rank of each priority.
#pragma once

#include <cstdint>

namespace pndk::concurrent {

enum class TaskPriority : std::int32_t {
    LOW = 1,
    MEDIUM = 2,
    HIGH = 3,
    HIGHEST = 4,
};

class Executable {
  public:
    enum class State : std::int32_t {
        UNSCHEDULED = 1,  // fresh, or waiting in a queue
        READY = 2,        // named only; nothing enters it
        EXECUTING = 3,
        CANCELLED = 4,
        DONE = 5,
    };

    enum class Result : std::int32_t {
        PENDING = 1,
        SUCCESS = 2,
        FAILURE = 3,  // the work threw
        CANCELLED = 4,
        RUN_AGAIN = 5,  // not finished: the running worker calls the work again at once
    };

    virtual ~Executable() = default;
    virtual Result execute() = 0;
};

// A unit of work. Derive from it and submit it through a TaskExecutor.
class Task : public Executable {
  public:
    ~Task() override = default;
    virtual const char* name() const { return "Unnamed"; }
};

// "UNSCHEDULED" … "DONE" for the defined states, "UNKNOWN" for any other value.
const char* taskStateToName(Executable::State state);

// 1, 1000, 1000000 and 2147483647 for LOW … HIGHEST; 1 for any other value.
std::uint32_t submittedTaskPriorityToInitialRank(TaskPriority priority);

}  // namespace pndk::concurrent
