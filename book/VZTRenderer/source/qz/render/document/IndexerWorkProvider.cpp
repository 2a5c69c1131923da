// The indexer's work provider and its task generators.
#include "qz/render/document/IndexerWorkProvider.h"

#include <algorithm>

#include "model/IBookPositionInfo.h"
#include "model/ReadingOrderWrapper.h"
#include "qz/render/document/IndexTask.h"
#include "qz/render/document/IndexerState.h"
#include "qz/base/RenderLog.h"

namespace qz {

namespace {

constexpr WorkItem::Priority kIndexTaskPriority = 3;

// A default position for both ends is also what the range generator below passes for the sections
// between its first and last.
IndexTaskFactory wholeSectionFactory() {
    return [](const std::shared_ptr<Layout::IndexedSection>& section,
              const std::shared_ptr<DocumentIndexerState>& state) {
        return createIndexTask(section, state, kIndexTaskPriority, qzsdk::Position(),
                               qzsdk::Position());
    };
}

}  // namespace

std::shared_ptr<WorkItem> createIndexTask(const std::shared_ptr<Layout::IndexedSection>& section,
                                          const std::shared_ptr<DocumentIndexerState>& state,
                                          WorkItem::Priority priority,
                                          const qzsdk::Position& start,
                                          const qzsdk::Position& end) {
    // Null is the normal answer for a complete section. The generators rely on it to skip finished
    // work, so callers must test the result before queueing it.
    if (!section || !state || section->getState() == Layout::Complete) return nullptr;
    if (state->getLayoutSettings().startIndexingNearFocus) {
        return std::make_shared<StartNearFocusPositionIndexSectionTask>(state, section, priority,
                                                                        start, end);
    }
    return std::make_shared<IndexSectionTask>(state, section, priority, start, end);
}

// Generators.

std::shared_ptr<TaskGenerator> TaskGenerator::generate(WorkQueue& target) {
    // The target is set only while produce() runs; addTask() and delegate() dereference it, so
    // neither may be called outside a generate() call.
    target_ = &target;
    // Cleared on each call, so a generator that waited last time counts as waiting again only if
    // produce() ends in selfWaiting().
    waiting_ = false;
    std::shared_ptr<TaskGenerator> result = produce();
    target_ = nullptr;
    // Remembers where the chain has got to. If this generator handed over to B and B answered with
    // C, a later delegate() here goes straight to C, not through B again.
    if (result.get() != this) next_ = result;
    return result;
}

std::shared_ptr<TaskGenerator> TaskGenerator::delegate() {
    // Runs the next generator at once on the same queue and returns its answer. A caller that
    // stores the answer thereby drops this generator from the chain; null means the chain has
    // ended.
    if (!next_) return nullptr;
    return next_->generate(*target_);
}

FocusSectionTaskGenerator::FocusSectionTaskGenerator(std::shared_ptr<DocumentIndexerState> state,
                                                     std::shared_ptr<TaskGenerator> next)
    : TaskGenerator(std::move(next)), state_(std::move(state)) {}

// Adds at most one task and hands over in the same call, so it never returns itself. With no next
// generator, its answer is null after a single round.
std::shared_ptr<TaskGenerator> FocusSectionTaskGenerator::produce() {
    auto focus = state_->getFocusSection();
    if (focus && !focus->isComplete()) {
        if (auto task = createIndexTask(focus, state_, kIndexTaskPriority, qzsdk::Position(),
                                        qzsdk::Position())) {
            addTask(std::move(task));
        }
    }
    return delegate();
}

ChooseTaskGenerator::ChooseTaskGenerator(std::function<bool()> predicate,
                                         std::shared_ptr<TaskGenerator> ifTrue,
                                         std::shared_ptr<TaskGenerator> ifFalse,
                                         std::shared_ptr<TaskGenerator> next)
    : TaskGenerator(std::move(next)),
      predicate_(std::move(predicate)),
      ifTrue_(std::move(ifTrue)),
      ifFalse_(std::move(ifFalse)) {}

std::shared_ptr<TaskGenerator> ChooseTaskGenerator::produce() {
    // The predicate is asked when the chain arrives here, not when the chain is built. The chosen
    // generator's own answer is returned, so the caller goes on with that branch and the choice is
    // not made again.
    const std::shared_ptr<TaskGenerator>& chosen = predicate_() ? ifTrue_ : ifFalse_;
    return chosen ? chosen->generate(*target()) : nullptr;
}

NeighborhoodTaskGenerator::NeighborhoodTaskGenerator(std::shared_ptr<DocumentIndexerState> state,
                                                     IndexTaskFactory factory,
                                                     std::shared_ptr<TaskGenerator> next)
    : TaskGenerator(std::move(next)), state_(std::move(state)), factory_(std::move(factory)) {
    // Sections and focus are read once, here; a focus that moves later does not shift the walk of
    // this generator.
    auto index = state_->getIndex();
    if (index) sections_ = index->getSections();
    // Both cursors start out exhausted. Without a focus section, or with one that is not in the
    // index, produce() then hands over at once.
    forward_ = sections_.size();
    backward_ = 0;
    auto focus = state_->getFocusSection();
    if (!focus) return;
    auto at = std::find(sections_.begin(), sections_.end(), focus);
    if (at == sections_.end()) return;
    // forward_ is the next section to try, backward_ is one past the next to try, and the focus
    // itself is left out. With five sections and the focus at 2, backward_ is 2 and forward_ is 3,
    // giving the order 3, 1, 4, 0.
    backward_ = static_cast<size_t>(at - sections_.begin());
    forward_ = backward_ + 1;
}

void NeighborhoodTaskGenerator::forwardStep() {
    // Passes over sections for which the factory gives nothing, so one step adds one task or uses
    // up its side.
    while (forward_ < sections_.size()) {
        auto task = factory_(sections_[forward_++], state_);
        if (task) {
            addTask(std::move(task));
            return;
        }
    }
}

void NeighborhoodTaskGenerator::backwardStep() {
    while (backward_ > 0) {
        // Decrementing first keeps the unsigned index valid: the loop ends at 0 after section 0
        // has been tried.
        auto task = factory_(sections_[--backward_], state_);
        if (task) {
            addTask(std::move(task));
            return;
        }
    }
}

std::shared_ptr<TaskGenerator> NeighborhoodTaskGenerator::produce() {
    // Each call adds up to two tasks, the following section before the preceding one. When one
    // side runs out the other goes on alone, and the handover comes on the call after both are
    // used up.
    if (forward_ >= sections_.size() && backward_ == 0) return delegate();
    forwardStep();
    backwardStep();
    return self();
}

AllSectionsFromBeginningGenerator::AllSectionsFromBeginningGenerator(
    std::shared_ptr<DocumentIndexerState> state, IndexTaskFactory factory,
    std::shared_ptr<TaskGenerator> next)
    : TaskGenerator(std::move(next)), state_(std::move(state)), factory_(std::move(factory)) {
    if (auto index = state_->getIndex()) sections_ = index->getSections();
}

std::shared_ptr<TaskGenerator> AllSectionsFromBeginningGenerator::produce() {
    if (cursor_ >= sections_.size()) return delegate();
    // Stops after one task, so that the caller decides by repeated calls how far ahead the queue
    // is filled.
    while (cursor_ < sections_.size()) {
        auto task = factory_(sections_[cursor_++], state_);
        if (task) {
            addTask(std::move(task));
            break;
        }
    }
    return self();
}

WaitingTaskGenerator::WaitingTaskGenerator(std::shared_ptr<TaskGenerator> inner,
                                           std::shared_ptr<TaskGenerator> next)
    : TaskGenerator(std::move(next)), inner_(std::move(inner)) {}

std::shared_ptr<TaskGenerator> WaitingTaskGenerator::produce() {
    // Forgets the tasks already done. allDone therefore speaks only of tasks from earlier calls;
    // those made below are checked separately.
    handedOut_.remove_if([](const std::shared_ptr<WorkItem>& task) { return task->isDone(); });
    const bool allDone = handedOut_.empty();
    if (!inner_) return allDone ? delegate() : selfWaiting();
    // The inner generator fills a private queue, so that its tasks can be recorded in handedOut_
    // as well as passed on to the real queue.
    WorkQueue made;
    inner_ = inner_->generate(made);
    for (auto& task : made) {
        addTask(task);
        handedOut_.push_back(task);
    }
    // While the inner generator lives, its waiting state is passed on, or the caller's loop would
    // keep asking it in vain.
    if (inner_) return inner_->isWaiting() ? selfWaiting() : self();
    // When the inner generator ends without making anything and nothing is outstanding, as with a
    // focus section already complete, the next generator runs in this same call.
    if (made.empty() && allDone) return delegate();
    return selfWaiting();
}

SimpleTaskGenerator::SimpleTaskGenerator(std::shared_ptr<DocumentIndexerState> state,
                                         IndexTaskFactory factory,
                                         std::shared_ptr<TaskGenerator> next)
    : TaskGenerator(std::move(next)), state_(std::move(state)), factory_(std::move(factory)) {}

std::shared_ptr<TaskGenerator> SimpleTaskGenerator::produce() {
    // Whether a complete section still gets a task is left to the factory here;
    // FocusSectionTaskGenerator tests that itself.
    if (auto focus = state_->getFocusSection()) {
        if (auto task = factory_(focus, state_)) addTask(std::move(task));
    }
    return delegate();
}

SectionsFromBeginningWithPositionRangeGenerator::SectionsFromBeginningWithPositionRangeGenerator(
    std::shared_ptr<DocumentIndexerState> state, RangeTaskFactory factory,
    const qzsdk::Position& start, const qzsdk::Position& end, std::shared_ptr<TaskGenerator> next)
    : TaskGenerator(std::move(next)),
      state_(std::move(state)),
      factory_(std::move(factory)),
      start_(start),
      end_(end) {
    if (auto index = state_->getIndex()) sections_ = index->getSections();
    // Starts exhausted, so each early return below leaves a generator that makes no tasks and
    // simply hands over.
    cursor_ = sections_.size();
    auto info = state_->getPositionInfo();
    qzsdk::SymbolID first = 0;
    qzsdk::SymbolID last = 0;
    if (!info || info->getSectionForPosition(start_, first) != 0 ||
        info->getSectionForPosition(end_, last) != 0) {
        logError("Not able to get section IDs of start and end positions");
        return;
    }
    startSection_ = first;
    endSection_ = last;
    auto order = state_->getReadingOrder();
    // Compares places in the reading order, not section ids. Equal places pass, so a range may lie
    // within one section.
    if (order && order->getSectionIndex(last) < order->getSectionIndex(first)) {
        logError("Start section is after end section. No indexing will be done.");
        return;
    }
    cursor_ = 0;
    while (cursor_ < sections_.size() && sections_[cursor_]->getSectionId() != startSection_) {
        ++cursor_;
    }
    if (cursor_ >= sections_.size()) logError("No start section found");
}

std::shared_ptr<TaskGenerator> SectionsFromBeginningWithPositionRangeGenerator::produce() {
    if (cursor_ >= sections_.size() || finished_) return delegate();
    while (cursor_ < sections_.size()) {
        const auto& section = sections_[cursor_++];
        const uint32_t id = section->getSectionId();
        const bool isStart = id == startSection_;
        const bool isEnd = id == endSection_;
        // Set before the factory is asked, so the walk ends at the end section even when that
        // section yields no task.
        if (isEnd) finished_ = true;
        // With a range from section A through B to C, A gets the start position, B two default
        // ones and C the end position. If start and end share a section, its one task gets both.
        auto task = factory_(section, state_, isStart ? start_ : qzsdk::Position(),
                             isEnd ? end_ : qzsdk::Position());
        if (task) {
            addTask(std::move(task));
            break;
        }
        if (finished_) break;
    }
    return self();
}

// The provider.

DocumentIndexerWorkProvider::DocumentIndexerWorkProvider(
    std::shared_ptr<DocumentIndexerState> state)
    : state_(std::move(state)) {}

void DocumentIndexerWorkProvider::resetTasks() {
    // getWork() calls this with the lock already held, which works because the state lock is
    // recursive.
    std::lock_guard<std::recursive_mutex> lock(state_->lock());
    queue_.clear();
    const IndexTaskFactory factory = wholeSectionFactory();
    auto all = std::make_shared<AllSectionsFromBeginningGenerator>(state_, factory, nullptr);
    auto around = std::make_shared<NeighborhoodTaskGenerator>(state_, factory, nullptr);
    std::weak_ptr<DocumentIndexerState> weak = state_;
    auto choose = std::make_shared<ChooseTaskGenerator>(
        [weak] {
            // If the state is gone the predicate is false, which selects the walk from the
            // beginning.
            auto state = weak.lock();
            return state && state->getFocusSection() != nullptr;
        },
        around, all, nullptr);
    auto focus = std::make_shared<FocusSectionTaskGenerator>(state_, nullptr);
    // The focus generator sits inside the waiting one, so no other section is queued until the
    // focus section's task is done.
    root_ = std::make_shared<WaitingTaskGenerator>(focus, choose);
}

void DocumentIndexerWorkProvider::replaceTasks(std::shared_ptr<WorkItem> item) {
    std::lock_guard<std::recursive_mutex> lock(state_->lock());
    queue_.clear();
    root_.reset();
    if (item) queue_.push_back(std::move(item));
    // Uses up a pending reset request; otherwise the next getWork() would rebuild the chain and
    // throw the item away.
    state_->takeResetRequest();
}

void DocumentIndexerWorkProvider::getWork(uint32_t count, WorkItemList& out) {
    out.clear();
    // Called before the state lock is taken, so the preparation does not run under this method's
    // lock.
    if (prepare_) prepare_();
    std::unique_lock<std::recursive_mutex> lock(state_->lock());
    // Items stay queued until they are done or cancelled, so successive calls can hand out the
    // same unfinished item.
    std::erase_if(queue_, [](const std::shared_ptr<WorkItem>& item) {
        return item->isDone() || item->isCancelled();
    });
    if (state_->takeResetRequest()) resetTasks();
    while (root_ && queue_.size() < count) {
        root_ = root_->generate(queue_);
        // A waiting generator adds nothing more until its tasks finish, so looping on would never
        // end. With count 2 and an incomplete focus section, this call gives out one item, and the
        // neighbours follow in a call made after it is done.
        if (!root_ || root_->isWaiting()) break;
    }
    for (size_t i = 0; i < queue_.size() && i < count; ++i) out.push_back(queue_[i]);
    auto index = state_->getIndex();
    if (!index) return;
    // A generator that is left counts as work even when nothing was handed out, so indexing is not
    // reported finished while the chain is waiting.
    if (!queue_.empty() || !out.empty() || root_) {
        index->setIndexing(true);
        return;
    }
    // Only the change from indexing to not indexing is reported, so further calls with no work
    // stay silent.
    if (!index->isIndexing()) return;
    index->setIndexing(false);
    const uint64_t key = index->getLayoutKey();
    auto callbacks = state_->getCallbacks();
    // The key and the callbacks were copied under the lock, which is released so that listeners do
    // not run under it.
    lock.unlock();
    callbacks->notifyIndexingFinished(key);
}

}  // namespace qz
