// The document renderer's selection: what its selection handlers ask of the page it shows (hit
// tests, containers, rectangles, the book's positions and words, the document's settings), the
// main selection handler and gesture handler it owns, and its transient highlighters.
#include <algorithm>
#include <cmath>
#include <limits>

#include "content/IWordIterator.h"
#include "model/IBookPositionInfo.h"
#include "model/Paragraph.h"
#include "qz/graphics/ColorUtils.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/content/Icon.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/resources/ContentDecorationProvider.h"
#include "qz/render/resources/DecorationInfoMap.h"
#include "qz/render/layout/SelectionContext.h"
#include "qz/render/document/SelectionServices.h"
#include "qz/render/layout/PageSelection.h"
#include "qz/render/layout/SelectionGestures.h"
#include "qz/render/resources/StyleStorage.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/base/RenderLog.h"
#include "qz/base/SessionResult.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TateChuYoko.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/tree/ContentVisitor.h"
#include "qz/render/tree/HitTestPredicates.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/PageQueries.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"

namespace qz {

namespace {

// Lets selection handlers work on the page of one DocRenderImpl, and builds and keeps those
// handlers. Queries read the renderer's current page afresh; a screen point is taken back through
// the page transform, hit-tested against the container tree and answered as book positions. The
// main handler and its gesture handler are made together on first request, while transient
// highlighters join a list. Both are guarded by selectionLock_, a non-recursive mutex, so code
// holding it must not call another method that takes it. Reader events reach the gesture handler
// through the three handle methods near the end.
constexpr float kUnlimitedSelectionRadius = std::numeric_limits<float>::max();
// The content type on which containerAt casts a container to TextLine, so it must match text lines
// and nothing else.
constexpr int kSelectionTextLine = 19;

// The page shown by one document renderer, as its selection handlers see it.
class DocRenderSelectionContext final : public SelectionContext {
  public:
    explicit DocRenderSelectionContext(DocRenderImpl& renderer)
        : renderer_(renderer), state_(renderer.getSharedState()) {}

    // A page without a state set counts as not rendered. This is stricter than hasRenderedPage,
    // which asks only whether a page object exists.
    bool isPageRendered() const override {
        const auto set = renderer_.getCurrentPage().getPageStateSet();
        return set && set->isRendered();
    }
    bool isPageSelectionOff() const override {
        return renderer_.getCurrentPage().isSelectionDisabled();
    }
    bool hasRenderedPage() const override { return page() != nullptr; }
    bool pageHolds(const qzsdk::Position& position) const override {
        return renderer_.getCurrentPage().containsPosition(position);
    }
    qzsdk::Position pageFirstPosition() const override {
        return renderer_.getCurrentPage().firstPosition();
    }
    qzsdk::Position pageLastPosition() const override {
        return renderer_.getCurrentPage().lastPosition();
    }
    GenericMatrix33<double> pageTransform() const override {
        return renderer_.getCurrentPage().getTransform();
    }
    // The rectangle is in the page's own coordinates, without the screen transform that
    // elementFrame applies. With no page, out is left as it was.
    bool pageViewport(Rectangle& out) const override {
        const auto p = page();
        if (!p) return false;
        out = p->getBorderRect();
        return true;
    }

