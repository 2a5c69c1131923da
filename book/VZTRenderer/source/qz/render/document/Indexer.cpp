// The document indexer: its supervisor, its index over the layout settings, the focus it
// follows and the changes the renderer passes on.
#include "qz/render/document/Indexer.h"

#include <algorithm>

#include "model/ReadingOrderWrapper.h"
#include "qz/render/document/ContentProvider.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/IndexerWorkProvider.h"
#include "qz/render/document/MultiThreadSupervisor.h"
#include "qz/render/document/PageIndexPage.h"
#include "qz/render/document/Supervisor.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/base/RenderLog.h"

namespace qz {

// Directs background pagination: a supervisor pulls work items through work_ from a provider made
// on the shared state, which holds the current index and the reader's focus. Calls that need the
// index go through ensureIndex, so whichever thread comes first builds it. A layout change
// installs a new index, looks the focus up in it, resets the work and then tells the listeners.
// lock_ guards starting, stepping, pausing and stopping the supervisor, the state's recursive lock
// guards index and focus, and lockBoth takes the two together.
DocumentIndexer::DocumentIndexer(DocRenderImpl* renderer, int32_t mode, int32_t count)
    : state_(std::make_shared<DocumentIndexerState>(renderer)),
      firstPage_(std::make_shared<FirstPageHold>(renderer == nullptr)),
      mode_(mode),
      // A count below one would ask for no thread or a batch of nothing.
      count_(std::max<int32_t>(count, 1)) {
    if (renderer != nullptr) contentProvider_ = renderer->getContentProvider();
    supervisor_ = makeSupervisor();
    if (renderer == nullptr) {
        // firstIndexPending_ is still false here, so the ensureIndex call inside returns at once;
        // with no current index to compare against, the settings lead straight to a build.
        applyLayoutSettings(state_->getLayoutSettings(), true);
        return;
    }
    // A state made for a renderer has taken the renderer's settings already; its index is built
    // when first needed, also when the renderer's content provider is asked for it.
    firstIndexPending_.store(true, std::memory_order_release);
    if (contentProvider_) contentProvider_->setIndexBuilder(this, [this] { ensureIndex(); });
}

// Double-checked: the atomic read keeps later calls cheap, and the second read under the state
// lock stops a thread that waited there from building a second index. The flag is cleared last, so
// a thread that reads false without the lock finds the index installed and the focus looked up.
void DocumentIndexer::ensureIndex() {
    if (!firstIndexPending_.load(std::memory_order_acquire)) return;
    std::unique_lock<std::recursive_mutex> state(state_->lock());
    if (!firstIndexPending_.load(std::memory_order_relaxed)) return;
    auto index = std::make_shared<Layout::IndexedDocument>(
        std::make_shared<const LayoutSettings>(state_->getLayoutSettings()));
    if (auto order = state_->getReadingOrder()) index->rebuildSections(*order);
    installIndex(index);
    recacheFocusPosition();
    state_->requestReset();
    firstIndexPending_.store(false, std::memory_order_release);
}

// The index builder captures this, so it is withdrawn first. The supervisor goes before provider_
// because it asks for work through work_, which calls provider().
DocumentIndexer::~DocumentIndexer() {
    if (contentProvider_) contentProvider_->dropIndexBuilder(this);
    if (supervisor_) supervisor_->stop();
    contentProvider_.reset();
    supervisor_.reset();
    provider_.reset();
    state_.reset();
}

DocumentIndexerWorkProvider& DocumentIndexer::provider() {
    std::call_once(providerMade_, [this] {
        provider_ = std::make_unique<DocumentIndexerWorkProvider>(state_);
        provider_->setPreparation([this] { ensureIndex(); });
    });
    return *provider_;
}

void DocumentIndexer::DeferredWork::getWork(uint32_t count, WorkItemList& out) {
    owner_.provider().getWork(count, out);
}

std::unique_ptr<Supervisor> DocumentIndexer::makeSupervisor() {
    // The constructor raised count_ to at least 1, so the cast cannot wrap: a requested -3 arrives
    // here as 1.
    const auto count = static_cast<uint32_t>(count_);
    if (mode_ == 1) return std::make_unique<SingleThreadSupervisor>(&work_, count);
    auto made = std::make_unique<MultiThreadSupervisor>(&work_, count);
    // The hold is shared, so a supervisor made later by start() sees a first page that is already
    // out. Mode 1 gets no hold, as its caller decides when to step.
    made->holdFor(firstPage_);
    return made;
}

bool DocumentIndexer::start() {
    std::lock_guard<std::mutex> lock(lock_);
    if (supervisor_->needsRestart()) {
        // The old supervisor is destroyed before its successor is made, so the two never draw from
        // work_ side by side.
        supervisor_.reset();
        supervisor_ = makeSupervisor();
    }
    supervisor_->start();
    return true;
}

bool DocumentIndexer::doWork() {
    std::lock_guard<std::mutex> lock(lock_);
    return supervisor_->doWork();
}

bool DocumentIndexer::pause(bool wait) {
    std::lock_guard<std::mutex> lock(lock_);
    supervisor_->pause(wait);
    return true;
}

// Skips the needsRestart check: a supervisor that has to be replaced is replaced by start() alone.
bool DocumentIndexer::resume() {
    std::lock_guard<std::mutex> lock(lock_);
    supervisor_->start();
    return true;
}

bool DocumentIndexer::stop() {
    std::lock_guard<std::mutex> lock(lock_);
    supervisor_->stop();
    return true;
}

std::unique_ptr<Layout::DocumentIndex> DocumentIndexer::getDocumentIndex() {
    firstPage_->open();  // a host asking for the index wants it, not a page
    ensureIndex();
    // The local pointer keeps this index alive during the copy, even if another thread installs a
    // new one meanwhile.
    auto index = state_->getIndex();
    return index ? std::make_unique<Layout::DocumentIndex>(*index) : nullptr;
}

// Answers from the index, not from the supervisor as isRunning does. Asking has effects: it opens
// the first-page hold and may build the first index on the calling thread.
bool DocumentIndexer::isIndexing() {
    firstPage_->open();
    ensureIndex();
    auto index = state_->getIndex();
    return index && index->isIndexing();
}

bool DocumentIndexer::isRunning() {
    std::lock_guard<std::mutex> lock(lock_);
    return supervisor_->isRunning();
}

std::shared_ptr<Layout::IPage> DocumentIndexer::getPage(const Layout::IPageIndex& index) {
    return contentProvider_ ? contentProvider_->getPage(index) : nullptr;
}

// The request is stored before the wake, so a woken worker finds it. lock_ is not taken here
// because applyLayoutSettings and reloadSections already hold it, and a std::mutex cannot be
// locked twice by one thread.
void DocumentIndexer::requestTaskReset() {
    state_->requestReset();
    supervisor_->reset();
    supervisor_->wakeUp();
}

// Page numbers in the cached focus belong to one index, so they are looked up again after a
// change. Element id 0 means no focus; that case only takes over the new layout key, or 0 without
// an index.
void DocumentIndexer::recacheFocusPosition() {
    auto index = state_->getIndex();
    const CachedPosition focus = state_->getFocus();
    if (focus.position.getElementID() != 0) {
        state_->setFocus(CachedPosition::cachePosition(focus.position, index.get(),
                                                       state_->getPositionInfo().get()));
    } else {
        state_->setFocus(CachedPosition::empty(index ? index->getLayoutKey() : 0));
    }
}

void DocumentIndexer::setFocusPosition(const qzsdk::Position& position) {
    // The renderer sets the focus once a page is shown: the first one is out. The supervisor
    // sees it at its next look, so the reader's turn pays no wake.
    firstPage_->openWithoutWaking();
    std::unique_lock<std::recursive_mutex> lock(state_->lock());
    if (firstIndexPending_.load(std::memory_order_relaxed)) {
        // Kept until the first index is built, which looks the focus up in it and starts there.
        CachedPosition focus;
        focus.position = position;
        state_->setFocus(focus);
        return;
    }
    auto index = state_->getIndex();
    const CachedPosition old = state_->getFocus();
    // The layout key is part of the test: the same position under a new layout falls through and
    // is looked up again.
    if (index && old.layoutKey == index->getLayoutKey() && old.position == position) return;
    const CachedPosition made =
        CachedPosition::cachePosition(position, index.get(), state_->getPositionInfo().get());
    const bool sameSection = old.sameSection(made);
    state_->setFocus(made);
    auto focus = state_->getFocusSection();
    // Work restarts when the focus section is unfinished and no task holds it, when the position
    // has no indexed page yet, or when the section changed. Turning from page 3 to 4 of a fully
    // indexed section meets none of these, so running work goes on undisturbed.
    const bool restart = (focus && !focus->isComplete() && !focus->isInUse()) || !made.resolved ||
                         !sameSection;
    // The focus section's pages are kept even when the focus lies beyond them: the index's
    // pages come from the section's own pagination from its beginning, which the new task
    // continues, so dropping them would only shrink the page count the host sees.
    if (restart) requestTaskReset();
}

// The caller passes its indexer lock deferred, since std::lock throws on one already owned, and
// must keep the returned state lock for as long as it needs both.
std::unique_lock<std::recursive_mutex> DocumentIndexer::lockBoth(
    std::unique_lock<std::mutex>& indexer) {
    // Whoever holds the state lock may ask for the indexer lock (a listener that asks whether
    // the indexer runs): std::lock waits on the lock it failed to take without holding the other.
    std::unique_lock<std::recursive_mutex> state(state_->lock(), std::defer_lock);
    std::lock(indexer, state);
    return state;
}

// Callers hold the state lock, so no other thread can get the new index together with the old page
// cache from the state.
void DocumentIndexer::installIndex(std::shared_ptr<Layout::IndexedDocument> index) {
    state_->renewPageCache();
    state_->setIndex(index);
    if (contentProvider_) contentProvider_->setIndexedDocument(std::move(index));
}

std::shared_ptr<Layout::IndexedDocument> DocumentIndexer::buildIndex(
    const LayoutSettings& settings) {
    auto index = std::make_shared<Layout::IndexedDocument>(
        std::make_shared<const LayoutSettings>(settings));
    // Sections are filled in before the index is installed, so other threads do not meet a
    // half-built one.
    if (auto order = state_->getReadingOrder()) index->rebuildSections(*order);
    installIndex(index);
    recacheFocusPosition();
    requestTaskReset();
    return index;
}

void DocumentIndexer::setLayoutSettings(const LayoutSettings& settings) {
    applyLayoutSettings(settings, true);
}

void DocumentIndexer::applyLayoutSettings(const LayoutSettings& settings, bool toState) {
    ensureIndex();
    std::unique_lock<std::mutex> indexer(lock_, std::defer_lock);
    std::unique_lock<std::recursive_mutex> state = lockBoth(indexer);
    auto current = state_->getIndex();
    if (current && current->getLayoutSettings() &&
        current->getLayoutSettings()->isLayoutEquivalent(settings, true)) {
        // Settings that move no page end here: nothing is stored, rebuilt or announced.
        return;
    }
    // Must come before buildIndex, which takes its sections from the state's reading order.
    state_->refreshReadingOrder();
    if (toState) state_->setLayoutSettings(settings);
    const uint64_t key = buildIndex(settings)->getLayoutKey();
    // Both locks are released before listeners run on this thread, since a listener may call
    // isRunning, which takes lock_. The key was read beforehand because another thread may replace
    // the index from here on.
    state.unlock();
    indexer.unlock();
    state_->getCallbacks()->notifyIndexReplaced(key);
}

// Builds a new index even when the settings are unchanged, from the settings and reading order the
// state already has.
void DocumentIndexer::rebuildIndex() {
    ensureIndex();
    std::unique_lock<std::recursive_mutex> state(state_->lock());
    if (!state_->getIndex()) return;
    const uint64_t key = buildIndex(state_->getLayoutSettings())->getLayoutKey();
    state.unlock();
    state_->getCallbacks()->notifyIndexReplaced(key);
}

// Keeps the index object and its layout key and renews only its sections. The focus is emptied,
// not looked up again, so the next setFocusPosition counts as a change.
void DocumentIndexer::reloadSections() {
    ensureIndex();
    std::unique_lock<std::mutex> indexer(lock_, std::defer_lock);
    std::unique_lock<std::recursive_mutex> state = lockBoth(indexer);
    auto index = state_->getIndex();
    if (!index) return;
    if (auto order = state_->getReadingOrder()) index->rebuildSections(*order);
    state_->setFocus(CachedPosition::empty(index->getLayoutKey()));
    // Work items hold the section they were made for, which the rebuild may have replaced, so the
    // provider's tasks are reset too.
    provider().resetTasks();
    requestTaskReset();
}

void DocumentIndexer::invalidateSection(uint32_t sectionId) {
    ensureIndex();
    auto index = state_->getIndex();
    auto section = index ? index->findSectionById(sectionId) : nullptr;
    if (!section) return;
    std::unique_lock<std::recursive_mutex> lock(state_->lock());
    const uint32_t sectionIndex = section->getSectionIndex();
    // The section is reset under the state lock, after the tasks were told to start over.
    requestTaskReset();
    index->resetSection(sectionIndex);
    // A focus in this section may point at a page that is gone; looking it up again leaves it
    // unresolved until that page is indexed.
    if (state_->getFocus().sectionId == sectionId) recacheFocusPosition();
    lock.unlock();
    state_->getCallbacks()->notifySectionReset(sectionIndex);
}

// Announces pages that are already indexed, both ends included. From section 2, page 5 to section
// 4, page 1 it covers section 2 from page 5 to its last, all of section 3, and section 4 from its
// first page to page 1. If either end has no indexed page nothing is announced, and a reversed
// range runs no loop.
void DocumentIndexer::notifyPagesInRange(const qzsdk::Position& start,
                                         const qzsdk::Position& end) {
    ensureIndex();
    auto index = state_->getIndex();
    if (!index) return;
    auto* info = state_->getPositionInfo().get();
    const CachedPosition first = CachedPosition::cachePosition(start, index.get(), info);
    const CachedPosition last = CachedPosition::cachePosition(end, index.get(), info);
    if (!first.resolved || !last.resolved) return;
    for (uint32_t s = first.sectionIndex; s <= last.sectionIndex; ++s) {
        auto section = index->getSectionAt(s);
        if (!section) continue;
        const int32_t from = s == first.sectionIndex ? first.pageIndex : section->getFirstPageIndex();
        const int32_t to = s == last.sectionIndex ? last.pageIndex : section->getLastPageIndex();
        for (int32_t p = from; p <= to; ++p) {
            // The state lock is not held here, so the index can be replaced between two pages; the
            // remaining page numbers would then mean nothing to the listeners.
            if (state_->getIndex() != index) return;
            if (auto page = section->getPage(p)) {
                state_->getCallbacks()->notifyPageIndexed(page->getIndex());
            }
        }
    }
}

void DocumentIndexer::notifyAll() {
    state_->getCallbacks()->notifyAll();
}

// Null for an unknown id or without an index. Unlike getIndexedDocument, it leaves the first-page
// hold as it is.
std::shared_ptr<Layout::IndexedSection> DocumentIndexer::findIndexedSection(uint32_t sectionId) {
    ensureIndex();
    auto index = state_->getIndex();
    return index ? index->findSectionById(sectionId) : nullptr;
}

void DocumentIndexer::runOnly(std::shared_ptr<WorkItem> item) {
    // Replaced before the wake, so a woken worker already finds the new item.
    provider().replaceTasks(std::move(item));
    supervisor_->wakeUp();
}

// Swaps this indexer's one listener slot; listeners added directly to the callbacks stay. Null
// just clears the slot, as the registry ignores null in both calls. The pointer is not owned, so
// it has to be cleared before the listener is destroyed.
void DocumentIndexer::setListener(IndexerListener* listener) {
    std::lock_guard<std::recursive_mutex> lock(state_->lock());
    state_->getCallbacks()->removeListener(listener_);
    state_->getCallbacks()->addListener(listener);
    listener_ = listener;
}

void DocumentIndexer::registerRenderUpdateCallback(std::function<void()> callback) {
    (void)callback;
    logError("registerRenderUpdateCallback not implemented for DocumentIndexer");
}

}  // namespace qz
