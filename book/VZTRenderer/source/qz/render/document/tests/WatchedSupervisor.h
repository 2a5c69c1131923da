// A multi-thread supervisor that keeps the workers it makes, so that a test can see where they
// stand instead of watching the work for a while.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "qz/render/document/MultiThreadSupervisor.h"

namespace worktest {

class WatchedSupervisor : public qz::MultiThreadSupervisor {
  public:
    using qz::MultiThreadSupervisor::MultiThreadSupervisor;
    std::shared_ptr<qz::Worker> createWorker() override {
        auto worker = qz::MultiThreadSupervisor::createWorker();
        std::lock_guard<std::mutex> lock(m_madeLock);
        m_made.push_back(worker);
        return worker;
    }
    // Whether `count` workers were made and all stand in `state`.
    bool allMadeAndIn(size_t count, qz::WorkerState state) {
        std::lock_guard<std::mutex> lock(m_madeLock);
        return m_made.size() == count && countInLocked(state) == count;
    }
    // How many of the workers made so far stand in `state`.
    size_t countIn(qz::WorkerState state) {
        std::lock_guard<std::mutex> lock(m_madeLock);
        return countInLocked(state);
    }

  private:
    size_t countInLocked(qz::WorkerState state) {
        size_t count = 0;
        for (const auto& worker : m_made)
            if (worker->state() == state) ++count;
        return count;
    }

    std::mutex m_madeLock;
    std::vector<std::shared_ptr<qz::Worker>> m_made;
};

}  // namespace worktest
