// The content provider: page questions answered from the page index it was given.
#include "qz/render/document/ContentProvider.h"

#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/Indexer.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/SectionPageCache.h"

#include "model/IBookPositionInfo.h"
#include "qz/render/document/PageIndex.h"
#include "qz/render/document/PageIndexPage.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/base/RenderLog.h"
#include "qzsdk/IDigitalBook.h"

namespace qz::Layout {

namespace {

// Answers page questions by joining two sources: the book's position info, which turns a position
// into a section and a numeric position ID, and the installed page index, which turns those into a
// page. Each query holds its own shared reference to the index, so an index swapped in meanwhile
// does not pull the old one away. When no index is installed, asking for it runs the registered
// builder first. An empty IPageIndex means no answer, while the neighbour queries return an index
// with layout key 0 when layout has not yet settled which page comes next.
uint32_t offsetWordOf(const qzsdk::Position& position) {
    return position.getElementOffset().value();
}

}  // namespace

ContentProvider::ContentProvider(const IDocument& document, const LayoutSettings& settings)
    : settings_(std::make_shared<LayoutSettings>(settings)),
      book_(document.getSharedDigitalBook()) {}

ContentProvider::~ContentProvider() {
    // The indexer's threads end first, then the pages go before the renderer they were laid
    // out by.
    if (indexer_) indexer_->stop();
    setIndexedDocument(nullptr);
    sectionHeads_.clear();
    pageCache_.reset();
    indexer_.reset();
}

void ContentProvider::setIndexedDocument(std::shared_ptr<IndexedDocument> index) {
    std::lock_guard<std::mutex> lock(indexLock_);
    index_ = std::move(index);
}

std::shared_ptr<IndexedDocument> ContentProvider::getIndexedDocument() const {
    {
        // This lock must be released before the builder runs: the builder installs its result
        // through setIndexedDocument, which takes the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(indexLock_);
        if (index_) return index_;
    }
    // Held for the whole build, so builds run one at a time. The builder must not ask this
    // provider for a missing index or change the builder, as both would lock this mutex again.
    std::lock_guard<std::mutex> builder(builderLock_);
    if (indexBuilder_) indexBuilder_();
    std::lock_guard<std::mutex> lock(indexLock_);
    // Still null when there is no builder or it installed nothing, so callers have to check.
    return index_;
}

void ContentProvider::setIndexBuilder(const void* owner, std::function<void()> builder) {
    std::lock_guard<std::mutex> lock(builderLock_);
    builderOwner_ = owner;
    indexBuilder_ = std::move(builder);
}

void ContentProvider::dropIndexBuilder(const void* owner) {
    std::lock_guard<std::mutex> lock(builderLock_);
    // A late call from an earlier owner must not remove the builder a newer owner has set.
    if (builderOwner_ != owner) return;
    builderOwner_ = nullptr;
    indexBuilder_ = nullptr;
}

PageOrder ContentProvider::comparePositions(const qzsdk::Position& a, const qzsdk::Position& b) {
    auto index = getIndexedDocument();
    // An index without pages is answered here, before two lookups that could only fail and log
    // errors.
    if (!index || index->getPageCount() == 0) return NeitherValid;
    return comparePageIndexes(getIndexForPosition(a), getIndexForPosition(b));
}

IPageIndex ContentProvider::getIndexForPosition(const qzsdk::Position& position) {
    auto index = getIndexedDocument();
    if (!index) {
        logError("ContentProvider::getIndexForPosition Invalid Document");
        return IPageIndex();
    }
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    // A failure is only logged here; the null info then fails the section check below, which
    // returns the empty index.
    if (!book_ || book_->getBookPositionInfo(info) != 0 || !info) {
        logError("ContentProvider: Failed getting the book position info!");
    }
    qzsdk::SymbolID sectionId = 0;
    if (!info || info->getSectionForPosition(position, sectionId) != 0) {
        logErrorf("ContentProvider: SDK failed to find section containing position: (%u, %u)",
                  position.getElementID(), offsetWordOf(position));
        return IPageIndex();
    }
    auto section = index->findSectionById(sectionId);
    if (!section) {
        logErrorf("ContentProvider: Failed to get section with ID %d containing position: (%u, "
                  "%u)",
                  static_cast<int>(sectionId), position.getElementID(), offsetWordOf(position));
        return IPageIndex();
    }
    unsigned pid = 0;
    if (info->getPIDForPosition(position, pid) != 0) {
        logErrorf("ContentProvider: Failed to convert position: (%u, %u) to positionID",
                  position.getElementID(), offsetWordOf(position));
        return IPageIndex();
    }
    auto page = section->getPageContaining(pid);
    return page ? page->getIndex() : IPageIndex();
}

std::shared_ptr<IPage> ContentProvider::getPage(const IPageIndex& index) {
    auto document = getIndexedDocument();
    return document ? document->getPage(index) : nullptr;
}

// With a last page index of 4, page 3 gives page 4 under the same layout key. Page 4 leads into
// the next section if this one is Complete, and otherwise gives the placeholder for page 5 with
// layout key 0.
IPageIndex ContentProvider::getIndexOfNextPage(const IPageIndex& index) {
    auto document = getIndexedDocument();
    if (!document) {
        logError("ContentProvider::getIndexOfNextPage Invalid Document");
        return IPageIndex();
    }
    auto section = document->getSectionAt(index.sectionIndex);
    if (!section) return IPageIndex();
    const IPageIndex placeholder{0, index.sectionIndex, index.pageIndex + 1};
    if (index.pageIndex + 1 <= section->getLastPageIndex()) {
        return IPageIndex{index.layoutKey, index.sectionIndex, index.pageIndex + 1};
    }
    if (section->getState() != Complete || index.pageIndex != section->getLastPageIndex()) {
        return placeholder;
    }
    if (index.sectionIndex + 1 >= document->getSectionCount()) return IPageIndex();
    auto next = document->getSectionAt(index.sectionIndex + 1);
    if (!next) return IPageIndex();
    const int32_t state = next->getState();
    // The next section's first page is final only once layout has reached its beginning; until
    // then an earlier page could still turn up.
    if (state != BeginningReached && state != Complete) return placeholder;
    auto page = next->getPage(next->getFirstPageIndex());
    return page ? page->getIndex() : IPageIndex();
}

IPageIndex ContentProvider::getIndexOfPreviousPage(const IPageIndex& index) {
    auto document = getIndexedDocument();
    if (!document) {
        logError("ContentProvider::getIndexOfPreviousPage Invalid Document");
        return IPageIndex();
    }
    auto section = document->getSectionAt(index.sectionIndex);
    if (!section) {
        logError("ContentProvider::getIndexOfPreviousPage Invalid Section");
        return IPageIndex();
    }
    // The lower bound is asked of the section, not taken as 0, because a section laid out from its
    // middle may still gain pages in front.
    if (index.pageIndex > section->getFirstPageIndex()) {
        return IPageIndex{index.layoutKey, index.sectionIndex, index.pageIndex - 1};
    }
    const IPageIndex placeholder{0, index.sectionIndex, index.pageIndex - 1};
    if (section->getState() != Complete) return placeholder;
    if (index.sectionIndex == 0) return IPageIndex();
    auto previous = document->getSectionAt(index.sectionIndex - 1);
    if (!previous) {
        logError("ContentProvider::getIndexOfPreviousPage Invalid Previous Section");
        return IPageIndex();
    }
    const int32_t state = previous->getState();
    // The mirror of the forward case: the previous section's last page counts only once its end
    // has been reached.
    if (state != EndReached && state != Complete) return placeholder;
    auto page = previous->getPage(previous->getLastPageIndex());
    if (!page) {
        logError("ContentProvider::getIndexOfPreviousPage Invalid Previous Page");
        return IPageIndex();
    }
    return page->getIndex();
}

}  // namespace qz::Layout