    // Answers 1001 with both positions filled on a hit, and 1002 otherwise, also when there is no
    // page. With highlightsOnly the flag plays no part: only the point and the radius reach that
    // predicate.
    int hitTestPoint(float x, float y, float radius, int flag, bool highlightsOnly,
                     qzsdk::Position& start, qzsdk::Position& end) override {
        // The tree is searched through raw pointers, so this local shared pointer keeps the page
        // alive until the hit has been turned into positions.
        const auto p = page();
        if (!p) return 1002;
        const Point point = toPage(x, y);
        HitTestDataPtr data;
        if (highlightsOnly) {
            SupportsGHLPredicate predicate(point, radius);
            data = hitTest(p.get(), predicate);
        } else {
            SelectablePredicate predicate(point, {radius, 0, flag});
            data = hitTest(p.get(), predicate);
        }
        return hitPositions(data, point, start, end);
    }
    int hitTestSelectable(float x, float y, qzsdk::Position& start, qzsdk::Position& end) override {
        const auto p = page();
        if (!p) return 1002;
        const Point point = toPage(x, y);
        // The radius is the largest float, so distance from the point does not rule a container
        // out as it can in hitTestPoint with a caller's radius.
        SelectablePredicate predicate(point, {kUnlimitedSelectionRadius, 1, 0});
        return hitPositions(hitTest(p.get(), predicate), point, start, end);
    }
    int hitTestInElement(qzsdk::ElementID element, float x, float y,
                         qzsdk::Position& out) override {
        const auto p = page();
        if (!p) return 1002;
        const Point point = toPage(x, y);
        SameContainerPredicate predicate(element, point, kUnlimitedSelectionRadius);
        // A hit yields a start and an end; this query reports only the start, and the end is
        // dropped here.
        qzsdk::Position second;
        return hitPositions(hitTest(p.get(), predicate), point, out, second);
    }
    // The character under the point lies in a decoration of the custom highlight kind.
    bool customHighlightAt(float x, float y) override {
        const auto p = page();
        IDocument* document = renderer_.getDocument();
        const auto storage = document != nullptr ? StyleStorage::get(document, false) : nullptr;
        const auto info = positionInfo();
        const auto map = p ? p->buildDecorationMap() : nullptr;
        qzsdk::Position at;
        qzsdk::Position end;
        unsigned pid = 0;
        // The order matters: the null checks come first because info is used in the last term, and
        // the hit test must fill at before its PID is asked for. Two result conventions meet here,
        // 1001 for a hit and 0 for a PID that was found.
        if (!map || !storage || !info || hitTestPoint(x, y, 0.0f, 0, false, at, end) != 1001 ||
            info->getPIDForPosition(at, pid) != 0) {
            return false;
        }
        // Spans are compared by PID with both ends included: for a span from 120 to 135, a
        // character at 135 is inside and one at 136 is not. A span with an end that has no PID is
        // passed over, and the search goes on with the next.
        for (const auto& item : map->getItemList()) {
            const PositionSpan* span = item->getDecoration();
            unsigned first = 0;
            unsigned last = 0;
            if (span != nullptr &&
                StyleStorage::resolveStyleId(*storage, span->styleId) ==
                    StyleStorage::kHighlightKind &&
                info->getPIDForPosition(span->first, first) == 0 &&
                info->getPIDForPosition(span->last, last) == 0 && first <= pid && pid <= last) {
                return true;
            }
        }
        return false;
    }

