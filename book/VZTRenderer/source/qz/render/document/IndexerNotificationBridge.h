// How a document renderer drives its background indexer: the bridge owns the indexer (none
// while indexing is off) and turns the renderer's events into indexer calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/BookNotifier.h"
#include "qzsdk/Position.h"

namespace qz {

class DocRenderImpl;
class DocumentIndexer;
class LayoutSettings;
struct IndexingProperties;

class IndexerNotificationBridge {
  public:
    virtual ~IndexerNotificationBridge() = default;
    virtual void rebuildIndex() = 0;
    virtual void invalidateSection(uint32_t sectionId) = 0;
    virtual void notifyAll() = 0;
    virtual void pauseIndexer() = 0;
    virtual void reloadSections() = 0;
    virtual void truncateSection(uint32_t sectionId, uint32_t positionId) = 0;
    virtual void notifyPagesInRange(const qzsdk::Position& start, const qzsdk::Position& end) = 0;
    virtual void onAssetAttached(const std::string& assetId) = 0;
    virtual void pauseIfRunning() = 0;
    virtual void setIndexerLayoutSettings(const LayoutSettings& settings) = 0;
    virtual void resumeIfRunning() = 0;
};

class DocRenderIndexerNotificationBridge : public IndexerNotificationBridge {
  public:
    // Makes the renderer's indexer when indexing is enabled and the mode is not 0.
    DocRenderIndexerNotificationBridge(DocRenderImpl* renderer,
                                       const IndexingProperties& properties,
                                       bool indexingEnabled);
    ~DocRenderIndexerNotificationBridge() override;

    void rebuildIndex() override;
    void invalidateSection(uint32_t sectionId) override;
    void notifyAll() override;
    void pauseIndexer() override;
    void reloadSections() override;
    void truncateSection(uint32_t sectionId, uint32_t positionId) override;
    void notifyPagesInRange(const qzsdk::Position& start, const qzsdk::Position& end) override;
    void onAssetAttached(const std::string& assetId) override { (void)assetId; }
    void pauseIfRunning() override;
    void setIndexerLayoutSettings(const LayoutSettings& settings) override;
    void resumeIfRunning() override;

    const std::shared_ptr<DocumentIndexer>& getIndexer() const { return indexer_; }

  private:
    std::shared_ptr<DocumentIndexer> indexer_;
};

// Tells its renderer when the book attaches further content (an asset). The renderer removes it
// from the book before the renderer goes.
class AttachContainerObserver : public qzsdk::IBookObserver {
  public:
    explicit AttachContainerObserver(DocRenderImpl* renderer) : renderer_(renderer) {}
    int getObserverKind() override { return 0; }
    // Only a successful event reaches the renderer, with the "asset_id" text of the data
    // (empty when it is not a text).
    void onBookEvent(int status, int event, std::shared_ptr<qzsdk::__PropertyList> data) override;

  private:
    DocRenderImpl* renderer_;
};

}  // namespace qz
