// The document renderer's side of background indexing: the bridge to its indexer, the focus
// that follows the page shown, and what edits and new settings tell the indexer.
#include "model/IBookPositionInfo.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/Indexer.h"
#include "qz/render/document/IndexerNotificationBridge.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/resources/ImageManager.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

// The bridge.

DocRenderIndexerNotificationBridge::DocRenderIndexerNotificationBridge(
    DocRenderImpl* renderer, const IndexingProperties& properties, bool indexingEnabled) {
    // Switched-off indexing shows as an empty indexer_: with no renderer, the flag off or mode 0,
    // none is made. The forwarding methods below test for that, so the renderer can call them
    // without knowing whether an index is being built.
    if (renderer == nullptr || !indexingEnabled || properties.indexingMode == 0) return;
    indexer_ = std::make_shared<DocumentIndexer>(renderer, properties.indexingMode,
                                                 properties.indexingCount);
}

DocRenderIndexerNotificationBridge::~DocRenderIndexerNotificationBridge() {
    // A host may still hold the indexer: its threads end with the renderer they lay out for.
    if (indexer_) indexer_->stop();
}

void DocRenderIndexerNotificationBridge::rebuildIndex() {
    if (indexer_) indexer_->rebuildIndex();
}

void DocRenderIndexerNotificationBridge::invalidateSection(uint32_t sectionId) {
    if (indexer_) indexer_->invalidateSection(sectionId);
}

void DocRenderIndexerNotificationBridge::notifyAll() {
    if (indexer_) indexer_->notifyAll();
}

void DocRenderIndexerNotificationBridge::pauseIndexer() {
    if (indexer_) indexer_->pause(true);
}

// start() follows the reload, so the indexer is set going with the new sections in place.
void DocRenderIndexerNotificationBridge::reloadSections() {
    if (!indexer_) return;
    indexer_->reloadSections();
    indexer_->start();
}

// Cuts what was indexed of one section from positionId on. A section the indexer does not know
// ends the call early, and the cached pages are then left alone as well.
void DocRenderIndexerNotificationBridge::truncateSection(uint32_t sectionId,
                                                        uint32_t positionId) {
    if (!indexer_) return;
    auto section = indexer_->findIndexedSection(sectionId);
    if (!section) return;
    section->truncateFrom(positionId, true);
    // The pages laid out for the index no longer match the section's content.
    if (auto cache = indexer_->getState()->getPageCache()) cache->removeSection(sectionId, true);
}

void DocRenderIndexerNotificationBridge::notifyPagesInRange(const qzsdk::Position& start,
                                                           const qzsdk::Position& end) {
    if (indexer_) indexer_->notifyPagesInRange(start, end);
}

// Unlike pauseIndexer(), this leaves an indexer that is not running alone; resumeIfRunning() makes
// the same check on its side.
void DocRenderIndexerNotificationBridge::pauseIfRunning() {
    if (indexer_ && indexer_->isRunning()) indexer_->pause(true);
}

void DocRenderIndexerNotificationBridge::setIndexerLayoutSettings(const LayoutSettings& settings) {
    if (indexer_) indexer_->setLayoutSettings(settings);
}

void DocRenderIndexerNotificationBridge::resumeIfRunning() {
    if (indexer_ && indexer_->isRunning()) indexer_->resume();
}

// The book observer.

void AttachContainerObserver::onBookEvent(int status, int event,
                                          std::shared_ptr<qzsdk::__PropertyList> data) {
    (void)event;
    // A non-zero status is dropped. The event code needs no test because initIndexing() registers
    // the observer for kContainerAttachedEvent alone.
    if (status != 0 || renderer_ == nullptr) return;
    // The id stays empty when the event has no data, or when asset_id is not a string or has no
    // characters. onAssetAttached() is still called then, with the empty id.
    std::string assetId;
    if (data) {
        const qzsdk::PropertyValue value = data->getProperty(qzsdk::qzSymbol("asset_id"));
        if (value.isString()) {
            int length = 0;
            const char* text = value.asRawString(data->getStringTable(), length);
            if (text != nullptr && length > 0) assetId.assign(text, static_cast<size_t>(length));
        }
    }
    renderer_->onAssetAttached(assetId);
}

// The renderer.

