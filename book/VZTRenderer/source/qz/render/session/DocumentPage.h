// The value the host holds for one page of a document: a thread-safe handle on a shared page
// state set, copied freely (copies share the set), answering for its positions and section and
// moving itself through the book.
#pragma once

#include <memory>
#include <mutex>

#include "qzsdk/Position.h"

namespace qz {

class DocRenderImpl;
class IDocument;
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

    bool atDocumentStart() const;
    // Whether a container of the page is an image.
    bool hasImage() const;
    bool isSelectionDisabledUnchecked() const { return isSelectionDisabled(); }
    IDocument* getPageDocument() const;
    // Only for "qz.header_overlay" and "qz.footer_overlay": whether a container of the page,
    // the page included, has the property "disabled".
    bool hasPageMarginDisabled(const char* name) const;
    // The index of the page's section in its renderer's reading order; -1 for an empty page.
    int getSectionIndex() const;

    // Moves through the book; each answers whether the page moved.
    bool goToFirstPage();
    bool goToSection(uint32_t sectionId);
    bool goToSectionIndex(int index);
    bool refreshPage() { return false; }
    bool nextPanel();
    bool previousPanel();
    bool goToNextSection() { return goToAdjacentSection(true); }
    bool goToPreviousSection() { return goToAdjacentSection(false); }
    bool goToPosition(const qzsdk::Position& position);
    bool goToPositionId(uint32_t id);

    // Moves to the following (preceding) page; laying out allowed or not.
    bool step(bool layOut, bool forward);
    bool goToNextPage(bool layOut) { return step(layOut, true); }
    bool goToPreviousPage(bool layOut) { return step(layOut, false); }
    static DocumentPage steppedCopy(const DocumentPage& page, bool layOut, bool forward);

  private:
    // Takes the page the renderer gives for the target; false when it gives none.
    template <typename Find>
    bool moveThroughRenderer(Find find, bool swapIn);
    // The first page of the section after (before) the page's own.
    bool goToAdjacentSection(bool forward);

    mutable std::recursive_mutex lock_;
    std::shared_ptr<PageStateSet> set_;
    std::shared_ptr<IPageMetadata> metadata_;
};

}  // namespace qz