    // Gathers what a handler needs to know about the container at a position. When none is found
    // the info goes back as constructed, so callers should look at exists before the other fields.
    SelectionContainerInfo containerAt(const qzsdk::Position& position) override {
        SelectionContainerInfo info;
        Container* c = containerFor(position);
        if (!c) return info;
        info.exists = true;
        info.textLine = c->getContentType() == kSelectionTextLine;
        // The run is either the container itself or one found inside it at the position. The first
        // and last positions set below are those of the run, not of the whole line, and stay unset
        // when there is no run.
        Container* run = isTcyContainer(c) ? c : getTcyTextLineAtPosition(c, position);
        if (run) {
            info.horizontalInVertical = true;
            info.first = run->getStartPosition();
            info.last = run->getEndPosition();
        }
        // The cast is valid only because textLine was set from the content type just above.
        if (info.textLine) fillParagraph(static_cast<TextLine&>(*c), info);
        info.writingMode = writingModeOf(*c);
        // The value 2 keeps the climb going: the nearest container, from c upwards, that reports
        // another direction decides, and if none does the direction stays 2.
        for (const Container* a = c; a != nullptr && info.direction == 2; a = a->getParent())
            info.direction = a->getDirectionAt(position);
        return info;
    }
    // The indices are written only on success, and out is emptied only once a page is known. The
    // rectangles are collected with a default matrix rather than pageTransform(), so the screen
    // transform is not applied here.
    bool rangeRects(const qzsdk::Position& from, const qzsdk::Position& to,
                    std::vector<Rectangle>& out, int32_t& startIndex, int32_t& endIndex) override {
        const auto p = page();
        if (!p) return false;
        qzsdk::__PositionSet ranges;
        // Without position info the set stays empty, and the rectangles are still collected from
        // the two ends.
        if (auto info = positionInfo()) info->getPositionRanges(from, to, ranges);
        int first = 0, last = 0;
        out.clear();
        qzlayout::LayoutTreeUtils::collectRangeRects(
            p->getLayoutTree().get(), renderer_.getLayoutSettings(), from, to, ranges, out,
            GenericMatrix33<double>(), &first, &last);
        startIndex = first;
        endIndex = last;
        return true;
    }
    // Unlike rangeRects, this hands out over without clearing it first, so a caller that reuses a
    // vector should empty it.
    bool setRects(const qzsdk::__PositionSet& positions, std::vector<Rectangle>& out) override {
        const auto p = page();
        if (!p) return false;
        qzlayout::LayoutTreeUtils::collectPositionSetRects(p->getLayoutTree().get(),
                                                           renderer_.getLayoutSettings(), positions,
                                                           out, GenericMatrix33<double>());
        return true;
    }
    // A container of either end, or one on the path down to the start, that a viewer opens.
    bool canOpenInViewer(const qzsdk::Position& start, const qzsdk::Position& end) override {
        // Both ends must have a container, but the path is searched for the start alone. When a
        // selection begins in text inside a table, the text's container does not open, yet the
        // table on the path does, so the answer is true.
        const auto p = page();
        if (!p) return false;
        Container* a = p->findContainerForPosition(start);
        Container* b = p->findContainerForPosition(end);
        if (!a || !b) return false;
        if (opensInViewer(*a) || opensInViewer(*b)) return true;
        std::vector<Container*> path;
        if (!p->findPathToPosition(start, path)) return false;
        return std::any_of(path.begin(), path.end(),
                           [this](const Container* c) { return c && opensInViewer(*c); });
    }
    bool imageFrame(qzsdk::ElementID element, Rectangle& image, Rectangle& visible) override {
        return elementFrame(element, false, image, visible);
    }
    bool zoomedImageFrame(qzsdk::ElementID element, Rectangle& image,
                          Rectangle& visible) override {
        return elementFrame(element, true, image, visible);
    }
    // The element's box and the page's on the screen; with panZoom the box is carried through
    // the pan and zoom of the page's component, when the page has one.
    bool elementFrame(qzsdk::ElementID element, bool panZoom, Rectangle& image,
                      Rectangle& visible) {
        const auto p = page();
        if (!p) return false;
        // Offset 0 stands for the element as a whole: the container that holds its first position
        // supplies the box.
        Container* c =
            p->findContainerForPosition(qzsdk::Position(element, qzsdk::ElementOffset::scalar(0)));
        if (!c) return false;
        const Container* component =
            panZoom ? ContainerUtils::findFirstWithComponentOrSelf(p.get()) : nullptr;
        // The two branches reach page coordinates by different routes. With a pan and zoom handler
        // the component transform carries the box; otherwise, also when panZoom is set but the
        // page has no such handler, the box is mapped up through its ancestors.
        const Rectangle box =
            component != nullptr && component->getPanZoomHandler()
                ? Rectangle::transform(c->getBorderRect(), ContainerUtils::getComponentTransform(c))
                : Container::transformRectToAncestor(c, p.get(), c->getBorderRect());
        const GenericMatrix33<double> toScreen = pageTransform();
        // Box and page go through the same transform, so the two results can be compared with each
        // other on the screen.
        image = Rectangle::transform(box, toScreen);
        visible = Rectangle::transform(p->getBorderRect(), toScreen);
        // An empty box counts as failure, though both rectangles have been written by then;
        // callers must go by the result.
        return image.width != 0.0f && image.height != 0.0f;
    }
    // Answers only for a page whose component has a pan and zoom handler. The page size is written
    // before the image size is known, so it may be set even when the result is false.
    bool componentPageFit(qzsdk::ElementID element, float& pageWidth, float& pageHeight,
                          float& imageWidth, float& imageHeight) override {
        const auto p = page();
        if (!p) return false;
        const Container* component = ContainerUtils::findFirstWithComponentOrSelf(p.get());
        if (component == nullptr || !component->getPanZoomHandler()) return false;
        pageWidth = p->getWidth();
        pageHeight = p->getHeight();
        // The fixed size of the content is preferred; 1001 means that it was found.
        if (renderer_.getFixedWidthHeightOfContent(element, imageWidth, imageHeight) == 1001) {
            return true;
        }
        // Otherwise the size the element's container was laid out at.
        const Container* c =
            p->findContainerForPosition(qzsdk::Position(element, qzsdk::ElementOffset::scalar(0)));
        if (c == nullptr) return false;
        // A border rectangle may have a negative extent, and a size must not, hence the absolute
        // values.
        imageWidth = std::fabs(c->getBorderRect().width);
        imageHeight = std::fabs(c->getBorderRect().height);
        return true;
    }

