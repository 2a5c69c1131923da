// The indexer's shared state and the focus position looked up in an index.
#include "qz/render/document/IndexerState.h"

#include "model/IBookPositionInfo.h"
#include "model/ReadingOrderWrapper.h"
#include "qz/base/RenderLog.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/PageIndexPage.h"
#include "qz/render/document/SectionPageCache.h"
#include "qz/render/layout/IDocument.h"
#include "qzsdk/IDigitalBook.h"

namespace qz {

namespace {

// Holds what the indexing threads and the reader's thread share, and looks reading positions up in
// an index. Getters hand out copies or shared pointers, so callers can go on after the lock is
// released; the lock is recursive, so a caller can also hold it across several of these calls. New
// settings drop the copy and the properties derived from them, which baseProperties makes again
// when makeSection next needs them.
uint32_t focusOffsetWord(const qzsdk::Position& position) {
    return position.getElementOffset().value();
}

// The settings a renderer's indexer starts from: the renderer's own, shared rather than copied
// (a renderer replaces its settings, never changes them), or the defaults without any.
std::shared_ptr<const LayoutSettings> settingsOfRenderer(const DocRenderImpl* renderer) {
    if (renderer != nullptr) {
        if (const auto& settings = renderer->getLayoutSettingsRef()) return settings;
    }
    return std::make_shared<const LayoutSettings>();
}

}  // namespace

CachedPosition CachedPosition::empty(uint64_t layoutKey) {
    CachedPosition made;
    made.layoutKey = layoutKey;
    return made;
}

// Always returns a result, filled as far as the lookups get. With position id 1200 in section 7,
// whose indexed pages end at 900, it carries both ids but is not marked resolved.
CachedPosition CachedPosition::cachePosition(const qzsdk::Position& position,
                                             const Layout::IndexedDocument* index,
                                             qzsdk::IBookPositionInfo* info) {
    CachedPosition made;
    made.layoutKey = index != nullptr ? index->getLayoutKey() : 0;
    made.position = position;
    qzsdk::SymbolID section = 0;
    if (info == nullptr || info->getSectionForPosition(position, section) != 0) {
        logErrorf(
            "CachedPosition::cachePosition failed to find section of position with uid %u, "
            "offset %u",
            position.getElementID(), focusOffsetWord(position));
        // A failed call may have written to its output, so the value is set back to 0 before it is
        // used.
        section = 0;
    }
    made.sectionId = section;
    unsigned pid = 0;
    if (info == nullptr || info->getPIDForPosition(position, pid) != 0) {
        logErrorf(
            "CachedPosition::cachePosition failed to convert position with uid %u, offset "
            "%u to pid",
            position.getElementID(), focusOffsetWord(position));
        pid = 0;
    }
    made.positionId = pid;
    auto found = index != nullptr ? index->findSectionById(made.sectionId) : nullptr;
    if (!found) return made;
    if (auto page = found->getPageContaining(made.positionId)) {
        // Section and page index are set together with resolved, so callers check resolved before
        // using either.
        made.sectionIndex = found->getSectionIndex();
        made.pageIndex = page->getIndex().pageIndex;
        made.resolved = true;
    }
    return made;
}

DocumentIndexerState::DocumentIndexerState(DocRenderImpl* renderer)
    : renderer_(renderer),
      callbacks_(std::make_shared<DocumentIndexerCallbackHandler>()),
      settings_(settingsOfRenderer(renderer)) {
    if (renderer_ == nullptr) {
        focus_ = CachedPosition::empty(Layout::layoutKeyOf(*settings_));
        return;
    }
    // The focus takes its layout key from the first index, when the indexer builds it.
    readingOrder_ = renderer_->getReadingOrder();
    IDocument* document = renderer_->getDocument();
    book_ = document != nullptr ? document->getSharedDigitalBook() : nullptr;
    // A missing book, a failed call and a null result end alike: no position info and one log
    // entry. The state stays usable, since cachePosition accepts null info and then yields ids of
    // 0.
    if (!book_ || book_->getBookPositionInfo(positionInfo_) != 0 || !positionInfo_) {
        positionInfo_.reset();
        logError("DocumentIndexerState: Failed to get book position info");
    }
}

DocumentIndexerState::~DocumentIndexerState() = default;

std::shared_ptr<Layout::IndexedSection> DocumentIndexerState::getFocusSection() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // Searches by section id, not by the cached section index, so it also works while the focus
    // has no indexed page.
    return index_ ? index_->findSectionById(focus_.sectionId) : nullptr;
}

