// Document pages: copying and swapping the shared set, the queries answered through it,
// stepping to the neighbouring pages, and the events and redraw requests handed to the set.
#include "qz/render/layout/DocumentPage.h"

#include <cstring>
#include <vector>

#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/LinkEvents.h"
#include "qz/render/document/PageMetadata.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/tree/ContentNodes.h"
#include "qz/render/tree/HitTestVisitors.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

namespace {

// Accepts an empty set, so callers need not check whether the page holds one.
void markHeld(const std::shared_ptr<PageStateSet>& set, bool held) {
    if (set) set->setHeldByPage(held);
}

}  // namespace

DocumentPage::DocumentPage(std::shared_ptr<PageStateSet> set) : set_(std::move(set)) {
    // Marks through the member, because the parameter is empty once it has been moved from.
    markHeld(set_, true);
}

// Reads the other page's set through its getter, and so under that page's lock. The metadata is
// not copied; the new page builds its own when first asked.
DocumentPage::DocumentPage(const DocumentPage& other) : set_(other.getPageStateSet()) {
    markHeld(set_, true);
}

// Copies first and swaps after, so this page's former set and metadata end up in the local copy
// and are let go with it.
DocumentPage& DocumentPage::operator=(const DocumentPage& other) {
    if (this == &other) return *this;
    DocumentPage copy(other);
    swap(copy);
    return *this;
}

// Locks only this page, so the other must be one that no other thread can reach, like the local
// pages passed in this file. The old set is unmarked before the new one is marked; if both pages
// hold the same set, it therefore ends up marked.
void DocumentPage::swap(DocumentPage& other) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    markHeld(set_, false);
    std::swap(set_, other.set_);
    std::swap(metadata_, other.metadata_);
    markHeld(set_, true);
}

void DocumentPage::setPageStateSet(std::shared_ptr<PageStateSet> set, bool releaseOld) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // The metadata describes one set, so it survives only when the same set is installed again.
    if (set != set_) metadata_.reset();
    // Without releaseOld the former set keeps its mark. The unmarking has to come before the
    // assignment, while set_ still points to the former set.
    if (releaseOld) markHeld(set_, false);
    set_ = std::move(set);
    markHeld(set_, true);
}

void DocumentPage::reset() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    set_.reset();
    metadata_.reset();
}

std::shared_ptr<IPageMetadata> DocumentPage::getPageMetadata() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!set_) return nullptr;
    // Built on the first request and reused until the page's set changes.
    if (!metadata_) metadata_ = buildPageMetadata(set_);
    return metadata_;
}

// Returns an owning copy taken under the lock. The queries below work on that copy, so the set
// stays alive even if another thread moves the page meanwhile.
std::shared_ptr<PageStateSet> DocumentPage::getPageStateSet() const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return set_;
}

DocRenderImpl* DocumentPage::getRenderer() const {
    auto set = getPageStateSet();
    return set ? set->getRenderer() : nullptr;
}

std::shared_ptr<RenderDocPage> DocumentPage::getRenderDocPage() const {
    auto set = getPageStateSet();
    return set ? set->getPage(true) : nullptr;
}

qzsdk::Position DocumentPage::firstPosition() const {
    auto set = getPageStateSet();
    return set ? set->getFirstPosition() : qzsdk::Position();
}

qzsdk::Position DocumentPage::lastPosition() const {
    auto set = getPageStateSet();
    return set ? set->getLastPosition() : qzsdk::Position();
}

uint32_t DocumentPage::getSectionID() const {
    auto set = getPageStateSet();
    return set ? set->getSectionId() : 0;
}

uint32_t DocumentPage::getPaginationOrigin() const {
    auto set = getPageStateSet();
    return set ? set->getPaginationOrigin() : 0;
}

bool DocumentPage::atDocumentEnd() const {
    auto set = getPageStateSet();
    // An empty page counts as being at the end, and atDocumentStart treats it as being at the
    // start too.
    return !set || set->isAtDocumentEnd();
}

bool DocumentPage::containsPosition(const qzsdk::Position& position) const {
    auto set = getPageStateSet();
    return set && set->containsPosition(position);
}

// True means that there is a page, not that it scrolled: a position outside the set is ignored and
// still gives true.
bool DocumentPage::showPosition(const qzsdk::Position& position) const {
    auto page = getRenderDocPage();
    if (!page) return false;
    if (getPageStateSet()->containsPosition(position)) page->scrollToPosition(position);
    return true;
}

bool DocumentPage::isSelectionDisabled() const {
    auto page = getRenderDocPage();
    return page && page->isSelectionDisabled();
}

