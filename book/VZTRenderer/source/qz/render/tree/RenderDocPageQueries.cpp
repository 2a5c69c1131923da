// What a laid-out page answers about its content: layout kinds, edge positions, positions it
// holds, its main content container, colour and chapter notes, and the resources its renderers
// found missing.
#include <algorithm>
#include <cstdio>

#include "model/IBookPositionInfo.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/PageStates.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/layout/IDocument.h"
#include "qz/base/RenderLog.h"
#include "qz/base/SessionResult.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/ContentNodes.h"
#include "qz/render/tree/PageQueries.h"
#include "qz/render/tree/PositionUtilities.h"
#include "qz/render/layout/SDKUtils.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// Text lines, images and vector content carry the page's positions.
ContainerCollectOptions pageEdgeOptions(bool forward, bool storylineOnly, bool skipBlank) {
    ContainerCollectOptions options;
    options.types = {19, 2, 4};
    options.forward = forward;
    options.storylineOnly = storylineOnly;
    options.skipBlank = skipBlank;
    return options;
}

qzsdk::SymbolID pageLayoutOf(const Container* c) {
    // An oriented layout value that is not a symbol counts as no layout, so callers compare with
    // kNull alone and need no separate test for an unset property.
    const qzsdk::PropertyValue v = c->getOrientedProperties().getProperty(csym::kLayout);
    return v.isSymbol() ? static_cast<qzsdk::SymbolID>(v.asUnsignedInt()) : csym::kNull;
}

// Depth-first, each child before its own descendants, and the layout of c itself is not looked at.
// Overflow layouts are passed through: if the first child is an overflow container holding a page
// spread, the answer is the page spread, even when the second child has a layout of its own.
qzsdk::SymbolID pageMeaningfulLayout(const Container* c) {
    for (Container* child : c->getChildren()) {
        if (child == nullptr) continue;
        const qzsdk::SymbolID layout = pageLayoutOf(child);
        if (layout != csym::kNull && layout != csym::kLayoutOverflow) return layout;
        const qzsdk::SymbolID below = pageMeaningfulLayout(child);
        if (below != csym::kNull) return below;
    }
    return csym::kNull;
}

struct MissingResourceItem : AtomicWorkItem {
    explicit MissingResourceItem(std::string n) : name(std::move(n)) {}
    std::string name;
};

// Walks the children for panel candidates; false once a scale-to-fit container ended the walk.
bool pageCollectCandidates(const Container* c, bool reverse, std::vector<Container*>& out) {
    // A false from any depth is handed straight up, so nothing is added after the first
    // scale-to-fit container. What was collected before it stays in out, which leaves at most one
    // such container in the list, as its last entry.
    for (auto it = c->childrenBegin(reverse); !(it == c->childrenEnd(reverse)); ++it) {
        Container* child = *it;
        // Refusing selection also hides the whole subtree, because the walk does not go below such
        // a child.
        if (child == nullptr || !child->allowsSelection()) continue;
        if (ContainerUtils::isScaleFitLayout(child)) {
            out.push_back(child);
            return false;
        }
        // Being a candidate does not stop the descent: a container and its descendants can both be
        // listed, the outer one first.
        if (child->getContentType() == 1 || child->isInScrollContainer()) out.push_back(child);
        const int type = child->getContentType();
        if (type != 2 && type != 18 && !pageCollectCandidates(child, reverse, out)) return false;
    }
    return true;
}

}  // namespace

qzsdk::SymbolID RenderDocPage::getFirstMeaningfulDescendantLayoutType() const {
    return pageMeaningfulLayout(this);
}

bool RenderDocPage::isPageSpread() const {
    return getFirstMeaningfulDescendantLayoutType() == csym::kLayoutPageSpread;
}

bool RenderDocPage::isConnectedPageSpread() const {
    return getFirstMeaningfulDescendantLayoutType() == csym::kLayoutConnectedSpread;
}

