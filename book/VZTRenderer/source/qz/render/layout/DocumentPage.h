// The value the host holds for one page of a document: a thread-safe handle on a shared page
// state set, copied freely (copies share the set), answering for its positions and section,
// moving itself through the book, drawing itself into a canvas and telling whether the reader
// can turn further.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "qz/graphics/Geometry.h"
#include "qz/render/layout/CanvasTarget.h"
#include "qzsdk/Position.h"

namespace qzlayout {
class IContent;
}  // namespace qzlayout

namespace qz {

class ContainerIterator;
class DocRenderImpl;
class Event;
class IDocument;
class IPageMetadata;
class PageStateSet;
class RenderDocPage;
class RenderOptions;

class DocumentPage {
  public:
    DocumentPage() = default;
    explicit DocumentPage(std::shared_ptr<PageStateSet> set);
    DocumentPage(const DocumentPage& other);
    DocumentPage& operator=(const DocumentPage& other);
    virtual ~DocumentPage() = default;

    // Exchanges the sets (this page's lock only); the set given up is no longer held by a
    // page, the set taken is.
    void swap(DocumentPage& other);
    // Takes the set and marks it held; with releaseOld the set given up is no longer held.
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
    // The containers of the page, visible ones in post-order; empty for an empty page.
    std::shared_ptr<ContainerIterator> getContainerIterator() const;
    // The transform of the page's component container to the page; the identity for an
    // empty page.
    GenericMatrix33<double> getTransform() const;
    // Whether the last drawing pass left animations running.
    bool hasPendingDrawing() const;
    // Whether the page shows one panel at a time: panel pages do.
    bool isPanelViewActive() const { return isPanelPage(); }
    // Whether the page is drawn through its component at the view level.
    bool isSelectionAllowed(bool viewLevel) const;
    IDocument* getPageDocument() const;
    // The laid-out page's layout-node tree; empty for an empty page.
    std::shared_ptr<qzlayout::IContent> getLayoutTree() const;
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

    // Asks the set to draw the page again into the canvas.
    void requestRedraw(int renderMode, const std::shared_ptr<__AbstractCanvas>& canvas,
                       bool partial);
    // Hands a reader event to the page: an event with a point goes to what lies under it, any
    // other to the page's containers. Whether it was handled; panelChanged (when given) tells
    // whether the panel view changed.
    bool handleEvent(const Event& event, bool* panelChanged);

    // Drawing. Result codes: 1001 done, 1003 animations still run, 1004 the page waits for
    // resources, 1005 nothing could be drawn.
    // Advances the page's animations and image loaders by the elapsed microseconds.
    int drawPass(int64_t elapsed, int renderMode, const CanvasTarget& view, bool partial);
    // Draws the page into the target; complete (when given) tells whether the drawing is
    // complete.
    int drawInto(CanvasTarget& target, const RenderOptions& options, bool* complete);
    // Builds the render options from the renderer's settings and draws.
    int drawWithOptions(bool progressive, const CanvasTarget& target, bool suppressSecond,
                        bool* complete, bool optionByte);
    // Draws the page through its component renderer (page images; none are made here).
    int drawComponent(CanvasTarget& target, const RenderOptions& options, RenderDocPage& page,
                      bool* complete);
    // Draws the page's first picture, the source rectangle of it into the target rectangle.
    int drawImageRegion(const CanvasTarget& target, const Rectangle& source,
                        const Rectangle& destination);
    // Bookkeeping once the page has been shown for a while.
    void afterShown(bool neighbours, bool viewPreparation, bool viewLevel, bool optionByte);
    // Builds the pages around this one that are laid out and has the missing ones laid out:
    // the page after through the preloader, the page before at once when no worker runs.
    void prepareNeighbours();
    // Page-turn status: 0 both ways, 1 at the start, 2 at the end, 3 both, 4 no answer (empty
    // page or no renderer), 5 a neighbour is not laid out yet. Mode 1 asks within panels, mode
    // 2 lets the renderer's panel view decide.
    int pageTurnStatus(bool documentEnds, int mode);

  private:
    // Takes the page the renderer gives for the target; false when it gives none.
    template <typename Find>
    bool moveThroughRenderer(Find find, bool swapIn);
    // In panel view: the panels before and after the shown one, built when held, else laid
    // out by the preloader.
    void prepareNeighbourPanels(DocRenderImpl& renderer);
    // The first page of the section after (before) the page's own.
    bool goToAdjacentSection(bool forward);
    int plainTurnStatus(bool documentEnds);
    int panelTurnStatus(bool documentEnds);

    mutable std::recursive_mutex lock_;
    std::shared_ptr<PageStateSet> set_;
    std::shared_ptr<IPageMetadata> metadata_;
};

}  // namespace qz
