// The document: construction over a book, its renderers, caches, metadata answers and close.
#include "qz/render/session/Document.h"

#include <cstring>
#include <functional>

#include "model/BookNavigationInfo.h"
#include "model/CategorisedMetadata.h"
#include "model/DocumentData.h"
#include "model/EmbeddedFontRecord.h"
#include "model/IBookPositionInfo.h"
#include "model/ReadingOrderWrapper.h"
#include "model/Resource.h"
#include "qz/render/content/BookMetadata.h"
#include "qz/render/content/StyleFonts.h"
#include "qz/render/document/APDCalculator.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/resources/BookImageManager.h"
#include "qz/render/resources/StyleStorage.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/Hyphenation.h"
#include "qz/base/RenderLog.h"
#include "qz/base/SessionResult.h"
#include "qzio/InputStreams.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

using qzsdk::qzSymbol;

// Keeps a book open for reading: it owns the renderers made for the book, answers questions about
// its metadata and direction, and passes changes of links, resources and decorations on to the
// renderers. The constructor reads the book's main objects once; components, flags and the
// hyphenator are looked up on first use and kept. rendererLock_ guards the renderer list and is
// recursive, so a renderer may call back from inside a loop; stateLock_ guards the book pointer
// and the lazily read values and is not. close destroys the renderers before it lets go of the
// book.
constexpr char kDocumentTag[] = "Document";

// A symbol property of a list, or the fallback.
qzsdk::SymbolID symbolProperty(const std::shared_ptr<qzsdk::__PropertyList>& list,
                               qzsdk::SymbolID name, qzsdk::SymbolID fallback) {
    if (!list) return fallback;
    const qzsdk::PropertyValue value = list->getProperty(name);
    return value.isSymbol() ? value.getPayload() : fallback;
}

// The key under which the font registry keeps a book's embedded fonts.
fontaccess::DocumentKey documentFontKey(const qzsdk::IDigitalBook* book) {
    // The key is the book's address, so it can be formed only while the book pointer is still
    // held.
    return reinterpret_cast<fontaccess::DocumentKey>(book);
}

// The font file of a record: the storage's stream when it is an open file, else the file the
// record names in the book's folder (storages that open their files lazily give no open file).
std::shared_ptr<qzio::__SimpleIStream_File> embeddedFontFile(
    const qzsdk::EmbeddedFontRecord& record) {
    auto file = std::dynamic_pointer_cast<qzio::__SimpleIStream_File>(record.data);
    // An open stream wins over the path. With neither, the failed cast is returned, which is null.
    if (file || record.resolvedPath.length() == 0) return file;
    file = std::make_shared<qzio::__SimpleIStream_File>(
        std::string(record.resolvedPath.cstring(), record.resolvedPath.length()));
    // A stream that is not valid becomes null, so the caller has a single case for a missing file.
    return file->isValid() ? file : nullptr;
}

}  // namespace

// Construction and close.

Document::Document(std::shared_ptr<qzsdk::IDigitalBook> book) : book_(std::move(book)) {
    // The unread mark differs from a stored 0 or 1, which is how cachedFlag knows that a flag
    // still has to be computed.
    flags_.fill(kFlagUnread);
    documentState_ = DocumentState::get(this, true);
    styleStorage_ = StyleStorage::get(this, true);
    // An error ends construction here. A null content without an error is accepted, which is why
    // the methods below test bookContent_ before they use it.
    throwIfError(book_->getBookContent(bookContent_), kDocumentTag, __LINE__);
    if (bookContent_) {
        registerEmbeddedFonts();
        // A book without a default reading order is read through the named ones.
        if (bookContent_->getDefaultReadingOrder(defaultReadingOrder_) != 0) {
            defaultReadingOrder_.reset();
        }
    }
    const int positions = book_->getBookPositionInfo(positionInfo_);
    // A result of 1 is accepted like 0, and construction goes on. Code that uses positionInfo_
    // therefore tests it for null first.
    if (positions != 0 && positions != 1) throwIfError(positions, kDocumentTag, __LINE__);
    std::shared_ptr<qzsdk::IBookNavigationInfo> navigation;
    if (book_->getBookNavigationInfo(navigation) == 0 && navigation) {
        std::shared_ptr<qzsdk::BookLandmarks> landmarks;
        // Navigation is optional: if either call fails, navigationObject_ stays unset and
        // construction continues.
        if (navigation->getBookLandmarks(landmarks) == 0) navigationObject_ = landmarks;
    }
    imageManager_ = std::make_shared<BookImageManager>(this);
    metadataCategories_ = {{kCapabilityMetadata, "pruvet_capability_metadata"},
                           {kEbookMetadata, "pruvet_ebook_metadata"},
                           {kTitleMetadata, "pruvet_title_metadata"}};
    const IDocument* self = this;
    densityCalculator_ = APDCalculatorCache::getSharedValueFromWeakCache(self, true, self);
    std::string enabled;
    // These reads look their category up in metadataCategories_, so the map has to be filled
    // before them. A missing key gives false.
    nestedSpanEnabled_ =
        getMetadataString(kEbookMetadata, "nested_span", enabled) && enabled == "enabled";
    // The string is reused, but a failed read stops at the &&, so a value left over from the first
    // key cannot count for the second.
    selectionEnabled_ =
        getMetadataString(kEbookMetadata, "selection", enabled) && enabled == "enabled";
}