// Fetches the layout once and compares it three times; asking the two predicates above would walk
// the tree again for each.
bool RenderDocPage::isSpreadPage() const {
    const qzsdk::SymbolID layout = getFirstMeaningfulDescendantLayoutType();
    return layout == csym::kLayoutPageSpread || layout == csym::kLayoutConnectedSpread ||
           layout == csym::kLayoutFacingPage;
}

// The flag first also sets the direction of the search. With false the walk runs backwards, so the
// first match it meets is the last one on the page.
qzsdk::Position RenderDocPage::getEdgePosition(bool first, bool storylineOnly,
                                               bool skipBlank) const {
    auto* self = const_cast<RenderDocPage*>(this);
    Container* edge =
        ContainerUtils::findFirstContainer(self, pageEdgeOptions(first, storylineOnly, skipBlank));
    // An empty position means nothing was found; getStartPosition and getEndPosition take it as
    // the signal to try a looser search.
    if (edge == nullptr || edge == this) return qzsdk::Position();
    if (first) return edge->getStartPosition();
    const qzsdk::Position end = edge->getEndPosition();
    qzsdk::Position rangeStart;
    qzsdk::Position rangeEnd;
    // The end of a type 19 container is widened to the end of the text range around it. If no
    // range is found there, the container's own end is used.
    if (edge->getContentType() == 19 && edge->getTextRangeAt(end, rangeStart, rangeEnd)) {
        return rangeEnd;
    }
    return end;
}

// Three searches, each looser than the last: storyline content that is not blank, then storyline
// content including blank, then any content. A page whose storyline holds just a blank line finds
// nothing in the first and that line in the second; a page without storyline content is answered
// by the third.
qzsdk::Position RenderDocPage::getStartPosition() const {
    for (const auto& [storyline, blank] : {std::pair{true, true}, {true, false}, {false, false}}) {
        const qzsdk::Position found = getEdgePosition(true, storyline, blank);
        if (found != qzsdk::Position()) return found;
    }
    return qzsdk::Position();
}

// Loosens in the same order as getStartPosition but walks from the back. Keep the two lists alike,
// or the start and end of a page could come from different kinds of content.
qzsdk::Position RenderDocPage::getEndPosition() const {
    for (const auto& [storyline, blank] : {std::pair{true, true}, {true, false}, {false, false}}) {
        const qzsdk::Position found = getEdgePosition(false, storyline, blank);
        if (found != qzsdk::Position()) return found;
    }
    return qzsdk::Position();
}

bool RenderDocPage::containsPosition(const qzsdk::Position& position) const {
    // A point is answered from the container tree by element id alone and needs no position set.
    // Other kinds of offset are looked up in the set, and without one the answer is false.
    if (position.getElementOffset().kind() == qzsdk::ElementOffset::Point) {
        return ContainerUtils::getDescendantById(this, position.getElementID()) != nullptr;
    }
    return positionSet_ && positionSet_->contains(position);
}

// On success out is replaced, not added to. On every early return it is left untouched, so a
// caller that reuses a set must clear it first to tell an empty answer from a failed one.
void RenderDocPage::getPositionsInRange(uint32_t from, uint32_t to,
                                        qzsdk::__PositionSet& out) const {
    if (!positionInfo_ || !positionSet_) return;
    qzsdk::Position start;
    qzsdk::Position end;
    if (positionInfo_->getPositionForPID(from, start) != 0 ||
        positionInfo_->getPositionForPID(to, end) != 0) {
        return;
    }
    qzsdk::__PositionSet range;
    if (positionInfo_->getPositionRanges(start, end, range) != 0) return;
    // The requested range may reach past the page; the intersection keeps the page's share. If the
    // page holds 100 to 200 and the request is 150 to 300, 150 to 200 comes back.
    out = PositionUtilities::intersectPositionSets(range, *positionSet_);
}

