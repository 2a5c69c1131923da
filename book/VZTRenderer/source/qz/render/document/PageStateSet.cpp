// Page state sets: creation, page storage and selection, the record, the links and their trust,
// walking and generating pages, linking chains, and unloading and restoring under memory
// pressure.
#include "qz/render/document/PageStateSet.h"

#include <cstdio>
#include <limits>
#include <vector>

#include "model/IBookPositionInfo.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/LayoutStateRecord.h"
#include "qz/render/document/OrdinalPageStateSet.h"
#include "qz/render/document/PageIndexPage.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/document/VirtualPanelPageStateSet.h"
#include "qz/render/resources/CacheManager.h"
#include "qz/render/document/CaretIndex.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/base/RenderLog.h"
#include "qz/base/SessionResult.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qz/render/layout/RenderOptions.h"
#include "qzsdk/IDigitalBook.h"

namespace qz {

namespace {

// Reads the links of the chain under its lock: the preloader's worker lays pages out and links
// them while the host thread walks the same chain.
template <typename Read>
auto readUnderChainLock(const std::shared_ptr<RenderDocSection>& section, Read read) {
    if (!section) return read();
    std::lock_guard<std::recursive_mutex> lock(section->getChainLock());
    return read();
}

void logInvalidPageRange() {
    if (isLogLevelEnabled(2)) std::puts("QZ-ERROR:   Invalid position range stored at PageRecord");
}

}  // namespace

PageStateSet::PageStateSet()
    : record_(std::make_shared<PageRecord>()), viewport_(std::make_shared<ViewportContext>()) {
    memoryEstimate_ = static_cast<int32_t>(sizeof(PageStateSet));
}

PageStateSet::~PageStateSet() {
    if (memoryEstimate_ != 0) {
        CacheManager::instance().adjustMemory(-memoryEstimate_.load(), 0, false);
    }
    // A long chain hangs off its first set: release it one set at a time.
    SetPtr next = std::move(next_);
    while (next && next.use_count() == 1) {
        SetPtr after = std::move(next->next_);
        next.reset();
        next = std::move(after);
    }
}

void PageStateSet::registerSet(const SetPtr& set) {
    CacheManager::instance().adjustMemory(set->memoryEstimate_.load(), 0, false);
    CacheManager::instance().addEntry(set);
}

PageStateSet::SetPtr PageStateSet::create(PagePtr page, uint32_t k0, uint32_t k1) {
    SetPtr set;
    if (page) {
        const PanelKind kind = findPanelKind(*page);
        if (kind.virtualPanelContainer != 0) {
            set = std::make_shared<VirtualPanelPageStateSet>(kind.virtualPanelContainer);
        } else if (kind.ordinal) {
            set = std::make_shared<OrdinalPageStateSet>();
        }
    }
    if (!set) set = std::make_shared<PageStateSet>();
    registerSet(set);
    if (page) set->setMainPage(k0, k1, std::move(page));
    return set;
}

PageStateSet::SetPtr PageStateSet::createOwning(RenderDocPage* page, uint32_t k0, uint32_t k1) {
    PagePtr shared(page);
    if (shared) shared->setSelf(shared);
    return create(std::move(shared), k0, k1);
}

PageStateSet::SetPtr PageStateSet::createFromRecord(std::shared_ptr<PageRecord> record,
                                                    std::shared_ptr<RenderDocSection> section) {
    if (!record) record = std::make_shared<PageRecord>();
    SetPtr set;
    if (record->ordinalPanel != 0) {
        set = std::make_shared<OrdinalPageStateSet>();
    } else if (record->isVirtualPanelPage()) {
        set = std::make_shared<VirtualPanelPageStateSet>(record->virtualPanelContainerId);
    } else {
        set = std::make_shared<PageStateSet>();
    }
    registerSet(set);
    set->initFromRecord(std::move(record), std::move(section));
    return set;
}

PageStateSet::SetPtr PageStateSet::fromPaginated(const std::shared_ptr<PaginatedPage>& made,
                                                const std::shared_ptr<LayoutState>& state) {
    if (!made || !made->page) return nullptr;
    SetPtr set = create(made->page);
    std::shared_ptr<RenderDocSection> section = made->page->getSection();
    if (section) {
        if (DocumentRender* renderer = section->getRenderer()) renderer->claimPageState(*set);
        set->setLayoutSettings(section->getLayoutSettings());
    }
    set->setLayoutState(state);
    set->record_->recordKey = static_cast<uint32_t>(made->startPositionIndex);
    set->setRestorePoint(std::move(made->record));
    return set;
}

void PageStateSet::initFromRecord(std::shared_ptr<PageRecord> record,
                                  std::shared_ptr<RenderDocSection> section) {
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    loadState_ = kUnloaded;
    record_ = std::move(record);
    dropBackwardsRange();
    section_ = std::move(section);
    subPages_.clear();
    subPages_[SubPageKey{}] = nullptr;
    lastUse_ = CacheManager::instance().nextUseTick();
}

// Resource proxy.

float PageStateSet::getEvictionPriority() {
    if (inUse_.load() > 0) return std::numeric_limits<float>::max();
    return static_cast<float>(lastUse_.load());
}

bool PageStateSet::getMemoryUsage(int32_t* first, int32_t* second) {
    if (first != nullptr) *first = getMemoryEstimate();
    if (second != nullptr) *second = 0;
    return true;
}

bool PageStateSet::memoryEstimate(size_t& bytes, size_t& other) {
    int32_t first = 0;
    int32_t second = 0;
    const bool ok = getMemoryUsage(&first, &second);
    bytes = first > 0 ? static_cast<size_t>(first) : 0;
    other = second > 0 ? static_cast<size_t>(second) : 0;
    // Only a loaded page can give memory back.
    return ok && loadState_.load() == kLoaded;
}

int32_t PageStateSet::getMemoryEstimate() const {
    // Read without the state lock: the cache manager never waits for a set.
    return memoryEstimate_.load();
}

void PageStateSet::addMemory(int32_t bytes) {
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    CacheManager::instance().adjustMemory(bytes, 0, false);
    memoryEstimate_ += bytes;
}

void PageStateSet::releaseMemory() {
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    CacheManager::instance().adjustMemory(-memoryEstimate_.exchange(0), 0, false);
}

void PageStateSet::setFlag(uint8_t bit, bool on) {
    if (on) {
        flags_.fetch_or(bit);
    } else {
        flags_.fetch_and(static_cast<uint8_t>(~bit));
    }
}

// Pages.

PageStateSet::PagePtr PageStateSet::getPage(bool build) {
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    if (build && !currentPage_ && loadState_.load() == kUnloaded) restore();
    return currentPage_;
}

PageStateSet::PagePtr PageStateSet::getSubPage(uint32_t k0, uint32_t k1) {
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    if (loadState_.load() == kUnloaded) restore();
    auto it = subPages_.find(SubPageKey{k0, k1});
    return it != subPages_.end() ? it->second : nullptr;
}

bool PageStateSet::hasSubPage(uint32_t k0, uint32_t k1) const {
    std::lock_guard<std::recursive_mutex> lock(const_cast<std::recursive_mutex&>(stateLock_));
    return subPages_.count(SubPageKey{k0, k1}) != 0;
}

size_t PageStateSet::getStoredPageCount() const {
    std::lock_guard<std::recursive_mutex> lock(const_cast<std::recursive_mutex&>(stateLock_));
    return subPages_.size();
}

bool PageStateSet::storeSubPage(uint32_t k0, uint32_t k1, PagePtr page) {
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    const SubPageKey key{k0, k1};
    if (page) {
        int64_t delta = page->estimateMemoryUsage();
        auto old = subPages_.find(key);
        if (old != subPages_.end() && old->second) delta -= old->second->estimateMemoryUsage();
        addMemory(static_cast<int32_t>(delta));
    }
    subPages_[key] = page;
    if (!page) return true;
    page->setPageState(self(), renderer_);
    if (record_->positionIdsValid == 0) {
        // The range comes from the page's own book.
        const auto& info = page->getPositionInfo();
        unsigned first = 0;
        unsigned last = 0;
        if (info && page->getFirstPosition().getElementID() != 0 &&
            page->getLastPosition().getElementID() != 0 &&
            info->getPIDForPosition(page->getFirstPosition(), first) == 0 &&
            info->getPIDForPosition(page->getLastPosition(), last) == 0) {
            record_->startPositionId = first;
            record_->endPositionId = last;
            record_->positionIdsValid = 1;
        }
    }
    return true;
}

void PageStateSet::setMainPage(uint32_t k0, uint32_t k1, PagePtr page) {
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    storeSubPage(k0, k1, page);
    if (k0 != 0 || k1 != 0) storeSubPage(0, 0, page);
    if (page) {
        section_ = page->getSection();
        positionSet_ = page->getPositionSet();
        record_->sectionRef = section_ ? section_->getSectionName() : 0;
        record_->setFlag(PageRecord::kLastPageOfSection, page->isLastPage());
    }
    selectSubPage(k0, k1);
    lastUse_ = CacheManager::instance().nextUseTick();
}

SubPageKey PageStateSet::getCurrentKey() const {
    std::lock_guard<std::recursive_mutex> lock(const_cast<std::recursive_mutex&>(stateLock_));
    return currentKey_;
}

bool PageStateSet::selectSubPage(uint32_t k0, uint32_t k1) {
    if (renderer_ != nullptr) renderer_->stopPendingWork(*this);
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    auto it = subPages_.find(SubPageKey{k0, k1});
    if (it == subPages_.end()) return false;
    const PagePtr shownBefore = currentPage_;
    currentKey_ = SubPageKey{k0, k1};
    currentPage_ = it->second;
    renderIncomplete_ = false;
    if (currentPage_) {
        if (section_) record_->sectionRef = section_->getSectionName();
        positionSet_ = currentPage_->getPositionSet();
        record_->setFlag(PageRecord::kLastPageOfSection, currentPage_->isLastPage());
        carryViewState(shownBefore, currentPage_);
    }
    return true;
}

std::pair<SubPageKey, PageStateSet::PagePtr> PageStateSet::getCurrentSubPage() {
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    if (loadState_.load() == kUnloaded) restore();
    return {currentKey_, currentPage_};
}

uint32_t PageStateSet::getSectionId() {
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    return record_->sectionRef;
}

bool PageStateSet::isBlank() {
    // Under the lock, so that an unload from another thread cannot come in between.
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    if (loadState_.load() == kUnloaded) return record_->isBlank();
    return !currentPage_ || currentPage_->isBlank();
}

// Record.

void PageStateSet::dropBackwardsRange() const {
    // A range whose first id lies after its last cannot be searched; it is reported and
    // taken again from the page when the page is next stored.
    if (record_->positionIdsValid == 0 || record_->startPositionId <= record_->endPositionId)
        return;
    logInvalidPageRange();
    record_->positionIdsValid = 0;
}

bool PageStateSet::hasValidRange() const {
    dropBackwardsRange();
    return record_->positionIdsValid != 0;
}

uint32_t PageStateSet::getFirstPid() const {
    dropBackwardsRange();
    if (record_->positionIdsValid == 0) logInvalidPageRange();
    return record_->startPositionId;
}

uint32_t PageStateSet::getLastPid() const {
    dropBackwardsRange();
    if (record_->positionIdsValid == 0) logInvalidPageRange();
    return record_->endPositionId;
}

uint32_t PageStateSet::getPaginationOrigin() const {
    dropBackwardsRange();
    if (record_->positionIdsValid == 0) logInvalidPageRange();
    return record_->recordKey;
}

void PageStateSet::setRenderer(DocRenderImpl* renderer) {
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    renderer_ = renderer;
    for (auto& entry : subPages_) {
        if (entry.second) entry.second->setPageState(self(), renderer);
    }
}

void PageStateSet::setLayoutSettings(std::shared_ptr<const LayoutSettings> settings) {
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    layoutSettings_ = std::move(settings);
}

std::shared_ptr<const LayoutSettings> PageStateSet::getLayoutSettings() const {
    if (renderer_ != nullptr) return renderer_->getLayoutSettings();
    return layoutSettings_;
}

void PageStateSet::setLayoutState(std::shared_ptr<LayoutState> state) {
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    layoutState_ = std::move(state);
    if (layoutState_) {
        record_->recordKey = static_cast<uint32_t>(layoutState_->startPositionIndex);
    }
}

std::shared_ptr<LayoutState> PageStateSet::getLayoutState() const {
    std::lock_guard<std::recursive_mutex> lock(const_cast<std::recursive_mutex&>(stateLock_));
    return layoutState_;
}

void PageStateSet::setStartPosition(const qzsdk::Position& position) {
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    if (layoutState_) layoutState_->setStartPosition(position);
    if (record_->hasSnapshot()) record_->snapshot->position = position;
}

void PageStateSet::setRestorePoint(std::unique_ptr<PageLayoutSnapshot> point) {
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    record_->snapshot = std::move(point);
}

void PageStateSet::setLayoutPending(uint32_t k0, uint32_t k1, bool pending) {
    (void)k0;
    (void)k1;
    layoutPending_.store(pending);
}

// Positions.

std::shared_ptr<qzsdk::IBookPositionInfo> PageStateSet::positionInfo() const {
    std::shared_ptr<qzsdk::IDigitalBook> book = section_ ? section_->getBook() : nullptr;
    qzsdk::IDigitalBook* raw = book ? book.get() : nullptr;
    if (raw == nullptr && renderer_ != nullptr) raw = renderer_->getDigitalBook();
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    if (raw == nullptr || raw->getBookPositionInfo(info) != 0) return nullptr;
    return info;
}

bool PageStateSet::positionToPid(const qzsdk::Position& position, uint32_t& pid) const {
    if (position.getElementID() == 0) return false;
    auto info = positionInfo();
    unsigned value = 0;
    if (!info || info->getPIDForPosition(position, value) != 0) return false;
    pid = value;
    return true;
}

bool PageStateSet::pidToPosition(uint32_t pid, qzsdk::Position& position) const {
    auto info = positionInfo();
    return info && info->getPositionForPID(pid, position) == 0;
}

qzsdk::Position PageStateSet::getFirstPosition() {
    PagePtr page = buildPage();
    return page ? page->getFirstPosition() : qzsdk::Position();
}

qzsdk::Position PageStateSet::getLastPosition() {
    PagePtr page = buildPage();
    return page ? page->getLastPosition() : qzsdk::Position();
}

void PageStateSet::getReadingPosition(qzsdk::Position& out) {
    PagePtr page = buildPage();
    if (page) out = page->getFirstPosition();
}

bool PageStateSet::containsPosition(const qzsdk::Position& position) {
    if (positionSet_ && position.getElementOffset().kind() == qzsdk::ElementOffset::Scalar) {
        return positionSet_->contains(position);
    }
    PagePtr page = buildPage();
    std::vector<const Container*> path;
    return page && page->findPathToPositionConst(position, path);
}

// Views.

bool PageStateSet::isLastPageOfSection() { return record_->isLastPageOfSection(); }

bool PageStateSet::isFirstPageOfSection() { return getPreviousPage(NavCachedLink).expired(); }

std::optional<bool> PageStateSet::hasNextPanel(bool build) {
    (void)build;
    return false;
}

std::optional<bool> PageStateSet::hasPreviousPanel(bool build) {
    (void)build;
    return false;
}

SubPageKey PageStateSet::getNextPanelKey(bool verify) {
    (void)verify;
    return {};
}

SubPageKey PageStateSet::getPreviousPanelKey(bool verify) {
    (void)verify;
    return {};
}

void PageStateSet::enterPage(int context, bool forward) {
    (void)context;
    setEnteredBackwards(!forward);
    PagePtr page = buildPage();
    if (page) page->onViewShown(context);
}

void PageStateSet::setShown(bool shown, bool forward) {
    // Leaving needs nothing of the set; a shown page is entered with a context.
    if (shown) enterPage(1, forward);
}

std::shared_ptr<qzlayout::IContent> PageStateSet::getLayoutTree(bool build) {
    PagePtr page = getPage(build);
    return page ? page->getLayoutTree() : nullptr;
}

Rectangle PageStateSet::getContentRect() {
    const bool wasBusy = isBusy();
    setBusy(true);
    PagePtr page = buildPage();
    const Rectangle rect = page ? page->getContentRect(page.get(), false) : Rectangle{};
    if (!wasBusy) setBusy(false);
    return rect;
}

bool PageStateSet::adoptViewState(PageStateSet& other) {
    PagePtr mine = buildPage();
    PagePtr theirs = other.buildPage();
    if (mine && theirs) ContainerUtils::updatePanZoom(mine.get(), theirs.get());
    setEnteredBackwards(other.isEnteredBackwards());
    const SubPageKey key = other.getCurrentKey();
    const bool selected = selectSubPage(key.k0, key.k1);
    return (mine && theirs) || selected;
}

bool PageStateSet::rendererInPanelView() const {
    return renderer_ != nullptr && renderer_->isPanelViewActive();
}

int PageStateSet::render(__AbstractCanvas& canvas, const RenderOptions& options) {
    std::lock_guard<std::recursive_mutex> lock(renderLock_);
    PagePtr page = getPage(true);
    if (!page) return 1002;
    // The debugging switch draws the page through its own render pass (its render mode and
    // its queue of missing resources); otherwise its layout tree is drawn.
    const int result = !Layout::isLayoutTreeRenderingEnabled()
                           ? page->render(canvas, RenderOptions(options))
                           : renderLayoutTree(*page, canvas, options);
    if (result != 1001) renderIncomplete_ = false;
    return result;
}

bool PageStateSet::moveToAdjacentSubPage(bool forward, bool verify) {
    if (renderer_ != nullptr) renderer_->stopPendingWork(*this);
    const SubPageKey key = forward ? getNextPanelKey(verify) : getPreviousPanelKey(verify);
    if (key.isMain()) return false;
    return selectSubPage(key.k0, key.k1);
}

void PageStateSet::replaceSubPage(uint32_t k0, uint32_t k1, PagePtr page, bool mark) {
    storeSubPage(k0, k1, page);
    {
        std::lock_guard<std::recursive_mutex> lock(stateLock_);
        if (currentKey_ == SubPageKey{k0, k1}) {
            const PagePtr old = currentPage_;
            if (page) page->onViewShown(1);
            if (mark) renderIncomplete_ = true;
            std::lock_guard<std::recursive_mutex> render(renderLock_);
            if (old && page) ContainerUtils::updatePanZoom(page.get(), old.get());
            // The rebuilt page learns where it is shown.
            if (page) {
                page->dispatchEvent(0, RenderDocPage::drawsIntoViewKind(renderer_), true, true);
            }
            selectSubPage(k0, k1);
        }
    }
    layoutPending_ = false;
}

// Links.

bool PageStateSet::rangesTouch(bool forward) {
    SetPtr other =
        readUnderChainLock(section_, [&] { return forward ? next_ : previous_.lock(); });
    if (!other) return false;
    PageStateSet& earlier = forward ? *this : *other;
    PageStateSet& later = forward ? *other : *this;
    if (!earlier.hasValidRange() || !later.hasValidRange()) return false;
    return static_cast<uint64_t>(earlier.record_->endPositionId) + 1 >=
           later.record_->startPositionId;
}

bool PageStateSet::isLinkContiguous(bool forward) {
    SetPtr other =
        readUnderChainLock(section_, [&] { return forward ? next_ : previous_.lock(); });
    if (!other) return false;
    if (record_->recordKey == other->record_->recordKey) return true;
    if (joinsPaginationOrigins() && rangesTouch(forward)) return true;
    PageStateSet& earlier = forward ? *this : *other;
    PageStateSet& later = forward ? *other : *this;
    if (!earlier.record_->hasSnapshot()) return false;
    const qzsdk::Position start = earlier.record_->snapshot->position;
    uint32_t pid = 0;
    if (!earlier.containsPosition(start) || !earlier.positionToPid(start, pid)) return false;
    return pid + 1u >= later.record_->recordKey;
}

uint8_t PageStateSet::restoreIfUnloaded(const SetPtr& set, int flags) {
    if (!set) return kLoaded;
    const uint8_t state = set->getLoadState();
    if (state == kUnloaded && (flags & NavBuild) != 0) set->restore();
    return state;
}

PageStateSet::SetPtr PageStateSet::getNextPage(int flags) {
    SetPtr result;
    if ((flags & NavCachedLink) != 0 || isLinkContiguous(true)) {
        result = readUnderChainLock(section_, [&] { return next_; });
    } else if ((flags & (NavPaginate | NavByPosition)) != 0) {
        result = nextPage(flags);
    }
    restoreIfUnloaded(result, flags);
    return result;
}

PageStateSet::SetPtr PageStateSet::nextPage(int flags) {
    SetPtr result = getNextPage(flags & NavBuild);
    const bool last = isLastPageOfSection();
    if (!result && !last) {
        if ((flags & NavPaginate) != 0 && renderer_ != nullptr) {
            renderer_->layoutForward(self(), (flags & NavByPosition) != 0);
            result = getNextPage(flags & NavBuild);
        } else {
            if ((flags & NavCachedLink) != 0) result = getNextPage(flags);
            return result;
        }
    }
    if ((flags & NavByPosition) != 0 && !result) {
        if ((flags & NavBuild) != 0) buildPage();
        result = pageAcrossSection(true, (flags & NavPaginate) != 0, true);
    }
    return result;
}

std::weak_ptr<PageStateSet> PageStateSet::getPreviousPage(int flags) {
    SetPtr result;
    if ((flags & NavCachedLink) != 0 || isLinkContiguous(false) || rangesTouch(false)) {
        result = previous_.lock();
    } else if ((flags & (NavPaginate | NavByPosition)) != 0) {
        result = previousPage(flags).lock();
    }
    restoreIfUnloaded(result, flags);
    return result;
}

std::weak_ptr<PageStateSet> PageStateSet::previousPage(int flags) {
    SetPtr result = getPreviousPage(flags & NavBuild).lock();
    if (result) return result;
    SetPtr live = previous_.lock();
    if (live) {
        if ((flags & NavPaginate) != 0 && renderer_ != nullptr) {
            return pageBeforeByPosition(flags);
        }
        if ((flags & NavCachedLink) != 0) result = live;
        return result;
    }
    if ((flags & NavByPosition) != 0) {
        if ((flags & NavBuild) != 0) buildPage();
        result = pageAcrossSection(false, (flags & NavPaginate) != 0, (flags & NavNoLink) == 0);
    }
    return result;
}

PageStateSet::SetPtr PageStateSet::pageBeforeByPosition(int flags) {
    auto info = positionInfo();
    if (!info) return nullptr;
    uint32_t pid = record_->startPositionId == 0 ? 1 : record_->startPositionId;
    qzsdk::Position position;
    throwIfError(info->getPositionForPID(pid - 1, position), "previousPage", 0);
    --pid;
    while (pid > 0 && containsPosition(position)) {
        throwIfError(info->getPositionForPID(pid - 1, position), "previousPage", 0);
        --pid;
    }
    return renderer_->getPageSetAtPosition(position, (flags & NavNoLink) == 0);
}

PageStateSet::SetPtr PageStateSet::pageAcrossSection(bool forward, bool paginate, bool link) {
    if (renderer_ == nullptr || !paginate) return nullptr;
    return renderer_->getPageSetInAdjacentSection(*this, forward, link);
}

PageStateSet::SetPtr PageStateSet::generateNextPage() {
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    if (next_ && next_->record_->recordKey == record_->recordKey) return next_;
    if (loadState_.load() == kUnloaded) restore();
    if (record_->isLastPageOfSection()) return nullptr;
    // The state is held here: making the new set may trim memory, and this set is busy.
    std::shared_ptr<LayoutState> state = layoutState_;
    if (!state) return nullptr;
    const bool wasBusy = isBusy();
    setBusy(true);
    SetPtr made = fromPaginated(state->paginateNextPage(), state);
    if (!wasBusy) setBusy(false);
    if (made) {
        made->setRenderer(renderer_);
        insertAfter(made, true);
        if (renderer_ != nullptr) renderer_->keepPageLoaded(made);
        return made;
    }
    if (isLogLevelEnabled(2)) {
        std::printf(
            "QZ-ERROR:   Failed to generate page after PID %u, marking section %u as "
            "finished\n",
            record_->endPositionId, record_->sectionRef);
    }
    record_->setFlag(PageRecord::kLastPageOfSection, true);
    return nullptr;
}

bool PageStateSet::insertAfter(SetPtr chain, bool force) {
    if (!section_ || !chain) return false;
    SetPtr tail = chain;
    while (tail->next_) tail = tail->next_;
    std::lock_guard<std::recursive_mutex> chainLock(section_->getChainLock());
    if (!force && next_ && next_->record_->endPositionId <= tail->record_->endPositionId)
        return false;
    tail->next_ = next_;
    if (tail->next_) tail->next_->previous_ = tail;
    next_ = chain;
    chain->previous_ = self();
    if (tail->isLastPageOfSection() && renderer_ != nullptr && !renderer_->isTrailingBlankSkipped()) {
        SetPtr cursor = tail;
        while (cursor->isBlank() && cursor->isLinkContiguous(false)) {
            SetPtr before = cursor->previous_.lock();
            if (!before) break;
            before->record_->setFlag(PageRecord::kLastPageOfSection, true);
            cursor = before;
        }
    }
    if (hasValidRange() && chain->hasValidRange()) {
        bool removed = false;
        while (tail->next_ && tail->next_->record_->endPositionId <= tail->record_->endPositionId) {
            tail->next_->unlink();
            removed = true;
        }
        if (removed && renderer_ != nullptr) renderer_->onSectionPagesChanged(record_->sectionRef);
    }
    return true;
}

void PageStateSet::unlink() {
    SetPtr keep = self();
    SetPtr before = previous_.lock();
    SetPtr after = next_;
    if (before) before->next_ = after;
    if (after) after->previous_ = before;
    next_.reset();
    previous_.reset();
}

void PageStateSet::detachFollowingForRelayout() {
    if (!section_) return;
    std::lock_guard<std::recursive_mutex> chainLock(section_->getChainLock());
    if (!next_) return;
    next_->previous_.reset();
    // Pagination goes on from where the following page began.
    if (next_->record_->hasSnapshot()) {
        auto state = LayoutState::create(section_, section_->getBook());
        state->restoreForPage(*next_->record_->snapshot,
                              static_cast<int32_t>(next_->record_->recordKey));
        std::lock_guard<std::recursive_mutex> lock(stateLock_);
        layoutState_ = std::move(state);
    }
    next_.reset();
}

bool PageStateSet::isAtDocumentEnd() {
    SetPtr cursor = getNextPage(NavPaginate | NavByPosition | NavBuild);
    while (cursor) {
        cursor->buildPage();
        if (!cursor->isBlank()) return false;
        cursor = cursor->getNextPage(NavPaginate | NavByPosition | NavBuild);
    }
    return true;
}

PageStateSet::SetPtr PageStateSet::findNearestNonBlank(SetPtr start, int flags) {
    SetPtr forward = start;
    SetPtr backward = start;
    while (forward || backward) {
        if (forward) {
            if (!forward->isBlank()) return forward;
            forward = forward->nextPage(flags);
        }
        if (backward) {
            if (!backward->isBlank()) return backward;
            backward = backward->previousPage(flags).lock();
        }
    }
    return nullptr;
}

bool PageStateSet::findPageForPid(uint32_t pid, const qzsdk::Position& position, SetPtr start,
                                  int flags, SetPtr& out) {
    SetPtr cur = std::move(start);
    SetPtr noted;
    while (cur) {
        if (pid < cur->record_->startPositionId) {
            out = cur;
            return false;
        }
        const bool past = pid > cur->record_->endPositionId;
        if (!past && (position.getElementID() == 0 || cur->containsPosition(position))) {
            out = cur;
            return true;
        }
        noted = cur;
        const bool trusted = (flags & NavCachedLink) == 0 || noted->isLinkContiguous(true);
        cur = noted->getNextPage(flags);
        if (!trusted && cur && pid < cur->record_->startPositionId) {
            out = noted;
            return false;
        }
    }
    out = noted;
    return false;
}

// Unloading and restoring.

void PageStateSet::unload() {
    std::unique_lock<std::recursive_mutex> lock(stateLock_, std::try_to_lock);
    if (!lock.owns_lock()) return;
    if (loadState_.load() != kLoaded || isBusy() || !record_->hasSnapshot() ||
        subPages_.size() != 1 || !layoutState_ || !section_) {
        return;
    }
    record_->setFlag(PageRecord::kBlankPage, currentPage_ == nullptr || currentPage_->isBlank());
    for (auto& entry : subPages_) entry.second.reset();
    currentPage_.reset();
    renderIncomplete_ = false;
    layoutState_.reset();
    releaseMemory();
    loadState_ = kUnloaded;
    dropCaretIndex();
}

void PageStateSet::restore() {
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    if (loadState_.load() != kUnloaded) return;
    // The page is laid out again straight from the restore point: a set made for it on the
    // way could itself be trimmed before its page is taken over.
    std::shared_ptr<PaginatedPage> made;
    std::shared_ptr<LayoutState> state;
    if (subPages_.size() == 1 && section_ && record_->hasSnapshot()) {
        state = LayoutState::create(section_, section_->getBook());
        state->restoreForPage(*record_->snapshot, static_cast<int32_t>(record_->recordKey));
        made = state->paginateNextPage();
    }
    PagePtr page = made ? made->page : nullptr;
    if (!page) {
        if (isLogLevelEnabled(2)) std::puts("QZ-ERROR:   Cannot restore page!");
        return;
    }
    layoutState_ = std::move(state);
    if (record_->restoredFromCache != 0 && hasValidRange() && renderer_ != nullptr) {
        const auto& info = page->getPositionInfo();
        unsigned first = 0;
        unsigned last = 0;
        const bool known = info && info->getPIDForPosition(page->getFirstPosition(), first) == 0 &&
                           info->getPIDForPosition(page->getLastPosition(), last) == 0;
        if (!known || first != record_->startPositionId || last != record_->endPositionId) {
            renderer_->onPaginationChanged();
        }
    }
    storeSubPage(currentKey_.k0, currentKey_.k1, page);
    selectSubPage(currentKey_.k0, currentKey_.k1);
    lastUse_ = CacheManager::instance().nextUseTick();
    loadState_ = kLoaded;
}

}  // namespace qz