// After an explicit close this second call finds no renderers and no book, and its AlreadyInState
// result is ignored.
Document::~Document() {
    close();
}

// Each embedded font whose data is a file is registered for this book.
void Document::registerEmbeddedFonts() {
    const std::vector<qzsdk::EmbeddedFontRecord>* records = nullptr;
    if (bookContent_->getEmbeddedFontRecords(records) != 0 || records == nullptr) return;
    const fontaccess::DocumentKey key = documentFontKey(book_.get());
    for (const qzsdk::EmbeddedFontRecord& record : *records) {
        // addDocumentFont is called for each record, with a null file where none was found.
        auto file = embeddedFontFile(record);
        fontaccess::addDocumentFont(key, std::move(file), record.family, record.weight,
                                    record.style, record.stretch);
    }
}

int Document::close() {
    std::vector<std::unique_ptr<DocumentRender>> renderers;
    {
        // The list is emptied under the lock but destroyed outside it. A renderer whose destructor
        // comes back to the document then finds an empty list instead of one that is being
        // changed.
        std::lock_guard<std::recursive_mutex> lock(rendererLock_);
        renderers.swap(renderers_);
    }
    // Renderers still held are destroyed newest first, while the book they read still lives.
    while (!renderers.empty()) renderers.pop_back();
    // Taken only after the renderers are gone. The lock is not recursive, so holding it earlier
    // would block a renderer's destructor that asks for the book on this thread.
    std::lock_guard<std::mutex> lock(stateLock_);
    imageManager_.reset();
    if (!book_) return SessionResult::AlreadyInState;
    // The fonts are released by the book's address, so this has to come before book_ is reset.
    releaseDocumentFonts(documentFontKey(book_.get()));
    hyphenator_.reset();
    // With the flag cleared, a later getHyphenator looks again, finds no book and returns null.
    hyphenatorResolved_ = false;
    book_.reset();
    return SessionResult::Success;
}

// Deletes the object on Success and on AlreadyInState, so a document that was closed earlier can
// still be released. It must have been created with new, and the caller must not use the pointer
// after either result. With another result the object lives on.
int Document::release() {
    const int result = guardResult([this] { return close(); });
    if (result == SessionResult::Success || result == SessionResult::AlreadyInState) delete this;
    return result;
}

// The bare pointer does not keep the book alive. Code that may run beside close should take
// getSharedDigitalBook, whose copy holds the book as long as it is needed.
qzsdk::IDigitalBook* Document::getDigitalBook() const {
    std::lock_guard<std::mutex> lock(stateLock_);
    return book_.get();
}

std::shared_ptr<qzsdk::IDigitalBook> Document::getSharedDigitalBook() const {
    std::lock_guard<std::mutex> lock(stateLock_);
    return book_;
}

// Renderers.

