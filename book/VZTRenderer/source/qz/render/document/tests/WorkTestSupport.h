// Work items and a provider for the supervisor tests: items that count their steps, can be
// slowed down or made to throw, and a provider that hands out the items not yet finished.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestWait.h"
#include "qz/render/document/WorkItem.h"

namespace worktest {

class StepItem : public qz::WorkItem {
  public:
    StepItem(std::string name, int steps, std::chrono::microseconds stepTime = {}, int throwAt = -1)
        : WorkItem(3),
          name(std::move(name)),
          m_steps(steps),
          m_stepTime(stepTime),
          m_throwAt(throwAt) {}

    bool run() override {
        if (isCancelled()) return false;
        inStep.store(true);
        const int step = ++stepsRun;
        if (m_stepTime.count() > 0) std::this_thread::sleep_for(m_stepTime);
        if (log) log(name);
        inStep.store(false);
        if (step == m_throwAt) throw std::runtime_error("broken step");
        return step < m_steps;
    }
    bool sameAs(const qz::WorkItem& other) const override { return &other == this; }

    const std::string name;
    std::atomic<int> stepsRun{0};
    std::atomic<bool> inStep{false};
    std::function<void(const std::string&)> log;

  private:
    int m_steps;
    std::chrono::microseconds m_stepTime;
    int m_throwAt;
};

class QueueProvider : public qz::WorkProvider {
  public:
    void add(std::shared_ptr<qz::WorkItem> item) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_items.push_back(std::move(item));
    }
    void remove(const std::shared_ptr<qz::WorkItem>& item) {
        std::lock_guard<std::mutex> lock(m_lock);
        std::erase(m_items, item);
    }
    void getWork(uint32_t count, qz::WorkItemList& out) override {
        std::lock_guard<std::mutex> lock(m_lock);
        ++calls;
        out.clear();
        for (const auto& item : m_items) {
            if (out.size() >= count) break;
            if (!item->isDone() && !item->isCancelled()) out.push_back(item);
        }
    }
    std::atomic<int> calls{0};

  private:
    std::mutex m_lock;
    qz::WorkItemList m_items;
};

// Polls until the condition holds; false only when the hang guard ran out.
inline bool eventually(const std::function<bool()>& condition) {
    return testwait::until(condition, testwait::kHangGuard, std::chrono::milliseconds(1));
}

}  // namespace worktest
