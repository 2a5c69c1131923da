// The document renderer's construction, shared state, accessors and teardown.
#include "qz/render/document/DocRenderImpl.h"

#include "model/DocumentData.h"
#include "model/ReadingOrderWrapper.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/ContentProvider.h"
#include "qz/render/document/SectionPageCache.h"
#include "qz/render/layout/DocumentState.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/PluginManager.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/base/RenderLog.h"
#include "qz/base/SessionResult.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// Sets up a renderer around one block of shared render state and takes it down again. A root fills
// the block from its settings and a child adopts its parent's; both pass through initFromParent(),
// so the accessors here mostly read shared_ without testing it. The constructor then adds what
// belongs to this renderer, such as the page cache and the visited links. The destructor goes in a
// strict order: background work stops first, then pagination is saved, and pages and state go
// last.
constexpr uint64_t kFixedLayoutAnimationThreshold = 300000;

// The book content's "inline_size_step"; -1 when the book gives none.
float readInlineSizeStep(qzsdk::IDigitalBook* book) {
    std::shared_ptr<qzsdk::IBookContent> content;
    std::shared_ptr<qzsdk::IDocumentData> data;
    std::shared_ptr<qzsdk::__PropertyList> list;
    qzsdk::SymbolID name = 0;
    // Each test guards the next, so content and data are used only once they are filled. A name
    // that resolves to 0 also counts as missing.
    if (book == nullptr || book->getBookContent(content) != 0 || !content ||
        content->lookupSymbol(name, "inline_size_step") != 0 || name == 0 ||
        content->getDocumentData(data) != 0 || !data || data->getPropertyList(list) != 0 || !list) {
        return -1.0f;
    }
    const qzsdk::PropertyValue value = list->getProperty(name);
    // A value that is not a number gives the same -1 as a missing one.
    return value.isNumber() ? value.asFloat() : -1.0f;
}

}  // namespace

DocRenderImpl::DocRenderImpl(IDocument* document, const LayoutSettings& layoutSettings,
                             const RenderSettings& renderSettings,
                             const ExperienceSettings& experienceSettings,
                             std::shared_ptr<qzsdk::IReadingOrder> readingOrder, bool asChild,
                             std::shared_ptr<SharedRenderState> parentState, bool indexingEnabled)
    : readingOrder_(std::move(readingOrder)), indexingEnabled_(indexingEnabled) {
    // The document may be null, here and in the steps below; the step then stays -1.
    inlineSizeStep_ = readInlineSizeStep(document ? document->getDigitalBook() : nullptr);
    imageRequestFlag_ = experienceSettings.imageRequests;
    allowEstimatedStart_ = layoutSettings.switchF;
    fitToViewport_ = layoutSettings.switchE;
    if (readingOrder_) defaultSection_ = readingOrder_->getSection(0);
    // Only fixed-layout documents that show no graphical highlights take this lower threshold; all
    // others keep the member's default of 350000.
    if (document != nullptr && document->isFixedLayout() && !document->showsGraphicalHighlights()) {
        animationThreshold_ = kFixedLayoutAnimationThreshold;
    }
    if (asChild) {
        // initFromParent() dereferences the state at once, so a child without one must stop here.
        // A throw from the constructor also means that the destructor body does not run.
        if (!parentState) throw QZException(SessionResult::InvalidArgument, "DocRenderImpl:0");
        initFromParent(std::move(parentState), true);
        isChild_ = true;
    } else {
        initRoot(document, layoutSettings, renderSettings, experienceSettings);
    }
    if (document != nullptr) {
        // Uses the settings passed in, which for a child may differ from the shared ones that
        // getContentProvider() falls back on.
        contentProvider_ = std::make_shared<Layout::ContentProvider>(*document, layoutSettings);
        paginationCacheDirectory_ = document->getPaginationCacheDirectory();
    }
    pageCache_ = SectionPageCache::create(this, indexingEnabled_);
    setEditingEnabled(layoutSettings.switchH);
    initIndexing();
    // Virtual calls made during construction reach this class's versions, even when a derived
    // viewer is being built.
    if (Preloader::AsyncLoader* preloader = getPreloader()) preloader->registerRenderer(this);
    if (document != nullptr) {
        // This is a copied set, so later changes show only after onVisitedLinksChanged().
        if (const auto& state = document->getDocumentState()) visitedLinks_ = state->targets();
    }
}

DocRenderImpl::~DocRenderImpl() {
    // The bar's decoration source leaves the document before the bar goes.
    releaseAnnotationBar();
    // The indexer's threads stop before anything they read goes.
    releaseIndexing();
    // Background work goes first: none of it may run on the pages dropped below.
    releasePreloader();
    // The book's pagination goes to its cache file; a failed write leaves the old file.
    if (pageCache_) {
        // An exception leaving a destructor would end the process, so a failed save is swallowed
        // and teardown goes on.
        try {
            pageCache_->save();
        } catch (...) {
        }
    }
    // Pages do not keep their renderer alive: drop the shown page before the cache.
    currentPage_.reset();
    pageCache_.reset();
    // The observers belong to the host; a root's list goes with the last holder of the state.
    shared_.reset();
}