int Document::createDocumentRender(const LayoutSettings& layout, const RenderSettings& render,
                                   const ExperienceSettings& experience, DocumentRender** out) {
    // The document owns the new renderer; the caller gets a bare pointer that ends with
    // destroyDocumentRender or close. The out pointer is nulled before the checks, so a call that
    // fails one of them leaves null there.
    return guardResult([&] {
        if (out == nullptr) return SessionResult::Failure;
        *out = nullptr;
        if (!getSharedDigitalBook()) return SessionResult::DocumentClosed;
        if (!layout.isValid()) return SessionResult::InvalidLayoutSettings;
        std::lock_guard<std::recursive_mutex> lock(rendererLock_);
        std::shared_ptr<qzsdk::IReadingOrder> order;
        const qzsdk::SymbolID name =
            layout.readingOrderSet ? layout.readingOrder : qzSymbol("default");
        // If the content lacks the wanted order, or there is no content, the order found at
        // construction is used. That one may be null as well.
        if (!bookContent_ || bookContent_->getReadingOrder(name, order) != 0 || !order) {
            order = defaultReadingOrder_;
        }
        auto renderer = std::make_unique<DocRenderImpl>(this, layout, render, experience,
                                                        std::move(order), false, nullptr, true);
        // setDecorationProvider reaches only the renderers that exist when it is called, so one
        // made later picks up the installed provider here.
        if (IContentDecorationDataProvider* provider = decorationProvider_.load()) {
            renderer->setDecorationProvider(provider);
        }
        renderers_.push_back(std::move(renderer));
        *out = renderers_.back().get();
        return SessionResult::Success;
    });
}

int Document::destroyDocumentRender(DocumentRender* renderer) {
    if (renderer == nullptr) return SessionResult::Success;
    // Declared outside the locked block, so that the renderer is destroyed on return, after the
    // lock has been released.
    std::unique_ptr<DocumentRender> owned;
    {
        std::lock_guard<std::recursive_mutex> lock(rendererLock_);
        for (auto it = renderers_.begin(); it != renderers_.end(); ++it) {
            if (it->get() != renderer) continue;
            owned = std::move(*it);
            renderers_.erase(it);
            break;
        }
    }
    // A renderer the document does not hold (destroyed before, or another document's) is left
    // alone.
    return owned ? SessionResult::Success : SessionResult::InvalidArgument;
}

// The list is a snapshot of bare pointers: it keeps no renderer alive, and an entry is valid only
// until that renderer is destroyed.
std::vector<DocumentRender*> Document::getRenderers() const {
    std::lock_guard<std::recursive_mutex> lock(rendererLock_);
    std::vector<DocumentRender*> list;
    for (const auto& renderer : renderers_) list.push_back(renderer.get());
    return list;
}

// Book objects and caches.

std::shared_ptr<qzsdk::__PropertyList> Document::getStyleProperties(qzsdk::SymbolID id) {
    std::shared_ptr<qzsdk::__PropertyList> list;
    if (!bookContent_ || bookContent_->getStyleProperties(list, id) != 0) return nullptr;
    return list;
}

std::shared_ptr<qzsdk::__PropertyList> Document::getResourceProperties(qzsdk::SymbolID id) {
    std::shared_ptr<qzsdk::IResource> resource;
    if (!bookContent_ || bookContent_->getResource(resource, id) != 0 || !resource) {
        return nullptr;
    }
    return resource->getPropertyList();
}

std::shared_ptr<qzsdk::ComponentLayoutImpl> Document::getComponentLayout(qzsdk::SymbolID id) {
    // Held across the read from the book, so two threads asking for the same id do not both load
    // it.
    std::lock_guard<std::mutex> lock(componentLayoutLock_);
    for (const auto& [key, layout] : componentLayouts_) {
        if (key == id) return layout;
    }
    // The entry is added before the book is asked, so a failed lookup is remembered too: the id
    // then gives null without another read.
    componentLayouts_.emplace_back(id, nullptr);
    if (bookContent_ &&
        bookContent_->getComponentLayout(componentLayouts_.back().second, id) != 0) {
        componentLayouts_.back().second.reset();
    }
    return componentLayouts_.back().second;
}