Container* RenderDocPage::getAdjacentPanel(const Container* container, bool forward) const {
    if (container == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(cacheMutex_);
    // The order is gathered on the first call and reused after that, under cacheMutex_. It holds
    // plain pointers into the tree, so it is valid just as long as those containers are.
    if (!panelOrderBuilt_) {
        collectScaleFitDescendants(this, panelOrder_, false);
        panelOrderBuilt_ = true;
    }
    // Panels are matched by element id, not by address, so a different container for the same
    // element still finds its place.
    const qzsdk::ElementID id = container->getElementId();
    const auto sameElement = [id](const Container* c) { return c->getElementId() == id; };
    if (forward) {
        const auto at = std::find_if(panelOrder_.begin(), panelOrder_.end(), sameElement);
        return at == panelOrder_.end() || at + 1 == panelOrder_.end() ? nullptr : *(at + 1);
    }
    // Searching in reverse makes at + 1 the preceding panel. With ids 5, 7, 9, going back from 7
    // gives 5 and going back from 5 gives null, as does going forward from 9. If an id occurs
    // twice, forward starts from its first entry and backward from its last.
    const auto at = std::find_if(panelOrder_.rbegin(), panelOrder_.rend(), sameElement);
    return at == panelOrder_.rend() || at + 1 == panelOrder_.rend() ? nullptr : *(at + 1);
}

// Adds to out without clearing it. Without a renderer or a document the children are walked left
// to right. The walk's result is ignored because out is complete whether or not it ended early.
void RenderDocPage::collectPanelCandidates(std::vector<Container*>& out) const {
    IDocument* document = nullptr;
    if (DocumentRender* renderer = getDocumentRender()) document = renderer->getDocument();
    const bool rightToLeft = document != nullptr && document->isRightToLeft();
    pageCollectCandidates(this, rightToLeft, out);
}

Container* RenderDocPage::getFirstContentContainer() const {
    const qzsdk::IDigitalBook* book = getDigitalBook();
    // For reflowable books just the first child can qualify, and only if it sets a maximum or
    // minimum aspect ratio for this page's orientation. Fixed layouts and legacy periodicals go on
    // to the panel candidates.
    if (!isFixedLayoutDocument() &&
        !SDKUtils::isLegacyPeriodical(const_cast<qzsdk::IDigitalBook*>(book), nullptr)) {
        const auto& children = getChildren();
        if (children.empty() || children.front() == nullptr) return nullptr;
        Container* first = children.front();
        const OrientedPropertyList view = getOrientedPropertiesForPage(*first, *this);
        if (!view.getProperty(qzsdk::qzSymbol("qz.max_aspect_ratio")).isUnset() ||
            !view.getProperty(qzsdk::qzSymbol("qz.min_aspect_ratio")).isUnset()) {
            return first;
        }
        return nullptr;
    }
    std::vector<Container*> candidates;
    collectPanelCandidates(candidates);
    // A scale-to-fit container wins even though it comes last in the list, hence a full pass for
    // it before the other candidates are considered.
    for (Container* c : candidates) {
        if (ContainerUtils::isScaleFitLayout(c)) return c;
    }
    for (Container* c : candidates) {
        if (c->getContentType() == 1 || c->isInScrollContainer()) {
            // Here the content is the candidate's first child, not the candidate. The first match
            // decides: if it has no children the answer is null and later candidates are not
            // tried.
            return c->getChildren().empty() ? nullptr : c->getChildren().front();
        }
    }
    return nullptr;
}

bool RenderDocPage::isGrayscalePage() const {
    const std::shared_ptr<ViewportContext> viewport = getViewportContext();
    // Viewport colour and colour decorations are tested on each call, ahead of the cache; the
    // cached value covers just the page's own content.
    if ((viewport && viewport->color) || showsColorDecorations()) return false;
    std::lock_guard<std::mutex> lock(cacheMutex_);
    // A negative cache value means not yet worked out. The scan runs with cacheMutex_ held, and
    // that mutex is not recursive, so nothing it calls may come back to getAdjacentPanel,
    // isGrayscalePage or hasChapterNote.
    if (grayscaleCache_ < 0) {
        grayscaleCache_ = !usesColor() && findFirstColoredDescendant(this) == nullptr ? 1 : 0;
    }
    return grayscaleCache_ == 1;
}

bool RenderDocPage::hasChapterNote() const {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    if (chapterNoteCache_ < 0) chapterNoteCache_ = findFirstChapterNoteDescendant(this) ? 1 : 0;
    return chapterNoteCache_ == 1;
}

std::shared_ptr<ContainerIterator> RenderDocPage::getContainerIterator(Container* start) const {
    std::shared_ptr<const RenderDocPage> self = sharedFromThis();
    // A page that no shared pointer owns cannot be handed to an iterator, so callers must expect
    // null.
    if (!self) return nullptr;
    return std::make_shared<ContainerIteratorImpl>(std::move(self), start);
}

// Zoom actions.

namespace {

uint32_t actionElementOf(const qzsdk::__PropertyList& item, qzsdk::PropertyName name) {
    const qzsdk::PropertyValue v = item.getProperty(name);
    // Zero stands for no element, the same value zoomToTarget reports when it finds no panel.
    return v.isUnset() ? 0 : v.asUnsignedInt();
}

// The first scale-to-fit container (pre-order) whose subtree shows the element.
Container* pageZoomContainer(const Container* c, uint32_t element) {
    for (Container* child : c->getChildren()) {
        if (child == nullptr) continue;
        if (ContainerUtils::isScaleFitLayout(child) &&
            ContainerUtils::getDescendantById(child, element) != nullptr) {
            return child;
        }
        // A scale-to-fit child that lacks the element is still searched below. Where such
        // containers are nested around the element, the outer one is returned.
        if (Container* found = pageZoomContainer(child, element)) return found;
    }
    return nullptr;
}

}  // namespace

// Expects a list of property lists. The first of them names the action, while each one adds a
// target and source pair. Malformed input and unknown actions give back a default result with
// handled not set here.
EventResult RenderDocPage::performAction(const qzsdk::PropertyValue& action, int32_t context) {
    EventResult result;
    const std::vector<qzsdk::PropertyValue>* items = nullptr;
    if (!action.asList(&items) || items == nullptr || items->empty()) return result;
    std::vector<std::pair<uint32_t, uint32_t>> targets;
    std::shared_ptr<qzsdk::__PropertyList> firstItem;
    for (const qzsdk::PropertyValue& item : *items) {
        auto list = item.asPropertyList();
        if (!firstItem) firstItem = list;
        if (list)
            targets.emplace_back(actionElementOf(*list, qzsdk::qzSymbol("target")),
                                 actionElementOf(*list, qzsdk::qzSymbol("source")));
    }
    if (!firstItem) return result;
    const qzsdk::PropertyValue kind = firstItem->getProperty(qzsdk::qzSymbol("action"));
    if (!kind.isSymbol()) return result;
    const qzsdk::SymbolID symbol = kind.asUnsignedInt();
    if (symbol != qzsdk::qzSymbol("zoom_in") && symbol != qzsdk::qzSymbol("zoom_out")) {
        if (isLogLevelEnabled(2)) {
            std::string text;
            if (auto* book = const_cast<qzsdk::IDigitalBook*>(getDigitalBook())) {
                if (qzsdk::ISymbolTable* symbols = book->getSymbolTable()) {
                    text = symbols->getSymbolString(symbol);
                }
            }
            // The book names the action: it is printed as data, never as a format.
            std::printf("QZ-ERROR:   Unknown action: %s\n", text.c_str());
        }
        return result;
    }
    result.merge(zoomToTarget(context, targets, symbol == qzsdk::qzSymbol("zoom_in")));
    return result;
}

EventResult RenderDocPage::zoomToTarget(int32_t context,
                                        const std::vector<std::pair<uint32_t, uint32_t>>& targets,
                                        bool zoomIn) {
    EventResult result;
    const std::shared_ptr<PageStates> set = getPageStates();
    if (!set) return result;
    // The first target alone picks the panel; the full list is passed on only when panels are
    // generated.
    Container* zoom = targets.empty() ? nullptr : pageZoomContainer(this, targets.front().first);
    result.reference = zoom != nullptr ? zoom->getElementId() : 0;
    result.value = zoomIn ? context : 0;
    result.zoomIn = zoomIn ? 1 : 0;
    result.hasTarget = 1;
    // A zoom into a panel makes the panel's page once.
    const uint32_t key = zoom != nullptr ? zoom->getElementId() : 0;
    // Sub-pages are keyed by panel element and context, so a repeated zoom to the same pair
    // generates nothing. Zooming out never generates, and a zoom without a panel uses key 0.
    if (zoomIn && !set->hasSubPage(key, static_cast<uint32_t>(context))) {
        if (isStepViewPanelMode()) {
            generateFitToScreenPanels(set, key, context, targets);
        } else {
            generateBackdropOverlayPanels(set, key, context, targets, zoom);
        }
    }
    result.handled = 1;
    return result;
}

// Missing resources.

RenderDocPage::MissingQueue::~MissingQueue() {
    // Frees reports that were queued but never drained. The next pointer is read before the
    // delete, since it lives inside the item.
    for (AtomicWorkItem* item = AtomicWorkList::takeAll(head); item != nullptr;) {
        AtomicWorkItem* next = item->next;
        delete item;
        item = next;
    }
}

void RenderDocPage::reportMissingResource(AtomicWorkHead& queue, const std::string& name) {
    // Takes no lock, unlike the readers below. The queue owns the new item until
    // drainMissingResources or the queue's destructor deletes it.
    AtomicWorkList::push(queue, new MissingResourceItem(name));
}

namespace {

// The book's answer for the resource: 0 available, 1 not yet; other answers decide nothing.
int pageResourceState(const qzsdk::IDigitalBook* book, const std::string& name) {
    auto* mutableBook = const_cast<qzsdk::IDigitalBook*>(book);
    return mutableBook != nullptr ? mutableBook->getResourceState(name.c_str()) : -1;
}

}  // namespace

// Call with missingLock_ held, as it writes missingResources_. The cast relies on the queue
// holding nothing but MissingResourceItem objects, which is what reportMissingResource pushes.
void RenderDocPage::drainMissingResources() {
    for (AtomicWorkItem* item = AtomicWorkList::takeAll(missingQueue_.head); item != nullptr;) {
        AtomicWorkItem* next = item->next;
        missingResources_.insert(static_cast<MissingResourceItem*>(item)->name);
        delete item;
        item = next;
    }
}

bool RenderDocPage::isWaitingForResource(const std::string& name) {
    std::lock_guard<std::mutex> lock(missingLock_);
    drainMissingResources();
    // A name asks whether that resource is listed as missing, without consulting the book. An
    // empty name asks whether any listed resource has since become available; the entries stay
    // listed either way.
    if (!name.empty()) return missingResources_.count(name) != 0;
    const qzsdk::IDigitalBook* book = getDigitalBook();
    return std::any_of(missingResources_.begin(), missingResources_.end(),
                       [book](const std::string& n) { return pageResourceState(book, n) == 0; });
}

void RenderDocPage::refreshMissingResources() {
    std::lock_guard<std::mutex> lock(missingLock_);
    drainMissingResources();
    const qzsdk::IDigitalBook* book = getDigitalBook();
    // Only the answer 0 removes a name. Without a book the state is -1, so the list is kept as it
    // is.
    std::erase_if(missingResources_,
                  [book](const std::string& n) { return pageResourceState(book, n) == 0; });
}

bool RenderDocPage::hasMissingResources() {
    // The refresh takes and releases missingLock_ itself, so it must run before the lock below;
    // calling it with the lock held would deadlock.
    refreshMissingResources();
    std::lock_guard<std::mutex> lock(missingLock_);
    return !missingResources_.empty();
}

std::vector<std::string> RenderDocPage::listMissingResources() {
    refreshMissingResources();
    std::lock_guard<std::mutex> lock(missingLock_);
    // A copy is returned so that the caller can read the names after the lock is released.
    return std::vector<std::string>(missingResources_.begin(), missingResources_.end());
}

}  // namespace qz