std::shared_ptr<Layout::IndexedDocument> DocumentIndexerState::getIndex() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return index_;
}

void DocumentIndexerState::setIndex(std::shared_ptr<Layout::IndexedDocument> index) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    index_ = std::move(index);
}

CachedPosition DocumentIndexerState::getFocus() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return focus_;
}

void DocumentIndexerState::setFocus(const CachedPosition& focus) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    focus_ = focus;
}

LayoutSettings DocumentIndexerState::getLayoutSettings() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return *settings_;
}

void DocumentIndexerState::setLayoutSettings(const LayoutSettings& settings) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // A new object replaces the old one because the old one may be the renderer's own, which must
    // not change.
    settings_ = std::make_shared<const LayoutSettings>(settings);
    sharedSettings_.reset();
    properties_.reset();
}

// Called with the lock held. It works on a copy because settings_ is const and may be shared with
// the renderer, while the style overrides are removed here.
void DocumentIndexerState::shareSettings() {
    sharedSettings_ = std::make_shared<LayoutSettings>(*settings_);
    sharedSettings_->styleOverrides.reset();
    properties_.reset();
}

// Gives the caller settings and properties that belong together. The settings are set even when
// the result is null, which happens without a book.
std::shared_ptr<RenderPropertyList> DocumentIndexerState::baseProperties(
    std::shared_ptr<LayoutSettings>& settings) {
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        if (!sharedSettings_) shareSettings();
        settings = sharedSettings_;
        if (properties_ || !book_ || !settings) return properties_;
    }
    // Made outside the lock: the reader's thread may want it meanwhile.
    auto made =
        std::make_shared<RenderPropertyList>(nullptr, settings->createBaseProperties(*book_));
    made->setDpi(settings->dpi);
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // Comparing pointers shows whether the settings changed during the build. If so, the result
    // still fits what this caller was given but is not stored for others.
    if (sharedSettings_ != settings) return made;  // for the settings the caller was given
    // Two threads may build at the same time; the first to get here stores its list and the second
    // drops its own and returns the stored one.
    if (!properties_) properties_ = std::move(made);
    return properties_;
}

std::shared_ptr<qzsdk::IReadingOrder> DocumentIndexerState::getReadingOrder() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return readingOrder_;
}

void DocumentIndexerState::refreshReadingOrder() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (renderer_ != nullptr) readingOrder_ = renderer_->getReadingOrder();
}

// Reads and clears the flag under one lock, so a request is answered once; several requests made
// before a take count as one.
bool DocumentIndexerState::takeResetRequest() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    const bool requested = resetRequested_;
    resetRequested_ = false;
    return requested;
}

void DocumentIndexerState::requestReset() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    resetRequested_ = true;
}

std::shared_ptr<RenderDocSection> DocumentIndexerState::makeSection(uint32_t sectionId) {
    std::shared_ptr<LayoutSettings> settings;
    std::shared_ptr<RenderPropertyList> properties = baseProperties(settings);
    std::shared_ptr<qzsdk::IBookContent> content;
    std::shared_ptr<qzsdk::IDocSection> docSection;
    // The order matters: each pointer is checked before the next call uses it, and a nonzero
    // return counts as failure. Any failure gives null, which the caller has to handle.
    if (!book_ || !properties || book_->getBookContent(content) != 0 || !content ||
        content->getDocSection(docSection, sectionId) != 0 || !docSection) {
        return nullptr;
    }
    auto section =
        std::make_shared<RenderDocSection>(renderer_, book_, settings, properties, docSection);
    section->attachRenderer(true, settings, nullptr);
    return section;
}

std::shared_ptr<SectionPageCache> DocumentIndexerState::getPageCache() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // Made by the first task that lays a page out, on its own thread: the first index renews
    // it anyway, so a cache made with the state would be thrown away unused.
    if (!pageCache_) pageCache_ = SectionPageCache::create(nullptr, false);
    return pageCache_;
}

// Drops only the state's reference; a work item that already took the old cache keeps it alive
// until it lets go.
void DocumentIndexerState::renewPageCache() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    pageCache_.reset();  // the next task to ask makes a new one
}

// Returns one mutex per section id, made on first request and handed out unlocked. As it is keyed
// by id and not by index, items made for an old and a new index of the same section still exclude
// each other.
std::shared_ptr<std::mutex> DocumentIndexerState::sectionWorkLock(uint32_t sectionId) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    auto& entry = workLocks_[sectionId];
    if (!entry) entry = std::make_shared<std::mutex>();
    return entry;
}

}  // namespace qz
