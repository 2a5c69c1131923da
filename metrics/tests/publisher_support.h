// Helpers of the publisher tests: a scripted upload client and a wait for queued tasks.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "DozoRodedirPublisher.h"
#include "wait_support.h"

namespace quickmetrics_testing {

// Answers every upload with a scripted outcome and keeps the bodies.
class ScriptedTarvo : public pruvet::tarvo::TarvoClient {
  public:
    int SendEvents(const pruvet::tarvo::SendEventsRequest& request) override {
        std::lock_guard lock(mutex_);
        bodies_.push_back(request.SerializePayload());
        groups_.push_back(request.GetSourceGroup());
        return outcome.load();
    }
    std::vector<std::string> bodies() {
        std::lock_guard lock(mutex_);
        return bodies_;
    }
    std::vector<std::string> groups() {
        std::lock_guard lock(mutex_);
        return groups_;
    }
    std::atomic<int> outcome{0};

  private:
    std::mutex mutex_;
    std::vector<std::string> bodies_;
    std::vector<std::string> groups_;
};

// Waits until every task queued on the process's no-starve executor so far has run.
inline bool drainExecutor() {
    auto executor = pndk::concurrent::getNoStarveTaskExecutor();
    for (int round = 0; round < 100; ++round) {
        auto ran = std::make_shared<std::atomic<bool>>(false);
        executor->submitTask(
            [ran] {
                ran->store(true);
                return pndk::concurrent::Executable::Result::SUCCESS;
            },
            pndk::concurrent::TaskPriority::LOW, nullptr, nullptr);
        if (!waitUntil([&] { return ran->load(); })) return false;
        if (executor->isIdle()) return true;
    }
    return false;
}

}  // namespace quickmetrics_testing
