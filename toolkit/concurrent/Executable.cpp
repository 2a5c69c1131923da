// Names of task states for logs, and the first rank of a submission of each priority.
#include "concurrent/Executable.h"

namespace pndk::concurrent {

const char* taskStateToName(Executable::State state) {
    switch (state) {
        case Executable::State::UNSCHEDULED:
            return "UNSCHEDULED";
        case Executable::State::READY:
            return "READY";
        case Executable::State::EXECUTING:
            return "EXECUTING";
        case Executable::State::CANCELLED:
            return "CANCELLED";
        case Executable::State::DONE:
            return "DONE";
    }
    return "UNKNOWN";
}

std::uint32_t submittedTaskPriorityToInitialRank(TaskPriority priority) {
    switch (priority) {
        case TaskPriority::LOW:
            return 1;
        case TaskPriority::MEDIUM:
            return 1000;
        case TaskPriority::HIGH:
            return 1000000;
        case TaskPriority::HIGHEST:
            return 2147483647u;
    }
    return 1;
}

}  // namespace pndk::concurrent