bool DocumentPage::isPanelPage() const {
    auto page = getRenderDocPage();
    return page && page->isPanelView();
}

bool DocumentPage::atDocumentStart() const {
    auto set = getPageStateSet();
    if (!set) return true;
    DocRenderImpl* renderer = set->getRenderer();
    // A set without a renderer is not at the start, unlike an empty page, because the first
    // section cannot be known.
    return set->isFirstPageOfSection() && renderer != nullptr &&
           renderer->firstSection() == set->getSectionId();
}

namespace {

// Book trees nest a few levels; the walks stop far below any real depth.
constexpr int kPageWalkMaxDepth = 1000;

// Tests a container before its children and stops at the first match. The root has depth 0, so
// containers at depth 1000 are still tested and those at 1001 are not. The match is a plain
// function pointer and its lambdas cannot capture, which is why the value is passed along.
bool anyContainer(const Container& c, int depth, bool (*match)(const Container&, uint32_t),
                  uint32_t value) {
    if (depth > kPageWalkMaxDepth) return false;
    if (match(c, value)) return true;
    for (const Container* child : c.getChildren()) {
        if (child != nullptr && anyContainer(*child, depth + 1, match, value)) return true;
    }
    return false;
}

}  // namespace

bool DocumentPage::hasImage() const {
    auto page = getRenderDocPage();
    constexpr int kImageContent = 2;
    return page && anyContainer(
                       *page, 0,
                       [](const Container& c, uint32_t) { return c.getContentType() == kImageContent; },
                       0);
}

std::shared_ptr<ContainerIterator> DocumentPage::getContainerIterator() const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // Takes the page's lock a second time on the same thread, which works because the mutex is
    // recursive.
    auto page = getRenderDocPage();
    return page ? page->getContainerIterator(nullptr) : nullptr;
}

GenericMatrix33<double> DocumentPage::getTransform() const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    auto page = getRenderDocPage();
    if (!page) return GenericMatrix33<double>::identity();
    const Container* component = page->findFirstWithComponent();
    // Starts from the first container with a component, or from the page itself when none has one.
    return Container::getTransformChainReversed(component != nullptr ? component : page.get(),
                                                nullptr, true);
}

bool DocumentPage::hasPendingDrawing() const {
    auto set = getPageStateSet();
    return set && set->hasPendingDrawing();
}

bool DocumentPage::isSelectionAllowed(bool viewLevel) const {
    auto page = getRenderDocPage();
    return page && page->isSelectionAllowed(viewLevel ? 1 : 0);
}

void DocumentPage::requestRedraw(int renderMode, const std::shared_ptr<__AbstractCanvas>& canvas,
                                 bool partial) {
    auto set = getPageStateSet();
    if (set) set->requestRedraw(renderMode, canvas, partial);
}

bool DocumentPage::handleEvent(const Event& event, bool* panelChanged) {
    // Cleared before anything can return, so the caller's flag is defined even for an empty page.
    if (panelChanged != nullptr) *panelChanged = false;
    // The event runs on a snapshot of the set, without the page's lock.
    const std::shared_ptr<PageStateSet> set = getPageStateSet();
    if (!set) return false;
    const GestureResult result = applyGestureToPageSet(set, event);
    if (panelChanged != nullptr) *panelChanged = result.panelStateChanged != 0;
    return result.handled != 0;
}

std::shared_ptr<qzlayout::IContent> DocumentPage::getLayoutTree() const {
    const auto page = getRenderDocPage();
    return page ? page->getLayoutTree() : nullptr;
}

IDocument* DocumentPage::getPageDocument() const {
    DocRenderImpl* renderer = getRenderer();
    return renderer != nullptr ? renderer->getDocument() : nullptr;
}

bool DocumentPage::hasPageMarginDisabled(const char* name) const {
    // The null test must come first, since strcmp needs a real string. Any name other than these
    // two gives false without walking the page.
    if (name == nullptr ||
        (std::strcmp(name, "qz.header_overlay") != 0 && std::strcmp(name, "qz.footer_overlay") != 0)) {
        return false;
    }
    auto page = getRenderDocPage();
    if (!page) return false;
    // Only two names get past the check above, so one that is not the header is the footer.
    const uint32_t property = std::strcmp(name, "qz.header_overlay") == 0
                                  ? qzsdk::qzSymbol("qz.header_overlay")
                                  : qzsdk::qzSymbol("qz.footer_overlay");
    return anyContainer(
        *page, 0,
        [](const Container& c, uint32_t key) {
            const qzsdk::PropertyValue v = c.getOrientedProperties().getProperty(key);
            // The type is tested first so that a plain number equal to the symbol's id does not
            // match.
            return v.isSymbol() && v.asUnsignedInt() == qzsdk::qzSymbol("disabled");
        },
        property);
}