// Works as getComponentLayout does, with a list and a lock of its own, and also remembers ids the
// book could not supply.
std::shared_ptr<qzsdk::IComponent> Document::getComponent(qzsdk::SymbolID id) {
    std::lock_guard<std::mutex> lock(componentLock_);
    for (const auto& [key, component] : components_) {
        if (key == id) return component;
    }
    components_.emplace_back(id, nullptr);
    if (bookContent_ && bookContent_->getComponent(components_.back().second, id) != 0) {
        components_.back().second.reset();
    }
    return components_.back().second;
}

HyphenDictPtr Document::getHyphenator() {
    std::lock_guard<std::mutex> lock(stateLock_);
    if (hyphenatorResolved_) return hyphenator_;
    // Set before the book is read, so a book without dictionaries is asked once and null stays the
    // answer until close clears the flag.
    hyphenatorResolved_ = true;
    std::shared_ptr<qzsdk::IDocumentData> data;
    std::vector<qzsdk::PropertyValue> words;
    // book_ is read directly because stateLock_ is already held; getSharedDigitalBook would lock
    // it a second time on this thread.
    if (!book_ || !bookContent_ || bookContent_->getDocumentData(data) != 0 || !data ||
        data->getHyphenDictionaries(words) != 0 || words.empty()) {
        return hyphenator_;
    }
    hyphenator_ = makeBookDictionary(words, book_->getStringTable());
    return hyphenator_;
}

void Document::markLinkVisited(int32_t linkTarget) {
    // The renderers hear of the link only when insert answers true, so a visit that adds nothing
    // causes no update.
    if (!documentState_->insert(linkTarget)) return;
    std::lock_guard<std::recursive_mutex> lock(rendererLock_);
    for (const auto& renderer : renderers_) renderer->onVisitedLinksChanged();
}

void Document::setPaginationCacheDirectory(std::string directory) {
    {
        // The inner block gives up stateLock_ before rendererLock_ is taken, so this method never
        // holds both. The stored value serves the getter, while the renderers that exist now are
        // told directly.
        std::lock_guard<std::mutex> lock(stateLock_);
        paginationCacheDirectory_ = directory;
    }
    std::lock_guard<std::recursive_mutex> lock(rendererLock_);
    for (const auto& renderer : renderers_) renderer->setPaginationCacheDirectory(directory);
}

std::string Document::getPaginationCacheDirectory() const {
    std::lock_guard<std::mutex> lock(stateLock_);
    return paginationCacheDirectory_;
}

// Custom styles.

uint32_t Document::defineCustomStyle(const qzsdk::__PropertyList& style, uint32_t kind) {
    // The style is duplicated first, so the storage gets a list of its own rather than the
    // caller's. An exception is turned into 0, which callers have to read as failure.
    try {
        return styleStorage_->defineStyle(style.duplicate(), kind);
    } catch (...) {
        return 0;
    }
}

uint32_t Document::addCustomStyleKind1(const qzsdk::__PropertyList& style) {
    return defineCustomStyle(style, StyleStorage::kHighlightKind);
}

uint32_t Document::addCustomStyleKind2(const qzsdk::__PropertyList& style) {
    return defineCustomStyle(style, StyleStorage::kGraphicalHighlightKind);
}

uint32_t Document::addCustomStyleKind3(const qzsdk::__PropertyList& style) {
    return defineCustomStyle(style, StyleStorage::kUnderlineKind);
}

uint32_t Document::resolveStyleId(uint32_t id) {
    return StyleStorage::resolveStyleId(*styleStorage_, id);
}

// Resources.

std::shared_ptr<BookImageManager> Document::getImageManager() const {
    std::lock_guard<std::mutex> lock(stateLock_);
    return imageManager_;
}

std::shared_ptr<ImageManager> Document::getPictureManager() const { return getImageManager(); }

void Document::setResourceHandler(IResourceHandler* handler) {
    // The local shared pointer keeps the manager alive even if close runs on another thread
    // meanwhile. After close it is null and the handler is not stored.
    const auto manager = getImageManager();
    if (!manager) {
        logError("Cannot set resourceHandler, fImageManager is null");
        return;
    }
    manager->setResourceHandler(handler);
}

IResourceHandler* Document::getResourceHandler() {
    const auto manager = getImageManager();
    if (!manager) {
        logError("Cannot get resourceHandler, fImageManager is null");
        return nullptr;
    }
    return manager->getResourceHandler();
}