void DocRenderImpl::initRoot(IDocument* document, const LayoutSettings& layoutSettings,
                             const RenderSettings& renderSettings,
                             const ExperienceSettings& experienceSettings) {
    // The state is filled completely before initFromParent() installs it; shared_ is null until
    // then, so the steps that work on it come afterwards.
    auto state = std::make_shared<SharedRenderState>();
    state->document = document;
    // The three settings are copied, so the caller's objects need not outlive the constructor.
    state->layoutSettings = std::make_shared<LayoutSettings>(layoutSettings);
    state->renderSettings = std::make_shared<RenderSettings>(renderSettings);
    state->experienceSettings = std::make_shared<ExperienceSettings>(experienceSettings);
    qzsdk::IDigitalBook* book = document != nullptr ? document->getDigitalBook() : nullptr;
    // Without a book renderProperties stays null, and getRenderProperties() answers null.
    if (book != nullptr) {
        state->renderProperties = std::make_shared<RenderPropertyList>(
            nullptr, layoutSettings.createBaseProperties(*book));
        state->renderProperties->setDpi(layoutSettings.dpi);
    }
    // Both keys name the root as owner, and children sharing the state hand out the same keys.
    // advanceGenerationKey() moves only the second.
    state->rootKey.owner = this;
    state->generationKey.owner = this;
    state->navigationHandlers = std::make_shared<NavHandlers>();
    state->pluginManager = std::make_shared<Plugin::Manager>();
    initFromParent(std::move(state), true);
    createPreloader();
    applyExperienceSettings(experienceSettings, true);
    holdTableCache();
}

std::shared_ptr<Layout::ContentProvider> DocRenderImpl::getContentProvider() {
    // Reached when the constructor got no document but the shared state has one, as can happen for
    // a child. Without either the answer is null.
    if (!contentProvider_ && shared_->document != nullptr) {
        logError("DocRenderImpl::getContentProviderImpl: ContentProvider couldn't be found.");
        contentProvider_ =
            std::make_shared<Layout::ContentProvider>(*shared_->document, *shared_->layoutSettings);
    }
    return contentProvider_;
}

void DocRenderImpl::initFromParent(std::shared_ptr<SharedRenderState> state, bool apply) {
    shared_ = std::move(state);
    // The styles the first settings bring are the document's from now on; the shared settings
    // keep no pending list, so no later renderer registers them again.
    const std::shared_ptr<LayoutSettings>& layout = shared_->layoutSettings;
    if (layout && layout->styleOverrides) {
        registerPendingStyleEntries(shared_->document, *layout);
        // A copy replaces the settings, so anyone still holding the old object sees no change. The
        // name layout refers to the shared pointer itself and means the new object after the
        // assignment.
        auto settled = std::make_shared<LayoutSettings>(*layout);
        settled->styleOverrides.reset();
        shared_->layoutSettings = std::move(settled);
    }
    applyLineGap(apply);
}

bool DocRenderImpl::supportsViewer(int kind) const {
    // isFeatureEnabled() is virtual, so a viewer that refuses a kind is respected here too.
    return isFeatureEnabled(kind);
}

bool DocRenderImpl::isSelectionEnabled() const {
    return shared_->document != nullptr && shared_->document->isSelectionEnabled();
}

const ExperienceSettings* DocRenderImpl::getExperienceSettings() const {
    // The pointer is borrowed from the shared state; do not keep it across a change of settings.
    return shared_->experienceSettings.get();
}

qzsdk::IDigitalBook* DocRenderImpl::getDigitalBook() const {
    return shared_->document != nullptr ? shared_->document->getDigitalBook() : nullptr;
}

bool DocRenderImpl::addNavigationHandler(Callbacks::Navigation::Handler* handler) {
    if (!shared_->navigationHandlers || handler == nullptr) return false;
    // The list lives in the shared state, so a handler added through a child is also the root's.
    // Duplicates are not checked here.
    shared_->navigationHandlers->addHandler(handler);
    return true;
}

bool DocRenderImpl::removeNavigationHandler(Callbacks::Navigation::Handler* handler) {
    return shared_->navigationHandlers && shared_->navigationHandlers->removeHandler(handler);
}

void DocRenderImpl::onVisitedLinksChanged() {
    if (shared_->document == nullptr) return;
    // The whole set is taken again; without a document state the old one stays.
    if (const auto& state = shared_->document->getDocumentState()) visitedLinks_ = state->targets();
}

void DocRenderImpl::setPaginationCacheDirectory(const std::string& directory) {
    paginationCacheDirectory_ = directory;
    if (pageCache_) pageCache_->setCacheDirectory(directory);
}

PreloadKey DocRenderImpl::getGenerationKey() const {
    std::lock_guard<std::mutex> lock(keyLock_);
    // Returns a copy: one taken at generation 4 still says 4 after an advance to 5.
    return shared_->generationKey;
}

void DocRenderImpl::advanceGenerationKey() {
    std::lock_guard<std::mutex> lock(keyLock_);
    ++shared_->generationKey.generation;
}

void DocRenderImpl::setSharedValue(int32_t value) {
    // This lock sits in the shared state, so root and children wait on the same mutex.
    std::lock_guard<std::mutex> lock(shared_->valueLock);
    shared_->sharedValue = value;
}

int32_t DocRenderImpl::getSharedValue() const {
    std::lock_guard<std::mutex> lock(shared_->valueLock);
    return shared_->sharedValue;
}

}  // namespace qz