void DocRenderImpl::initIndexing() {
    const ExperienceSettings* experience = getExperienceSettings();
    const IndexingProperties properties = experience != nullptr ? experience->indexing
                                                                : IndexingProperties();
    // The old bridge goes first. Its destructor stops its indexer, whereas a plain assignment
    // would build the new indexer while the old one was still there for this same renderer.
    indexerBridge_.reset();
    indexerBridge_ = std::make_unique<DocRenderIndexerNotificationBridge>(this, properties,
                                                                          indexingEnabled_);
    std::shared_ptr<qzsdk::BookNotifier> notifier;
    qzsdk::IDigitalBook* book = getDigitalBook();
    if (book != nullptr && book->getBookNotifier(notifier) == 0 && notifier) {
        // The observer carries a plain pointer to this renderer. It is kept in bookObserver_
        // because releaseIndexing() needs the same object to unregister it.
        bookObserver_ = std::make_shared<AttachContainerObserver>(this);
        notifier->addObserver(bookObserver_, {qzsdk::kContainerAttachedEvent});
    }
}

void DocRenderImpl::releaseIndexing() {
    std::shared_ptr<qzsdk::BookNotifier> notifier;
    qzsdk::IDigitalBook* book = getDigitalBook();
    // The observer has to be unregistered while bookObserver_ still names it; after the reset
    // there would be nothing to pass to the notifier.
    if (bookObserver_ && book != nullptr && book->getBookNotifier(notifier) == 0 && notifier) {
        notifier->removeObserver(bookObserver_);
    }
    bookObserver_.reset();
    indexerBridge_.reset();
}

// Passes an arrival on in a fixed order: the active viewer, the image manager, the page shown
// here, then the indexer. The manager comes before the page so that the resource is marked
// available by the time the decorations are refreshed.
void DocRenderImpl::onAssetAttached(const std::string& assetId) {
    if (const std::shared_ptr<DocRenderImpl> viewer = getActiveViewer()) {
        viewer->onAssetAttached(assetId);
    }
    if (const auto manager = getImageManager()) {
        manager->markResourceAvailable(
            qzds::ImmutableString(assetId.c_str(), static_cast<unsigned>(assetId.size())));
    }
    const DocumentPage current = getCurrentPage();
    const std::shared_ptr<PageStateSet> set = current.getPageStateSet();
    const std::shared_ptr<RenderDocPage> page = current.getRenderDocPage();
    // The page shows the asset when it waits for it; an empty id stands for any resource that
    // has arrived.
    if (set && page && page->isWaitingForResource(assetId)) {
        set->setPendingDrawing(false);
        set->refreshSubPageDecorations(1);
    }
    if (indexerBridge_) indexerBridge_->onAssetAttached(assetId);
}

std::shared_ptr<DocumentIndexer> DocRenderImpl::getDocumentIndexer() const {
    // The cast finds out whether this bridge is the kind that has an indexer to give. No bridge,
    // another kind of bridge, or indexing switched off yields null.
    auto* bridge = dynamic_cast<DocRenderIndexerNotificationBridge*>(indexerBridge_.get());
    return bridge != nullptr ? bridge->getIndexer() : nullptr;
}

std::shared_ptr<IDocumentIndexer> DocRenderImpl::getIndexer() const {
    return getDocumentIndexer();
}

void DocRenderImpl::notifyIndexerObservers() {
    if (indexerBridge_) indexerBridge_->notifyAll();
}

// Moves the indexer's focus to the first position of the page shown. Without a page state the
// earlier focus stays.
void DocRenderImpl::indexerFollowPage() {
    std::shared_ptr<DocumentIndexer> indexer = getDocumentIndexer();
    if (!indexer) return;
    const auto set = getCurrentPage().getPageStateSet();
    if (!set) return;
    indexer->setFocusPosition(set->getFirstPosition());
}

void DocRenderImpl::truncateIndexedSection(uint32_t sectionId, const qzsdk::Position& changed) {
    if (!indexerBridge_) return;
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    qzsdk::IDigitalBook* book = getDigitalBook();
    unsigned pid = 0;
    // The index is cut by numeric position, so the changed position is translated first. If the
    // book, its position info or the translation is not to be had, the index stays as it is; going
    // on would cut at a pid that means nothing.
    if (book == nullptr || book->getBookPositionInfo(info) != 0 || !info ||
        info->getPIDForPosition(changed, pid) != 0) {
        return;
    }
    indexerBridge_->truncateSection(sectionId, pid);
}

void DocRenderImpl::pauseIndexerForEdit() {
    if (indexerBridge_) indexerBridge_->pauseIndexer();
}

void DocRenderImpl::reloadIndexerSections() {
    if (indexerBridge_) indexerBridge_->reloadSections();
}

}  // namespace qz
