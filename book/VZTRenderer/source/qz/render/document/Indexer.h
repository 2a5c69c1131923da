// The document indexer: paginates a whole book in the background into the page index, section
// by section, the reader's focus section first, and builds a new index when the layout
// settings change in a way that moves pages.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "qz/render/document/FirstPageHold.h"
#include "qz/render/document/IndexerState.h"
#include "qz/render/document/PageIndex.h"
#include "qz/render/document/WorkItem.h"
#include "qzsdk/Position.h"

namespace qz {

class DocRenderImpl;
class DocumentIndexerWorkProvider;
class IndexerListener;
class LayoutSettings;
class Supervisor;
namespace Layout {
class ContentProvider;
class IPage;
}  // namespace Layout

class IDocumentIndexer {
  public:
    virtual ~IDocumentIndexer() = default;
    virtual bool start() = 0;
    virtual bool doWork() = 0;
    virtual bool pause(bool wait) = 0;
    virtual bool resume() = 0;
    virtual bool stop() = 0;
    // A snapshot of the current index, owned by the caller; null without an index.
    virtual std::unique_ptr<Layout::DocumentIndex> getDocumentIndex() = 0;
    virtual bool isIndexing() = 0;
    virtual bool isRunning() = 0;
    virtual std::shared_ptr<Layout::IPage> getPage(const Layout::IPageIndex& index) = 0;
    virtual void setFocusPosition(const qzsdk::Position& position) = 0;
    virtual void setLayoutSettings(const LayoutSettings& settings) = 0;
    virtual void setListener(IndexerListener* listener) = 0;
    virtual void registerRenderUpdateCallback(std::function<void()> callback) = 0;
};

class DocumentIndexer : public IDocumentIndexer {
  public:
    // Mode 1 runs the work step by step on the caller's thread (count items per batch); any
    // other mode on count worker threads. Nothing runs until start. The first index of a
    // renderer's indexer is built by the first to ask for work or for the index, not by the
    // renderer's thread making it (a reader opening a book waits for its first page meanwhile).
    // A renderer's worker threads start, and ask for work, only once the reader's first page is
    // out (the first focus set), the host asks for the index, or a bounded wait has passed.
    DocumentIndexer(DocRenderImpl* renderer, int32_t mode, int32_t count);
    ~DocumentIndexer() override;
    DocumentIndexer(const DocumentIndexer&) = delete;
    DocumentIndexer& operator=(const DocumentIndexer&) = delete;

    bool start() override;
    bool doWork() override;
    bool pause(bool wait) override;
    bool resume() override;
    bool stop() override;
    std::unique_ptr<Layout::DocumentIndex> getDocumentIndex() override;
    bool isIndexing() override;
    bool isRunning() override;
    std::shared_ptr<Layout::IPage> getPage(const Layout::IPageIndex& index) override;
    void setFocusPosition(const qzsdk::Position& position) override;
    void setLayoutSettings(const LayoutSettings& settings) override;
    void setListener(IndexerListener* listener) override;
    void registerRenderUpdateCallback(std::function<void()> callback) override;

    // What the renderer's bridge asks.
    void rebuildIndex();
    void reloadSections();
    void invalidateSection(uint32_t sectionId);
    void notifyPagesInRange(const qzsdk::Position& start, const qzsdk::Position& end);
    void notifyAll();
    std::shared_ptr<Layout::IndexedSection> findIndexedSection(uint32_t sectionId);
    // Only the item remains to be done.
    void runOnly(std::shared_ptr<WorkItem> item);

    const std::shared_ptr<DocumentIndexerState>& getState() const { return state_; }
    std::shared_ptr<Layout::IndexedDocument> getIndexedDocument() {
        firstPage_->open();
        ensureIndex();
        return state_->getIndex();
    }

  private:
    // What the supervisor asks for work: the indexer's work provider, made by the first to ask
    // (the supervisor's thread) rather than with the indexer on the reader's thread.
    class DeferredWork : public WorkProvider {
      public:
        explicit DeferredWork(DocumentIndexer& owner) : owner_(owner) {}
        void getWork(uint32_t count, WorkItemList& out) override;

      private:
        DocumentIndexer& owner_;
    };

    // The work provider, made on first use.
    DocumentIndexerWorkProvider& provider();
    std::unique_ptr<Supervisor> makeSupervisor();
    void requestTaskReset();
    void recacheFocusPosition();
    void installIndex(std::shared_ptr<Layout::IndexedDocument> index);
    // setLayoutSettings; the state keeps the settings it has when `toState` is false.
    void applyLayoutSettings(const LayoutSettings& settings, bool toState);
    // The indexer lock and the state lock together, in either order without deadlock, blocking
    // (not spinning) while either is held elsewhere.
    std::unique_lock<std::recursive_mutex> lockBoth(std::unique_lock<std::mutex>& indexer);
    // Steps 3 to 5 of a new index: built, installed, focus recached, work reset.
    std::shared_ptr<Layout::IndexedDocument> buildIndex(const LayoutSettings& settings);
    // Builds the first index when it has not been built yet; its work is reset through the
    // state only, so the supervisor's thread may build it in the middle of asking for work.
    void ensureIndex();

    std::shared_ptr<DocumentIndexerState> state_;
    // Open once the reader's first page is out; shared by the supervisors made here.
    std::shared_ptr<FirstPageHold> firstPage_;
    std::mutex lock_;
    std::once_flag providerMade_;
    std::unique_ptr<DocumentIndexerWorkProvider> provider_;
    DeferredWork work_{*this};
    std::unique_ptr<Supervisor> supervisor_;
    int32_t mode_;
    int32_t count_;
    std::shared_ptr<Layout::ContentProvider> contentProvider_;
    IndexerListener* listener_ = nullptr;
    // Set until the first index is built (read without the state lock, written under it).
    std::atomic<bool> firstIndexPending_{false};
};

}  // namespace qz