    // The call's result code is not looked at: a null pointer is the sign of failure, whether the
    // book is absent or gave nothing, and callers test for it.
    std::shared_ptr<qzsdk::IBookPositionInfo> positionInfo() override {
        std::shared_ptr<qzsdk::IBookPositionInfo> info;
        if (auto* book = renderer_.getDigitalBook()) book->getBookPositionInfo(info);
        return info;
    }
    // The iterator follows the renderer's reading order. Each step, from book to content to
    // iterator, can fail, and each failure ends in null.
    std::shared_ptr<qzsdk::IWordIterator> createWordIterator() override {
        auto* book = renderer_.getDigitalBook();
        if (!book) return nullptr;
        std::shared_ptr<qzsdk::IBookContent> content;
        if (book->getBookContent(content) != 0 || !content) return nullptr;
        std::shared_ptr<qzsdk::IWordIterator> words;
        if (content->createDocumentWordIterator(renderer_.getReadingOrder(), words, 10, nullptr) !=
            0)
            return nullptr;
        return words;
    }
    bool usesGraphicalHighlights() override {
        IDocument* document = renderer_.getDocument();
        return document && document->hasGraphicalHighlights();
    }
    // An empty string comes back when there is no document, and also when the lookup leaves the
    // value alone; callers cannot tell the two apart.
    std::string metadataValue(const char* key) override {
        std::string value;
        if (IDocument* document = renderer_.getDocument())
            document->getMetadataString(1, key, value);
        return value;
    }
    bool supportsMultipageSelection() override { return true; }
    bool isMainView() override { return true; }
    // A result of 0 means that there are no layout settings, so check it before dividing by it.
    float dpi() override {
        const auto settings = renderer_.getLayoutSettings();
        return settings ? static_cast<float>(settings->dpi) : 0.0f;
    }
    // Without settings or a colour theme the background counts as light.
    bool isDarkBackground() override {
        const auto settings = renderer_.getLayoutSettings();
        return settings && settings->colorTheme && isDarkColor(settings->colorTheme->getColor1());
    }
    std::shared_ptr<Icon> handleIcon(uint32_t index) override {
        return Icon::getBuiltinIcon(index, 0);
    }

    // Does nothing when the shared state or its handler list is absent, and the caller is not
    // told.
    void addNavigationHandler(Callbacks::Navigation::Handler* handler) override {
        if (state_ && state_->navigationHandlers) state_->navigationHandlers->addHandler(handler);
    }
    // The state is held so that a handler outliving the renderer's own hold still leaves the
    // list it joined.
    void removeNavigationHandler(Callbacks::Navigation::Handler* handler) override {
        if (state_ && state_->navigationHandlers)
            state_->navigationHandlers->removeHandler(handler);
    }