// The name is looked up in the book's string table; a name the book never stored names no
// resource of it.
void Document::resourceAvailable(const char* name) {
    const auto book = getSharedDigitalBook();
    if (name == nullptr || !book || book->getStringTable() == nullptr) return;
    const auto length = static_cast<int>(std::strlen(name));
    if (book->getStringTable()->findStringIndex(name, length, false) == 0) return;
    forEachRenderer([name](DocumentRender& renderer) { renderer.onResourceAvailable(name); });
}

// Decorations.

template <typename Call>
void Document::forEachRenderer(Call call) {
    // The callback runs under the lock and inside the loop. It must not create or destroy
    // renderers: the recursive lock would let it through on this thread, and changing the vector
    // would invalidate the loop's iterators.
    std::lock_guard<std::recursive_mutex> lock(rendererLock_);
    for (const auto& renderer : renderers_) call(*renderer);
}

int Document::setDecorationProvider(IContentDecorationDataProvider* provider) {
    return guardResult([&] {
        IContentDecorationDataProvider* expected = nullptr;
        // The exchange succeeds only while no provider is installed, so the first one stays until
        // withdrawDecorationProvider empties the slot. A null provider is never installed.
        const bool installed =
            provider != nullptr && decorationProvider_.compare_exchange_strong(expected, provider);
        if (installed) {
            provider->setListener(this);
            decorationsInvalidated();
        }
        std::lock_guard<std::recursive_mutex> lock(rendererLock_);
        for (const auto& renderer : renderers_) {
            const int result = renderer->setDecorationProvider(provider);
            if (result != SessionResult::Success) return result;
        }
        return installed ? SessionResult::Success : SessionResult::Failure;
    });
}

void Document::withdrawDecorationProvider(IContentDecorationDataProvider* provider) {
    if (provider == nullptr) return;
    IContentDecorationDataProvider* expected = provider;
    // The slot is emptied only if it holds this very provider, so withdrawing another one leaves
    // the installed provider and its listener alone.
    if (decorationProvider_.compare_exchange_strong(expected, nullptr)) provider->setListener(nullptr);
    IContentDecorationDataProvider* installed = decorationProvider_.load();
    forEachRenderer([provider, installed](DocumentRender& renderer) {
        // Renderers that use a different provider are skipped. The others drop the maps built from
        // the old decorations before they get the provider now installed, which is null if the
        // slot was just emptied.
        if (renderer.getDecorationProvider() != provider) return;
        renderer.dropDecorationMaps();
        renderer.setDecorationProvider(installed);
    });
}

void Document::decorationsInvalidated() {
    forEachRenderer([](DocumentRender& renderer) { renderer.refreshCachedPages(); });
    // As in decorationsChanged, the empty set stands for all of the content.
    const qzsdk::__PositionSet nothing;
    forEachRenderer([&nothing](DocumentRender& renderer) {
        renderer.invalidate(nothing);
        renderer.notifyIndexerObservers();
    });
}

// Kind 1 reaches renderers with adaptive layout, kind 6 every renderer, other kinds none.
bool Document::updateRenderersFor(const ChangedDecoration& change) {
    bool updated = false;
    forEachRenderer([&](DocumentRender& renderer) {
        const auto settings = renderer.getLayoutSettings();
        const bool reaches =
            change.kind == 6 || (change.kind == 1 && settings && settings->adaptiveLayout);
        if (reaches && renderer.relayoutPageShowing(change.start, change.end)) updated = true;
    });
    // If no renderer laid out a page again, the position lookup and the dropping of images are
    // skipped.
    if (!updated) return false;
    unsigned first = 0;
    unsigned last = 0;
    // This exception, like those of the two lookups below, is caught by the overload that walks a
    // list of changes.
    if (!positionInfo_) throwIfError(SessionResult::Failure, "updateDecorationInfoMaps", __LINE__);
    throwIfError(positionInfo_->getPIDForPosition(change.start, first), "updateDecorationInfoMaps",
                 __LINE__);
    throwIfError(positionInfo_->getPIDForPosition(change.end, last), "updateDecorationInfoMaps",
                 __LINE__);
    // Goes to every renderer, not only those that laid out a page again, since others may hold
    // images of the same range.
    forEachRenderer([&](DocumentRender& renderer) { renderer.dropPageImages(first, last); });
    return true;
}