int DocumentPage::getSectionIndex() const {
    auto set = getPageStateSet();
    DocRenderImpl* renderer = set ? set->getRenderer() : nullptr;
    return renderer != nullptr ? renderer->sectionIndex(set->getSectionId()) : -1;
}

// Runs the lookup with the page's lock held and leaves the page where it was when there is no
// renderer or the lookup returns an empty page.
template <typename Find>
bool DocumentPage::moveThroughRenderer(Find find, bool swapIn) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    DocRenderImpl* renderer = set_ ? set_->getRenderer() : nullptr;
    if (renderer == nullptr) return false;
    DocumentPage target = find(*renderer);
    if (target.isEmpty()) return false;
    // Swapping also takes over the target's metadata, while setPageStateSet keeps this page's own
    // metadata if the set turns out to be the same.
    if (swapIn) {
        swap(target);
    } else {
        setPageStateSet(target.getPageStateSet(), true);
    }
    return true;
}

bool DocumentPage::goToFirstPage() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    DocRenderImpl* renderer = set_ ? set_->getRenderer() : nullptr;
    if (renderer == nullptr) return false;
    // Installs whatever the renderer returns for index 0, even an empty page, so the result is
    // read from set_ afterwards.
    setPageStateSet(renderer->getPageAtSectionIndex(0).getPageStateSet(), true);
    return set_ != nullptr;
}

bool DocumentPage::goToSection(uint32_t sectionId) {
    return moveThroughRenderer([&](DocRenderImpl& r) { return r.getPageForSection(sectionId); },
                               false);
}

bool DocumentPage::goToSectionIndex(int index) {
    // Held across both calls, so the index is resolved by the same renderer that goToSection then
    // uses.
    std::lock_guard<std::recursive_mutex> lock(lock_);
    DocRenderImpl* renderer = set_ ? set_->getRenderer() : nullptr;
    return renderer != nullptr && goToSection(renderer->sectionAt(index));
}

bool DocumentPage::nextPanel() {
    auto page = getRenderDocPage();
    return page && page->stepPanel(true);
}

bool DocumentPage::previousPanel() {
    auto page = getRenderDocPage();
    return page && page->stepPanel(false);
}

bool DocumentPage::goToAdjacentSection(bool forward) {
    return moveThroughRenderer(
        [&](DocRenderImpl& r) {
            // set_ can be used directly here: moveThroughRenderer has checked it and still holds
            // the lock.
            const uint32_t own = set_->getSectionId();
            const uint32_t target = forward ? r.nextSection(own) : r.previousSection(own);
            // Section 0 stands for no neighbour; the empty page returned then makes the move fail.
            return target != 0 ? r.getPageForSection(target) : DocumentPage();
        },
        true);
}

bool DocumentPage::goToPosition(const qzsdk::Position& position) {
    const bool moved =
        moveThroughRenderer([&](DocRenderImpl& r) { return r.getPageAtPosition(position); }, true);
    // Scrolls only after the move, when set_ is already the page found. The scroll's own result
    // does not change the answer.
    if (moved) showPosition(position);
    return moved;
}

bool DocumentPage::goToPositionId(uint32_t id) {
    return moveThroughRenderer([&](DocRenderImpl& r) { return r.getPageForPositionId(id); }, true);
}

bool DocumentPage::step(bool layOut, bool forward) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!set_) return false;
    // The paginating and building flags are passed only when the caller allows layout.
    const int flags = layOut ? (PageStateSet::NavPaginate | PageStateSet::NavByPosition |
                                PageStateSet::NavBuild)
                             : PageStateSet::NavByPosition;
    // The previous page comes as a weak pointer, so one that has expired gives an empty target and
    // counts as no page.
    std::shared_ptr<PageStateSet> target =
        forward ? set_->getNextPage(flags) : set_->getPreviousPage(flags).lock();
    // A set that names itself as its neighbour is no step, so a caller looping until false does
    // not stay on one page forever.
    if (!target || target == set_) return false;
    setPageStateSet(std::move(target), true);
    return true;
}

// Steps a copy and leaves the given page alone. An empty page is returned when there is no
// neighbour, so callers can test the result with isEmpty.
DocumentPage DocumentPage::steppedCopy(const DocumentPage& page, bool layOut, bool forward) {
    DocumentPage copy(page);
    if (!copy.step(layOut, forward)) return DocumentPage();
    return copy;
}

}  // namespace qz