  private:
    std::shared_ptr<RenderDocPage> page() const {
        return renderer_.getCurrentPage().getRenderDocPage();
    }
    // Undoes the page transform, so hit tests work in page coordinates at any zoom. For a page
    // drawn at scale 2 and shifted by 10, screen x 50 becomes (50 - 10) / 2 = 20. The sum is done
    // in double and narrowed to float at the end.
    Point toPage(float x, float y) const {
        const auto v = pageTransform().inverted().transformPoint(x, y, 1.0);
        return {static_cast<float>(v.x), static_cast<float>(v.y)};
    }
    // Folds every outcome into two codes: a missing hit, or a hit that gives no positions, becomes
    // 1002, so callers need to compare with 1001 only.
    static int hitPositions(const HitTestDataPtr& data, const Point& point, qzsdk::Position& start,
                            qzsdk::Position& end) {
        if (!hasHit(data)) return 1002;
        return getPositionsAtHit(data, point, start, end) == 1001 ? 1001 : 1002;
    }
    // The pointer returned owns nothing and belongs to the page's tree, so it must not be kept
    // beyond the page. The two log messages tell an empty document page from one that has no
    // rendered page yet.
    Container* containerFor(const qzsdk::Position& position) const {
        if (renderer_.getCurrentPage().isEmpty()) {
            logError("SelectionHandler: Couldn't get DocumentPage.");
            return nullptr;
        }
        const auto p = page();
        if (!p) {
            logError("SelectionHandler: Couldn't get current page's RenderDocPage.");
            return nullptr;
        }
        return p->findContainerForPosition(position);
    }
    static void fillParagraph(const TextLine& line, SelectionContainerInfo& info) {
        if (!line.paragraph) return;
        const qzsdk::__Paragraph& paragraph = line.paragraph->paragraph();
        const unsigned start = paragraph.getStart();
        const unsigned count = paragraph.charLength();
        info.paragraphFirst =
            qzsdk::Position(paragraph.getElementId(), qzsdk::ElementOffset::scalar(start));
        // The last position is inclusive: start 40 with 12 characters gives 40 to 51. For an empty
        // paragraph the guard keeps 0 - 1 from wrapping round in unsigned arithmetic, and first
        // and last are both the start.
        info.paragraphLast =
            qzsdk::Position(paragraph.getElementId(),
                            qzsdk::ElementOffset::scalar(start + (count ? count - 1 : 0)));
    }
    // An image (viewer kind 4) or a table (16) the renderer opens, unless its "qz.viewer" is
    // not "enabled".
    bool opensInViewer(const Container& c) const {
        const int type = c.getContentType();
        // Content types and viewer kinds are separate number ranges: type 2 maps to kind 4, while
        // type 4 maps to kind 16. Kind 0 marks a container that no viewer opens.
        const int kind = type == 2 ? 4 : (type == 4 ? 16 : 0);
        if (kind == 0 || !renderer_.supportsViewer(kind)) return false;
        const auto& style = c.getPropertyList();
        if (!style) return true;
        const qzsdk::PropertyValue v = style->getProperty(qzsdk::qzSymbol("qz.viewer"));
        // Only a symbol other than "enabled" forbids the viewer. A missing property list or a
        // value that is not a symbol leaves it allowed.
        return !v.isSymbol() || v.getPayload() == qzsdk::qzSymbol("enabled");
    }
    // Falls back to "horizontal_tb" when the container has no property list or the property is not
    // a symbol. Only the container's own list is read, not its ancestors'.
    static std::string writingModeOf(const Container& c) {
        const auto& style = c.getPropertyList();
        if (!style) return "horizontal_tb";
        const qzsdk::PropertyValue v = style->getProperty(qzsdk::qzSymbol("writing_mode"));
        if (!v.isSymbol()) return "horizontal_tb";
        return std::string(qzsdk::qzSymbolText(v.getPayload()));
    }