bool Document::updateRenderersFor(const ChangedDecoration* changes, size_t count) {
    bool updated = false;
    try {
        // The call stands to the left of || so that each change is processed. With the operands
        // swapped, the first change that updated something would keep the rest from being looked
        // at.
        for (size_t i = 0; i < count; ++i) updated = updateRenderersFor(changes[i]) || updated;
    } catch (const QZException& failure) {
        return failure.code == SessionResult::Success;
    } catch (...) {
        return false;
    }
    return updated;
}

void Document::decorationsChanged(const ChangedDecoration* first, size_t firstCount,
                                  const ChangedDecoration* second, size_t secondCount) {
    // The second list is tried only when the first updated nothing. Both still count for the
    // invalidation below.
    if (!updateRenderersFor(first, firstCount)) updateRenderersFor(second, secondCount);
    if (firstCount == 0 && secondCount == 0) return;
    // Without position information the renderers get an empty set: all of their content.
    qzsdk::__PositionSet changed;
    if (positionInfo_) {
        using ChangeList = std::pair<const ChangedDecoration*, size_t>;
        // Both lists feed one set, so two changes in the first and one in the second make three
        // lookups but a single invalidation per renderer.
        for (const auto& [list, count] : {ChangeList{first, firstCount}, {second, secondCount}}) {
            for (size_t i = 0; i < count; ++i) {
                positionInfo_->getPositionRanges(list[i].start, list[i].end, changed);
            }
        }
    }
    // Pages build their decoration maps again, from the decorations now in force.
    forEachRenderer([](DocumentRender& renderer) { renderer.dropDecorationMaps(); });
    forEachRenderer([&changed](DocumentRender& renderer) { renderer.invalidate(changed); });
}

// Metadata.

bool Document::getMetadataValue(int category, const char* key, qzsdk::PropertyValue& out) const {
    const auto name = metadataCategories_.find(category);
    // The shared copy keeps the book alive while it is read, without holding stateLock_ for that
    // time.
    const auto book = getSharedDigitalBook();
    // An unknown category or a closed document gives false and leaves the output untouched.
    if (name == metadataCategories_.end() || !book) return false;
    return readBookMetadataValue(*book, name->second, key, out);
}

bool Document::getMetadataInt(int category, const char* key, int& out) const {
    qzsdk::PropertyValue value;
    if (!getMetadataValue(category, key, value)) return false;
    // A value that is not an integer gives its raw payload, so a symbol yields its id.
    out = value.isInteger() ? value.asInt() : static_cast<int>(value.getPayload());
    return true;
}

bool Document::getMetadataString(int category, const char* key, std::string& out) const {
    const auto name = metadataCategories_.find(category);
    const auto book = getSharedDigitalBook();
    if (name == metadataCategories_.end() || !book) return false;
    return readBookMetadataString(*book, name->second, key, out);
}

template <typename Compute>
bool Document::cachedFlag(Flag flag, Compute compute) {
    {
        // The lock covers the check and the store but not the computation between them, which
        // takes stateLock_ again to reach the book or other flags and would block on itself. Two
        // threads may therefore compute the same flag at once; the later store stands.
        std::lock_guard<std::mutex> lock(stateLock_);
        if (flags_[flag] != kFlagUnread) return flags_[flag] != 0;
    }
    const bool answer = compute();
    std::lock_guard<std::mutex> lock(stateLock_);
    flags_[flag] = answer ? 1 : 0;
    return answer;
}

// A flag asked before close keeps its answer. One asked for the first time afterwards finds no
// book and is stored as false.
bool Document::metadataFlag(Flag flag, int category, const char* key, bool equalsTwo) {
    return cachedFlag(flag, [&] {
        int value = 0;
        // The result is ignored because a failed read leaves the value at 0, which gives false in
        // both modes.
        getMetadataInt(category, key, value);
        // A value of 1 is true only in the plain mode, while 2 is true in both.
        return equalsTwo ? value == 2 : value != 0;
    });
}

