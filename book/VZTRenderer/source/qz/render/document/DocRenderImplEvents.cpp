// The document renderer's hit tests and reader events: which content lies under a point, a
// line or a rectangle of the page shown, hit results snapped to whole words, small position
// queries, and the order in which a reader event is offered to the panel view, the page's
// content and the pan-and-zoom handler.
#include <algorithm>
#include <cmath>
#include <optional>

#include "model/IBookPositionInfo.h"
#include "qz/render/document/ComponentViewer.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/LinkEvents.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/WordSpan.h"
#include "qz/render/document/ContentView.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/PanZoomViewport.h"
#include "qz/base/RenderLog.h"
#include "qz/base/SessionResult.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/HitTestPredicates.h"
#include "qz/render/tree/LayoutTreeQueries.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"

namespace qz {

namespace {

// How much of a word a line or rectangle must cover for the word to count as hit.
constexpr float kWordOverlapThreshold = 0.4f;
// Where the underline predicate moves a line down to, as a share of its height.
constexpr float kUnderlineLineOffset = 0.5f;
// The iteration mode of the words hit results snap to: punctuation joins its word.
constexpr int kSnapWordMode = 2;

// A missing page counts as standing still, so callers may pass on whatever renderedPageShown gave
// them.
bool eventsPanZoomMoving(const std::shared_ptr<RenderDocPage>& page) {
    return page && page->isPanZoomBusy();
}

// On these kinds handleEvent clears the page's busy flags before it dispatches the event, so the
// handlers meet a page no longer marked as moving.
bool eventsClearsBusyFlags(int32_t kind) {
    return kind == Event::kZoneTap || kind == Event::kDragEnd || kind == Event::kSwipe ||
           kind == Event::kGestureClose;
}

// Words are found by scalar offsets only; hitTestWords leaves a range with any other kind of
// offset as it was hit.
bool isScalarPosition(const qzsdk::Position& position) {
    return position.getElementOffset().kind() == qzsdk::ElementOffset::Scalar;
}

}  // namespace

// The lock covers only the copying of the pointer. The caller's share keeps the page alive through
// a long hit test even if the current page is replaced meanwhile. The result is null while no page
// is rendered, and each caller checks for that.
std::shared_ptr<RenderDocPage> DocRenderImpl::renderedPageShown() const {
    std::lock_guard<std::recursive_mutex> lock(pageLock_);
    return currentPage_.getRenderDocPage();
}

// Hit tests.

int DocRenderImpl::hitTestPositions(IHitTestPredicate& predicate, qzsdk::Position& start,
                                    qzsdk::Position& end) {
    const std::shared_ptr<RenderDocPage> page = renderedPageShown();
    if (!page) return SessionResult::Failure;
    // The predicate's geometry moves with the walk: take the query in page coordinates first.
    auto* rectQuery = dynamic_cast<IHitTestRectPredicate*>(&predicate);
    auto* pointQuery = dynamic_cast<IHitTestPointPredicate*>(&predicate);
    const Rectangle rect = rectQuery != nullptr ? rectQuery->getRect() : Rectangle();
    const Point point = pointQuery != nullptr ? pointQuery->getPoint() : Point();
    // The walk has changed the predicate by now, so the ends are worked out from the copies taken
    // above. A predicate that offers a rectangle is answered by its rectangle, even if it also
    // offers a point.
    HitTestDataPtr data = hitTest(page.get(), predicate);
    if (rectQuery != nullptr) return getHitRangeForRect(data, rect, start, end);
    return getPositionsAtHit(data, point, start, end);
}

// Selectable content is tried first and graphical highlights second; a skip of 1 goes straight to
// the highlights. MissingResult means that the document shows no graphical highlights, Failure
// that they were tried and not hit.
int DocRenderImpl::hitTestSelectable(const Point& point, const SelectableRequest& request,
                                     qzsdk::Position& start, qzsdk::Position& end) {
    if (request.skip != 1) {
        SelectablePredicate::Request asked;
        asked.radius = request.radius;
        asked.mode = request.mode;
        SelectablePredicate predicate(point, asked);
        if (hitTestPositions(predicate, start, end) == SessionResult::Success)
            return SessionResult::Success;
    }
    IDocument* document = getDocument();
    if (document == nullptr || !document->showsGraphicalHighlights())
        return SessionResult::MissingResult;
    SupportsGHLPredicate highlights(point, request.radius);
    return hitTestPositions(highlights, start, end) == SessionResult::Success
               ? SessionResult::Success
               : SessionResult::Failure;
}

int DocRenderImpl::hitTestLine(const Rectangle& rect, qzsdk::Position& start,
                               qzsdk::Position& end) {
    const Point centre{rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f};
    UnderlineOverlapPredicate predicate(rect, centre, kWordOverlapThreshold, kUnderlineLineOffset);
    // The threshold is used twice: by the predicate to choose what is hit, and by hitTestWords to
    // decide whether the words at the two ends stay in the range.
    return hitTestWords(static_cast<HitTestRectOverlapPredicate&>(predicate), kWordOverlapThreshold,
                        "hitTestLine", start, end);
}

int DocRenderImpl::hitTestRectangle(const Rectangle& rect, qzsdk::Position& start,
                                    qzsdk::Position& end) {
    HitTestRectOverlapPredicate predicate(rect, kWordOverlapThreshold, kWordOverlapThreshold);
    return hitTestWords(predicate, kWordOverlapThreshold, "hitTestRectangle", start, end);
}

// Turns a hit into a range of whole words: the hit gives a raw start and end, each is widened to
// its word, and an end word covered too little is then dropped. The tag names the calling hit test
// when a failure is raised.
int DocRenderImpl::hitTestWords(IHitTestRectPredicate& predicate, float threshold, const char* tag,
                                qzsdk::Position& start, qzsdk::Position& end) {
    const std::shared_ptr<RenderDocPage> page = renderedPageShown();
    if (!page) return SessionResult::Failure;
    // Read before the hit test, because the walk moves the predicate's geometry and the overlap
    // checks below need page coordinates.
    const Rectangle query = predicate.getRect();
    HitTestDataPtr data = hitTest(page.get(), predicate);
    if (!hasHit(data)) return SessionResult::Failure;
    std::shared_ptr<qzsdk::IWordIterator> words;
    {
        qzsdk::IDigitalBook* book = getDigitalBook();
        std::shared_ptr<qzsdk::IBookContent> content;
        if (book == nullptr || book->getBookContent(content) != 0 || !content ||
            content->createDocumentWordIterator(readingOrder_, words, kSnapWordMode, nullptr) !=
                0 ||
            !words) {
            // A missing book, content or word iterator is raised as an error, unlike a missing
            // page or an empty hit, which return Failure.
            throwIfFailed(SessionResult::Failure, tag, __LINE__);
        }
    }
    throwIfFailed(getHitRangeForRect(data, query, start, end), tag, __LINE__);
    // Still a success: the caller gets the raw range, for example when an end is a point offset,
    // which has no word to snap to.
    if (!isScalarPosition(start) || !isScalarPosition(end)) return SessionResult::Success;
    Container* first = nullptr;
    Container* last = nullptr;
    // Either may stay null, and then that end keeps its word without an overlap check.
    findExtremeContainers(data, first, last);
    WordSpan startSpan(start, threshold, words);
    WordSpan endSpan(end, threshold, words);
    Rectangle box;
    // With a threshold of 0.4, a first word overlapped by 0.3 is passed over and the range starts
    // at the next word, while exactly 0.4 keeps it. A word whose rectangle is not found in this
    // container is kept too.
    if (first != nullptr &&
        findWordRectOnPage(*first, startSpan.getStart(), startSpan.getEnd(), box) &&
        overlapRatioX(box, query) < startSpan.getThreshold()) {
        startSpan.moveToNextWord();
    }
    // The same check mirrored: a last word covered too little moves the end back by one word.
    if (last != nullptr && findWordRectOnPage(*last, endSpan.getStart(), endSpan.getEnd(), box) &&
        overlapRatioX(box, query) < endSpan.getThreshold()) {
        endSpan.moveToPrevWord();
    }
    start = startSpan.getStart();
    end = endSpan.getEnd();
    return SessionResult::Success;
}

int DocRenderImpl::hitTestPoint(float x, float y, float radius, qzsdk::Position& position) {
    const std::shared_ptr<RenderDocPage> page = renderedPageShown();
    if (!page) return SessionResult::Failure;
    return getScaleFitPositionAtPoint(page.get(), x, y, radius, position);
}

// Both ends are turned into position ids, the page lists its positions between them, and the
// rectangles are gathered for those. An end without an id, or a range with no position on this
// page, is a Failure.
int DocRenderImpl::getRangeRects(const qzsdk::Position& start, const qzsdk::Position& end,
                                 std::vector<Rectangle>& rects) {
    const std::shared_ptr<RenderDocPage> page = renderedPageShown();
    if (!page) return SessionResult::Failure;
    const auto& info = page->getPositionInfo();
    unsigned from = 0;
    unsigned to = 0;
    if (!info || info->getPIDForPosition(start, from) != 0 ||
        info->getPIDForPosition(end, to) != 0) {
        return SessionResult::Failure;
    }
    qzsdk::__PositionSet between;
    page->getPositionsInRange(from, to, between);
    if (between.size() == 0) return SessionResult::Failure;
    // The debug flag picks the page's own collector; otherwise the layout tree is used, which must
    // then exist.
    if (isDebugFlagEnabled(64)) {
        return page->collectRectsForPositions(start, end, between, rects, nullptr,
                                              GenericMatrix33<double>(), nullptr, nullptr);
    }
    const std::shared_ptr<qzlayout::IContent>& tree = page->getLayoutTree();
    if (!tree) return SessionResult::Failure;
    return qzlayout::LayoutTreeUtils::collectRangeRects(
        tree.get(), shared_->layoutSettings, start, end, between, rects, GenericMatrix33<double>(),
        nullptr, nullptr);
}

// The two positions are opposite corners in any order: (30, 10) and (10, 50) give x 10, y 10,
// width 20 and height 40. Both must carry point offsets, otherwise rect is left untouched.
int DocRenderImpl::getRectFromPositions(const qzsdk::Position& a, const qzsdk::Position& b,
                                        Rectangle& rect) const {
    double xa = 0;
    double ya = 0;
    double xb = 0;
    double yb = 0;
    if (a.getElementOffset().kind() != qzsdk::ElementOffset::Point ||
        b.getElementOffset().kind() != qzsdk::ElementOffset::Point ||
        !a.getElementOffset().asPoint(xa, ya) || !b.getElementOffset().asPoint(xb, yb)) {
        return SessionResult::Failure;
    }
    rect =
        Rectangle{static_cast<float>(std::min(xa, xb)), static_cast<float>(std::min(ya, yb)),
                  static_cast<float>(std::fabs(xa - xb)), static_cast<float>(std::fabs(ya - yb))};
    return SessionResult::Success;
}

// Squares are compared, which spares the root, and the edge counts as inside: (3, 4) around (0, 0)
// with radius 5 gives 25 <= 25, a Success. Failure means no page, MissingResult a point outside.
int DocRenderImpl::isPointWithinRadius(float x, float y, float cx, float cy, float radius) const {
    if (getCurrentPage().isEmpty()) return SessionResult::Failure;
    const double dx = static_cast<double>(x) - cx;
    const double dy = static_cast<double>(y) - cy;
    return dx * dx + dy * dy <= static_cast<double>(radius) * radius ? SessionResult::Success
                                                                     : SessionResult::MissingResult;
}

// Only selection mode 1 ties a range to the page; other modes accept it unchecked. The two ends
// are tested, not what lies between them.
bool DocRenderImpl::rangeOnCurrentPage(const qzsdk::Position& a, const qzsdk::Position& b,
                                       int selectionMode) const {
    if (selectionMode != 1) return true;
    const DocumentPage page = getCurrentPage();
    return page.containsPosition(a) && page.containsPosition(b);
}

// Reader events.

bool DocRenderImpl::handleEvent(ReaderEvent& event) {
    if (activeViewer_) return handleViewerEvent(event);
    const std::shared_ptr<RenderDocPage> page = renderedPageShown();
    if (!page) return handleReaderEvent(event);
    // Must be sampled before the flags are cleared below, or the end of a movement would look like
    // no movement at all and onPanZoomEnded would not be sent.
    const bool wasMoving = eventsPanZoomMoving(page);
    if (wasMoving && eventsClearsBusyFlags(event.getKind())) page->clearBusyFlagRecursively();
    const bool result = handleReaderEvent(event);
    const bool moving = eventsPanZoomMoving(page);
    // The states before and after dispatch choose the report: still to moving is a start, moving
    // to still an end. Moving on both sides is a move only for kinds from kDragStep to
    // kGestureClose, so the order of the event kinds matters here.
    if (NavHandlers* observers = panZoomObservers()) {
        const int32_t kind = event.getKind();
        if (moving && !wasMoving) {
            observers->onPanZoomStarted();
        } else if (moving && wasMoving && kind >= Event::kDragStep && kind <= Event::kGestureClose) {
            observers->onPanZoomMoved();
        } else if (wasMoving && !moving) {
            observers->onPanZoomEnded();
        }
    }
    return result;
}

// Offers the event down a fixed chain, with r carrying whether someone has taken it: panel view,
// selection and annotations, interactive elements, page content, back link, then the fallbacks for
// events nobody took.
bool DocRenderImpl::handleReaderEvent(ReaderEvent& event) {
    const bool annotations = annotationEventsEnabled();
    DocumentPage page;
    {
        std::lock_guard<std::recursive_mutex> lock(pageLock_);
        // The whole dispatch works on this copy, since a handler may change currentPage_ by
        // turning the page.
        page = currentPage_;
    }
    const std::shared_ptr<PageStateSet> set = page.getPageStateSet();
    // A page not drawn yet takes no events: only its panel view and the annotations answer.
    if (set && !set->isRendered()) {
        bool panelView = false;
        {
            std::lock_guard<std::recursive_mutex> lock(pageLock_);
            panelView = page.isPanelViewActive();
        }
        if (panelView) return true;
        return annotations && handleAnnotationEvent(false, event);
    }
    const int32_t kind = event.getKind();
    const auto* located = dynamic_cast<const LocationEvent*>(&event);
    // Keeps the point where the gesture began; further open events do not move it until a close
    // event resets the flag.
    if (kind == Event::kGestureOpen && !gesture_.open && located != nullptr) {
        gesture_ = {located->getPoint().x, located->getPoint().y, true};
    }
    const std::shared_ptr<RenderDocPage> rendered = page.getRenderDocPage();
    const bool moving = eventsPanZoomMoving(rendered);
    bool r = handlePanelEvent(event);
    if (annotations) r = handleAnnotationEvent(handleSelectionEvent(r, event), event);
    r = dispatchInteractiveElement(r, event, 1);
    // The page normally sees only events not yet taken. A finger put down during a pan or zoom
    // reaches it regardless, and r stays true if it was already true.
    if ((kind == Event::kFingerDown && moving) || !r) r = offerToPage(page, event, r);
    bool answered = false;
    // Needs its own flag, because a zone tap on the icon ends the dispatch even when following the
    // link reports false.
    const bool linked = handleBackLinkEvent(event, r, answered);
    if (answered) return linked;
    if (!r) {
        r = dispatchInteractiveElement(false, event, 2);
        if (!r && annotations) r = handleDirectWordEvent(event);
        if (!r && rendered) {
            if (const std::shared_ptr<PanZoomViewport>& handler = rendered->getPanZoomHandler()) {
                // While the viewport is busy, drag steps and swipes count as taken; other kinds
                // stay untaken.
                r = handler->isBusy() && (kind != Event::kDragStep ? kind == Event::kSwipe : true);
            }
        }
    }
    // The back link's early return cannot skip this, as it answers only taps and zone taps.
    if (kind == Event::kGestureClose) gesture_.open = false;
    return r;
}

bool DocRenderImpl::offerToPage(DocumentPage& page, const ReaderEvent& event, bool handled) {
    bool redraw = false;
    if (!page.isEmpty() && page.handleEvent(event, &redraw)) {
        if (redraw) finishPageRender(true);
        return true;
    }
    const std::shared_ptr<PageStateSet> set = page.getPageStateSet();
    const auto* located = dynamic_cast<const LocationEvent*>(&event);
    if (!panelViewActive_ || event.getKind() != Event::kDragStep || !set || located == nullptr) {
        return handled;
    }
    // A drag step toward a side without a sub-page is left to the host, which turns the page.
    float s = located->getMovement().x;
    IDocument* document = getDocument();
    if (document != nullptr && document->isRightToLeft()) s = -s;
    // Reading left to right, a movement of -12 heads for the next panel; right to left it becomes
    // 12 and heads for the previous one. An empty answer counts as no panel. True keeps the step
    // from the host while there is a panel to go to.
    return !((s < 0.0f && set->hasNextPanel(false) != std::optional<bool>(true)) ||
             (s > 0.0f && set->hasPreviousPanel(false) != std::optional<bool>(true)));
}

bool DocRenderImpl::annotationEventsEnabled() const {
    const ExperienceSettings* experience = getExperienceSettings();
    return experience != nullptr && experience->annotationEvents;
}

bool DocRenderImpl::handlePanelEvent(ReaderEvent& event) {
    if (!panelViewActive_) return false;
    DocumentPage page;
    {
        std::lock_guard<std::recursive_mutex> lock(pageLock_);
        page = currentPage_;
    }
    if (page.isEmpty()) return false;
    const ExperienceSettings* experience = getExperienceSettings();
    // With background preloading on, an event on a page that is neither a panel page nor waiting
    // for a drawing is taken here and goes no further.
    if (!page.isPanelPage() && !page.hasPendingDrawing() && experience != nullptr &&
        experience->backgroundPreloading) {
        return true;
    }
    const std::shared_ptr<RenderDocPage> rendered = page.getRenderDocPage();
    const std::shared_ptr<PageStateSet> set = page.getPageStateSet();
    if (!rendered || !set) return false;
    IDocument* document = getDocument();
    const bool rightToLeft = document != nullptr && document->isRightToLeft();
    const GestureAction action = navigationActionForGesture(event, rendered.get());
    if (action == GestureAction::Previous || action == GestureAction::Next) {
        // Right-to-left books swap the direction: Next is forward in a left-to-right book and
        // backward in a right-to-left one.
        const bool forward = (action == GestureAction::Next) != rightToLeft;
        bool moved = false;
        {
            std::lock_guard<std::recursive_mutex> lock(pageLock_);
            moved = set->moveToAdjacentSubPage(forward, true);
        }
        // Drawing is finished after the lock is released. With no sub-page on that side the result
        // is false, so the gesture passes on to the page and the host.
        if (moved) finishPageRender(true);
        return moved;
    }
    const bool ownPanels = document != nullptr && document->hasPublisherPanels();
    const bool subPageShown = !set->getCurrentKey().isMain();
    // On the main view of a book without publisher panels, only the previous and next gestures
    // above belong to the panel view.
    if (!ownPanels && !subPageShown) return false;
    // Leaves the panel view and returns to sub-page 0, 0. The event is taken even if that was
    // already selected; only the drawing is skipped.
    if (action == GestureAction::ToggleZoom) {
        setPanelViewActive(false);
        bool changed = false;
        {
            std::lock_guard<std::recursive_mutex> lock(pageLock_);
            changed = set->selectSubPage(0, 0);
        }
        if (changed) finishPageRender(false);
        return true;
    }
    // Plain taps are held back from the page while panels are in use; all else is passed on.
    return event.getKind() == Event::kTap;
}

GestureResult DocRenderImpl::followLinkFrom(Container* page, uint32_t target, bool followAsNote,
                                            const qzsdk::Position& keep) {
    return handleLinkEvent(page, target, followAsNote, keep);
}

}  // namespace qz
