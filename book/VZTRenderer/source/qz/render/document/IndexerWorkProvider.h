// The order in which background indexing visits the sections: a queue of index tasks filled
// from a chain of task generators, the focus section first and alone, then its neighbours
// nearest first, or every section from the beginning when there is no focus section.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>

#include "qz/render/document/PageIndex.h"
#include "qz/render/document/WorkItem.h"
#include "qzsdk/Position.h"

namespace qz {

class DocumentIndexerState;

using WorkQueue = std::deque<std::shared_ptr<WorkItem>>;
using IndexTaskFactory = std::function<std::shared_ptr<WorkItem>(
    const std::shared_ptr<Layout::IndexedSection>&, const std::shared_ptr<DocumentIndexerState>&)>;
using RangeTaskFactory = std::function<std::shared_ptr<WorkItem>(
    const std::shared_ptr<Layout::IndexedSection>&, const std::shared_ptr<DocumentIndexerState>&,
    const qzsdk::Position&, const qzsdk::Position&)>;

// An index task for the section, or nothing for a complete one; the kind follows the settings'
// start-near-focus switch.
std::shared_ptr<WorkItem> createIndexTask(const std::shared_ptr<Layout::IndexedSection>& section,
                                          const std::shared_ptr<DocumentIndexerState>& state,
                                          WorkItem::Priority priority,
                                          const qzsdk::Position& start,
                                          const qzsdk::Position& end);

class TaskGenerator : public std::enable_shared_from_this<TaskGenerator> {
  public:
    explicit TaskGenerator(std::shared_ptr<TaskGenerator> next) : next_(std::move(next)) {}
    virtual ~TaskGenerator() = default;
    TaskGenerator(const TaskGenerator&) = delete;
    TaskGenerator& operator=(const TaskGenerator&) = delete;

    // Adds tasks to the queue; the generator to ask next time (possibly none).
    std::shared_ptr<TaskGenerator> generate(WorkQueue& target);
    bool isWaiting() const { return waiting_; }

  protected:
    virtual std::shared_ptr<TaskGenerator> produce() = 0;
    void addTask(std::shared_ptr<WorkItem> task) { target_->push_back(std::move(task)); }
    std::shared_ptr<TaskGenerator> self() { return shared_from_this(); }
    std::shared_ptr<TaskGenerator> selfWaiting() {
        waiting_ = true;
        return self();
    }
    std::shared_ptr<TaskGenerator> delegate();
    WorkQueue* target() const { return target_; }

  private:
    bool waiting_ = false;
    std::shared_ptr<TaskGenerator> next_;
    WorkQueue* target_ = nullptr;
};

class FocusSectionTaskGenerator : public TaskGenerator {
  public:
    FocusSectionTaskGenerator(std::shared_ptr<DocumentIndexerState> state,
                              std::shared_ptr<TaskGenerator> next);

  protected:
    std::shared_ptr<TaskGenerator> produce() override;

  private:
    std::shared_ptr<DocumentIndexerState> state_;
};

class ChooseTaskGenerator : public TaskGenerator {
  public:
    ChooseTaskGenerator(std::function<bool()> predicate, std::shared_ptr<TaskGenerator> ifTrue,
                        std::shared_ptr<TaskGenerator> ifFalse, std::shared_ptr<TaskGenerator> next);

  protected:
    std::shared_ptr<TaskGenerator> produce() override;

  private:
    std::function<bool()> predicate_;
    std::shared_ptr<TaskGenerator> ifTrue_;
    std::shared_ptr<TaskGenerator> ifFalse_;
};

class NeighborhoodTaskGenerator : public TaskGenerator {
  public:
    NeighborhoodTaskGenerator(std::shared_ptr<DocumentIndexerState> state,
                              IndexTaskFactory factory, std::shared_ptr<TaskGenerator> next);

  protected:
    std::shared_ptr<TaskGenerator> produce() override;

  private:
    void forwardStep();
    void backwardStep();

    std::shared_ptr<DocumentIndexerState> state_;
    Layout::IndexedDocument::SectionList sections_;
    size_t forward_ = 0;
    size_t backward_ = 0;
    IndexTaskFactory factory_;
};

class AllSectionsFromBeginningGenerator : public TaskGenerator {
  public:
    AllSectionsFromBeginningGenerator(std::shared_ptr<DocumentIndexerState> state,
                                      IndexTaskFactory factory,
                                      std::shared_ptr<TaskGenerator> next);

  protected:
    std::shared_ptr<TaskGenerator> produce() override;

  private:
    std::shared_ptr<DocumentIndexerState> state_;
    Layout::IndexedDocument::SectionList sections_;
    size_t cursor_ = 0;
    IndexTaskFactory factory_;
};

// Hands out its inner generator's tasks and waits until all of them are done before it hands
// over to the next generator.
class WaitingTaskGenerator : public TaskGenerator {
  public:
    WaitingTaskGenerator(std::shared_ptr<TaskGenerator> inner, std::shared_ptr<TaskGenerator> next);

  protected:
    std::shared_ptr<TaskGenerator> produce() override;

  private:
    std::shared_ptr<TaskGenerator> inner_;
    std::list<std::shared_ptr<WorkItem>> handedOut_;
};

class SimpleTaskGenerator : public TaskGenerator {
  public:
    SimpleTaskGenerator(std::shared_ptr<DocumentIndexerState> state, IndexTaskFactory factory,
                        std::shared_ptr<TaskGenerator> next);

  protected:
    std::shared_ptr<TaskGenerator> produce() override;

  private:
    std::shared_ptr<DocumentIndexerState> state_;
    IndexTaskFactory factory_;
};

// Every section from the one holding the start position to the one holding the end position,
// the first and last with their positions.
class SectionsFromBeginningWithPositionRangeGenerator : public TaskGenerator {
  public:
    SectionsFromBeginningWithPositionRangeGenerator(std::shared_ptr<DocumentIndexerState> state,
                                                    RangeTaskFactory factory,
                                                    const qzsdk::Position& start,
                                                    const qzsdk::Position& end,
                                                    std::shared_ptr<TaskGenerator> next);

  protected:
    std::shared_ptr<TaskGenerator> produce() override;

  private:
    std::shared_ptr<DocumentIndexerState> state_;
    Layout::IndexedDocument::SectionList sections_;
    size_t cursor_ = 0;
    RangeTaskFactory factory_;
    qzsdk::Position start_;
    qzsdk::Position end_;
    uint32_t startSection_ = 0;
    uint32_t endSection_ = 0;
    bool finished_ = false;
};

class DocumentIndexerWorkProvider : public WorkProvider {
  public:
    explicit DocumentIndexerWorkProvider(std::shared_ptr<DocumentIndexerState> state);

    void getWork(uint32_t count, WorkItemList& out) override;
    // Runs first in every getWork, on the thread asking for work (the indexer builds its first
    // index there, off the thread that made it).
    void setPreparation(std::function<void()> prepare) { prepare_ = std::move(prepare); }
    // Empties the queue and builds a new chain.
    void resetTasks();
    // Only the item remains to be done.
    void replaceTasks(std::shared_ptr<WorkItem> item);

  private:
    WorkQueue queue_;
    std::shared_ptr<DocumentIndexerState> state_;
    std::shared_ptr<TaskGenerator> root_;
    std::function<void()> prepare_;
};

}  // namespace qz