bool Document::isContinuousPopupProgression() {
    return metadataFlag(kFlagPopup, kCapabilityMetadata, "continuous_popup_progression");
}

bool Document::hasGraphicalHighlights() {
    return metadataFlag(kFlagHighlights, kCapabilityMetadata, "graphical_highlights");
}

bool Document::isFixedLayout() {
    return metadataFlag(kFlagFixedLayout, kCapabilityMetadata, "qz_fixed_layout");
}

bool Document::isPeriodical() {
    return metadataFlag(kFlagPeriodical, kTitleMetadata, "periodicals_generation_V2");
}

bool Document::hasPublisherPanels() {
    return metadataFlag(kFlagPanels, kCapabilityMetadata, "qz_publisher_panels");
}

bool Document::hasNativeStepview() {
    return metadataFlag(kFlagStepview, kCapabilityMetadata, "qz_stepview_native");
}

// Shares its key with isFixedLayout: a value of 1 sets only that flag, a value of 2 sets both.
bool Document::isFixedLayoutVariant2() {
    return metadataFlag(kFlagFixedVariant2, kCapabilityMetadata, "qz_fixed_layout", true);
}

bool Document::isIllustratedLayout() {
    return metadataFlag(kFlagIllustrated, kCapabilityMetadata, "qz_illustrated_layout");
}

bool Document::isPlainFixedLayout() {
    // Each call inside stores its own flag through cachedFlag, which works because no lock is held
    // while this one is computed. A book whose qz_fixed_layout is 2 is fixed but not plain.
    return cachedFlag(kFlagPlainFixed, [this] {
        return isFixedLayout() && !hasPublisherPanels() && !hasGraphicalHighlights() &&
               !isPeriodical() && !isFixedLayoutVariant2();
    });
}

// Direction.

std::shared_ptr<qzsdk::__PropertyList> Document::documentProperties() const {
    // A failure at any step gives null, which symbolProperty answers with its fallback.
    std::shared_ptr<qzsdk::IDocumentData> data;
    std::shared_ptr<qzsdk::__PropertyList> list;
    if (!bookContent_ || bookContent_->getDocumentData(data) != 0 || !data ||
        data->getPropertyList(list) != 0) {
        return nullptr;
    }
    return list;
}

bool Document::readRightToLeft() const {
    std::shared_ptr<qzsdk::IDocumentData> data;
    if (!bookContent_ || bookContent_->getDocumentData(data) != 0 || !data) return false;
    qzsdk::SymbolID progression = 0;
    // A progression stated by the book decides alone: "rtl" gives true and any other symbol false,
    // whatever the writing mode says. Only without one do the mode and direction below count.
    if (data->getPageProgressionDirection(progression) == 0 && progression != 0) {
        return progression == qzSymbol("rtl");
    }
    std::shared_ptr<qzsdk::__PropertyList> list;
    if (data->getPropertyList(list) != 0) list.reset();
    const qzsdk::SymbolID mode =
        symbolProperty(list, qzSymbol("writing_mode"), qzSymbol("horizontal_tb"));
    // A vertical right-to-left book counts as right to left only when it says "ltr" itself.
    const qzsdk::SymbolID direction = symbolProperty(list, qzSymbol("direction"), 0);
    // A horizontal book with direction "rtl" gives true; without a direction the fallback 0
    // matches nothing and gives false.
    if (mode == qzSymbol("horizontal_tb") || mode == qzSymbol("vertical_lr")) {
        return direction == qzSymbol("rtl");
    }
    // A "vertical_rl" book without a direction gives false, as does a writing mode not named here.
    return mode == qzSymbol("vertical_rl") && direction == qzSymbol("ltr");
}

bool Document::isRightToLeft() {
    return cachedFlag(kFlagRightToLeft, [this] { return readRightToLeft(); });
}

qzsdk::SymbolID Document::getWritingMode() const {
    // After close the answer is "horizontal_tb" even though bookContent_ is still held, the same
    // as for a book that states no mode.
    if (!getSharedDigitalBook()) return qzSymbol("horizontal_tb");
    return symbolProperty(documentProperties(), qzSymbol("writing_mode"),
                          qzSymbol("horizontal_tb"));
}

}  // namespace qz
