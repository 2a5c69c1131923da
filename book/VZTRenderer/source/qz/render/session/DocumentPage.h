// The value the host holds for one page of a document: a thread-safe handle on a shared page
// state set, copied freely (copies share the set), answering for its positions and section and
// moving itself through the book.
#pragma once

#include <memory>
#include <mutex>

#include "qzsdk/Position.h"

namespace qz {

class DocRenderImpl;
class IPageMetadata;
class PageStateSet;
class RenderDocPage;

class DocumentPage {
  public:
    DocumentPage() = default;
    explicit DocumentPage(std::shared_ptr<PageStateSet> set) : set_(std::move(set)) {}
    DocumentPage(const DocumentPage& other);
    DocumentPage& operator=(const DocumentPage& other);
    virtual ~DocumentPage() = default;

    // Exchanges the sets (this page's lock only).
    void swap(DocumentPage& other);
    void setPageStateSet(std::shared_ptr<PageStateSet> set, bool releaseOld);
    void reset();
    std::shared_ptr<PageStateSet> getPageStateSet() const;
    bool isEmpty() const { return getPageStateSet() == nullptr; }
    DocRenderImpl* getRenderer() const;
    std::shared_ptr<RenderDocPage> getRenderDocPage() const;

    qzsdk::Position firstPosition() const;
    qzsdk::Position lastPosition() const;
    uint32_t getSectionID() const;
    uint32_t getPaginationOrigin() const;
    bool atDocumentEnd() const;
    bool containsPosition(const qzsdk::Position& position) const;
    bool showPosition(const qzsdk::Position& position) const;
    bool isSelectionDisabled() const;
    bool isPanelPage() const;
    // The metadata of the page, made on the first request and kept; null for an empty page.
    std::shared_ptr<IPageMetadata> getPageMetadata();

    // Moves to the following (preceding) page; laying out allowed or not.
    bool step(bool layOut, bool forward);
    bool goToNextPage(bool layOut) { return step(layOut, true); }
    bool goToPreviousPage(bool layOut) { return step(layOut, false); }
    static DocumentPage steppedCopy(const DocumentPage& page, bool layOut, bool forward);

  private:
    mutable std::recursive_mutex lock_;
    std::shared_ptr<PageStateSet> set_;
    std::shared_ptr<IPageMetadata> metadata_;
};

}  // namespace qz