    // A plain reference that does not keep the renderer alive: handlers holding this context must
    // not query it once the renderer is gone.
    DocRenderImpl& renderer_;
    std::shared_ptr<SharedRenderState> state_;
};

}  // namespace

// Makes the main handler on first use. The gesture handler is built in the same locked step around
// the same selection, so no caller finds one without the other.
std::shared_ptr<IPageSelection> DocRenderImpl::getSelectionHandler() {
    std::lock_guard<std::mutex> lock(selectionLock_);
    if (!selectionHandler_) {
        selectionHandler_ =
            makeSelectionHandler(std::make_shared<DocRenderSelectionContext>(*this), 0x3F101010,
                                 0.25f, IPageSelection::kNormal);
        selectionGestures_ = makeSelectionGestureHandler(selectionHandler_, 0.5f);
    }
    return selectionHandler_;
}

std::shared_ptr<ISelectionGestureHandler> DocRenderImpl::getSelectionGestureHandler() {
    // Called for its side effect, so that the gesture handler exists, and before the lock is
    // taken: getSelectionHandler locks the same std::mutex, and a thread must not lock that twice.
    getSelectionHandler();
    std::lock_guard<std::mutex> lock(selectionLock_);
    return selectionGestures_;
}

int DocRenderImpl::createSelectionHandler(std::shared_ptr<IPageSelection>* out) {
    if (out == nullptr) return SessionResult::InvalidArgument;
    *out = createTransientHighlighter();
    // Raised after the highlighter has joined the list. resetSelectionsForDocChange passes the
    // list over until this is set, and createTransientHighlighter does not set it itself.
    hasExtraHandlers_.store(true);
    return SessionResult::Success;
}

void DocRenderImpl::attachDecorationClickListener(ContentDecorationClickLogger& listener) {
    // The listener may outlive the renderer's handler: it holds the handler itself.
    std::weak_ptr<IPageSelection> handler = getSelectionHandler();
    // The callback keeps a weak reference, so it does not prolong the handler's life; a click that
    // arrives after the handler has gone does nothing.
    listener.setSelectionHandler(
        [handler](const qzsdk::Position& first, const qzsdk::Position& last, int mode) {
            if (const auto held = handler.lock()) held->setSelection(first, last, mode);
        });
    if (IDocument* document = getDocument()) {
        listener.setStyleStorage(StyleStorage::get(document, false));
    }
    // Only the address is passed and no ownership is taken, so the listener must live as long as
    // it is the interaction handler.
    setInteractionHandler(&listener);
}

// Reader events offered to the selection gestures: the direct-selection source first, the
// gestures when nothing took the event, the direct word tap when nothing else took a tap.

bool DocRenderImpl::handleSelectionEvent(bool handled, const ReaderEvent& event) {
    // An event already taken is reported as taken and goes no further: neither the annotation bar
    // nor the gestures see it.
    if (handled) return true;
    const std::shared_ptr<ISelectionGestureHandler> gestures = getSelectionGestureHandler();
    // The bar is told of the location before the gesture is tried, and whether or not the gesture
    // then takes the event.
    if (gestures) tellAnnotationBarOfLocation(event);
    return gestures && gestures->handleDirectGesture(selectionEventOf(event));
}

bool DocRenderImpl::handleAnnotationEvent(bool handled, const ReaderEvent& event) {
    if (handled) return true;
    const std::shared_ptr<ISelectionGestureHandler> gestures = getSelectionGestureHandler();
    return gestures && gestures->handleGesture(selectionEventOf(event), getLayoutSettings());
}

// There is no handled argument here, so the caller itself must make sure that nothing else took
// the tap.
bool DocRenderImpl::handleDirectWordEvent(const ReaderEvent& event) {
    const std::shared_ptr<ISelectionGestureHandler> gestures = getSelectionGestureHandler();
    return gestures && gestures->handleDirectWordGesture(selectionEventOf(event));
}

// The handler is built outside the lock, which covers only the change to the list. The list holds
// a strong reference, so a highlighter lives on after its caller lets go, until
// dropTransientHighlighter removes it.
std::shared_ptr<IPageSelection> DocRenderImpl::createTransientHighlighter() {
    auto highlighter =
        makeSelectionHandler(std::make_shared<DocRenderSelectionContext>(*this), 0x3F101010, 0.0f,
                             IPageSelection::kTransient);
    std::lock_guard<std::mutex> lock(selectionLock_);
    transientHighlighters_.push_back(highlighter);
    return highlighter;
}

void DocRenderImpl::dropTransientHighlighter(const std::shared_ptr<IPageSelection>& highlighter) {
    std::lock_guard<std::mutex> lock(selectionLock_);
    // Matches by pointer identity. A highlighter that is not in the list, or was dropped before,
    // changes nothing.
    transientHighlighters_.erase(
        std::remove(transientHighlighters_.begin(), transientHighlighters_.end(), highlighter),
        transientHighlighters_.end());
}

// Returns a copy, so that callers can loop without the lock: a handler may then call back into the
// renderer, and one dropped meanwhile stays alive until the loop ends. The main handler comes
// last, and is left out rather than created if nobody has asked for it.
std::vector<std::shared_ptr<IPageSelection>> DocRenderImpl::selectionHandlers() {
    std::lock_guard<std::mutex> lock(selectionLock_);
    std::vector<std::shared_ptr<IPageSelection>> handlers = transientHighlighters_;
    if (selectionHandler_) handlers.push_back(selectionHandler_);
    return handlers;
}

void DocRenderImpl::markSelectionsDrawn() {
    for (const auto& handler : selectionHandlers()) handler->markDrawn();
}

// Each handler hears of the colour theme before it is told to refresh.
void DocRenderImpl::refreshSelections() {
    for (const auto& handler : selectionHandlers()) {
        handler->onColorThemeChanged();
        handler->refresh(true);
    }
}

// Unlike the two loops above, this calls the handlers with the lock held, so resetForDocChange
// must not lead back to a method here that takes selectionLock_.
void DocRenderImpl::resetSelectionsForDocChange() {
    std::lock_guard<std::mutex> lock(selectionLock_);
    if (selectionHandler_) selectionHandler_->resetForDocChange();
    if (!hasExtraHandlers_.load()) return;
    for (const auto& handler : transientHighlighters_) handler->resetForDocChange();
}

}  // namespace qz
