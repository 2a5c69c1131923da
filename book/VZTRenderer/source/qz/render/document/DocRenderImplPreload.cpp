// The document renderer's side of image resources and background work: the document's image
// manager, arriving resources, the render-state identity, the preloader it owns or shares, and
// the preloading requests and results it exchanges with it.
#include <cstring>

#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/resources/BookImageManager.h"
#include "qz/render/resources/PageRenderProxy.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzds/StringTable.h"

namespace qz {

namespace {

// The generation that tags the layouts page turns start.
constexpr uint32_t kTurnPreloadGeneration = 0xFFFFFFFFu;

}  // namespace

std::shared_ptr<ImageManager> DocRenderImpl::getImageManager() const {
    IDocument* document = shared_ ? shared_->document : nullptr;
    return document != nullptr ? document->getImageManager() : nullptr;
}

void DocRenderImpl::onResourceAvailable(const char* name) {
    if (name == nullptr) return;
    if (const auto manager = getImageManager()) {
        manager->markResourceAvailable(
            qzds::ImmutableString(name, static_cast<unsigned>(std::strlen(name))));
    }
}

// The state itself serves as the identity. Holding the returned pointer keeps it alive, so its
// address cannot be reused by a later state and compare equal by accident.
std::shared_ptr<const void> DocRenderImpl::getRenderStateIdentity() const {
    std::lock_guard<std::mutex> lock(keyLock_);
    return shared_;
}

void DocRenderImpl::addObserver(const std::shared_ptr<RenderDocPage>& page) {
    if (page) pluginPageShown(page);
}

// The loader belongs to the shared state, and the pointer returned here does not own it: do not
// keep it past releasePreloader(), which may reset the loader.
Preloader::AsyncLoader* DocRenderImpl::getPreloader() const {
    return shared_ ? shared_->preloader.get() : nullptr;
}

void DocRenderImpl::createPreloader() {
    IDocument* document = shared_->document;
    shared_->preloader = std::make_shared<Preloader::AsyncLoader>(
        document != nullptr ? document->getSharedDigitalBook() : nullptr);
}

// A child works with a loader held in the shared state, so it unregisters and cancels its own
// tasks but leaves the loader running. A renderer that is not a child shuts the loader down before
// letting go of it, and getPreloader() then returns null for whoever uses that state.
void DocRenderImpl::releasePreloader() {
    Preloader::AsyncLoader* preloader = getPreloader();
    if (preloader == nullptr) return;
    preloader->unregisterRenderer(this);
    if (isChild_) {
        preloader->cancelTasksFromDocRender(this);
        return;
    }
    preloader->shutdown();
    shared_->preloader.reset();
}

// setRunning() is called on a real change only, so asking twice for the same state has no effect.
void DocRenderImpl::applyPreloading(bool on) {
    Preloader::AsyncLoader* preloader = getPreloader();
    if (preloader == nullptr) return;
    if (on) {
        if (!preloader->isRunning()) preloader->setRunning(true);
    } else if (preloader->isRunning()) {
        preloader->setRunning(false);
    }
}

void DocRenderImpl::cancelPendingPreloads() {
    if (Preloader::AsyncLoader* preloader = getPreloader()) preloader->cancelPending(false);
}

// Fills in what the layout requests share. The key is the one collectPreloads() asks for, so
// section results can be claimed there; layOutNeighbour() replaces it. The cast is needed because
// this method is const while the owner it sets is not.
Preloader::LayoutRequest DocRenderImpl::makeLayoutRequest() const {
    Preloader::LayoutRequest request;
    request.owner = const_cast<DocRenderImpl*>(this);
    request.document = shared_->document;
    request.layoutSettings = shared_->layoutSettings;
    request.renderProperties = shared_->renderProperties;
    request.key = getRootPreloadKey();
    return request;
}

void DocRenderImpl::preloadSection(qzsdk::SymbolID sectionId, bool blocking) {
    Preloader::AsyncLoader* preloader = getPreloader();
    if (preloader == nullptr || sectionId == 0) return;
    Preloader::LayoutRequest request = makeLayoutRequest();
    request.prepareFirst = true;
    request.firstLevel = 1;
    preloader->requestSectionLayout(1, sectionId, request, blocking);
}

void DocRenderImpl::preloadNeighbour(const std::shared_ptr<PageStateSet>& set, bool forward,
                                     bool blocking) {
    Preloader::AsyncLoader* preloader = getPreloader();
    if (preloader == nullptr || !set) return;
    Preloader::LayoutRequest request = makeLayoutRequest();
    // The page to prepare depends on the direction: the first one when moving forward, the last
    // one when moving back.
    request.prepareFirst = forward;
    request.firstLevel = 1;
    request.prepareLast = !forward;
    request.lastLevel = 1;
    preloader->requestAdjacentPages(1, request, set, blocking, forward);
}

void DocRenderImpl::preloadPage(const std::shared_ptr<PageStateSet>& set, Preloader::SubPageKey key,
                                bool blocking) {
    Preloader::AsyncLoader* preloader = getPreloader();
    if (preloader == nullptr || !set) return;
    auto start = std::make_shared<qzsdk::Position>(set->getFirstPosition());
    preloader->requestRelayoutSubPage(1, std::move(start), this, key, shared_->layoutSettings,
                                      getRootPreloadKey(), set, blocking);
}

// With blocking set, the image is fetched before the return; otherwise a load is requested. The
// proxy is returned either way, and null means there was no loader, set or page.
std::shared_ptr<PageRenderProxy> DocRenderImpl::preloadRendering(
    const std::shared_ptr<PageStateSet>& set, bool blocking) {
    Preloader::AsyncLoader* preloader = getPreloader();
    if (preloader == nullptr || !set) return nullptr;
    const std::shared_ptr<RenderDocPage> page = set->getPage(true);
    if (!page) return nullptr;
    auto proxy = makePageRenderProxy(page, ImageParams{}, 1, true);
    if (blocking) {
        proxy->getImage(preloader, true);
    } else {
        proxy->requestLoad(preloader, 1, false);
    }
    return proxy;
}

void DocRenderImpl::preloadAfterTurn(bool forward) {
    Preloader::AsyncLoader* preloader = getPreloader();
    const ExperienceSettings* experience = getExperienceSettings();
    // A turn starts background work only with a worker, a running loader and the settings switch
    // on. withoutBackgroundPreloading() turns that switch off, so turns made inside its call lay
    // out nothing ahead.
    if (preloader == nullptr || !preloader->hasWorker() || !preloader->isRunning() ||
        experience == nullptr || !experience->backgroundPreloading) {
        return;
    }
    layOutNeighbour(getCurrentPage().getPageStateSet(), forward);
}

void DocRenderImpl::layOutNeighbour(const std::shared_ptr<PageStateSet>& set, bool forward) {
    Preloader::AsyncLoader* preloader = getPreloader();
    if (preloader == nullptr || !set) return;
    // The worker links the pages it lays out into the chain itself; the records it leaves are
    // tagged apart from the ones callers ask for, and the previous request's are dropped here.
    const PreloadKey turnKey{this, kTurnPreloadGeneration};
    // collectPreloads() asks for the root key, so it does not pick up records under the turn key.
    // Taking them here and ignoring the result keeps them from piling up turn after turn.
    preloader->takePageLayoutResults(turnKey);
    preloader->takeSectionLayoutResults(turnKey);
    // The neighbour is only laid out: it is not shown yet, so it is not reported as shown.
    Preloader::LayoutRequest request = makeLayoutRequest();
    // This replaces the root key set by makeLayoutRequest(); with that key left in, the results
    // would mix with the requested ones.
    request.key = turnKey;
    request.prepareFirst = false;
    request.firstLevel = 1;
    request.prepareLast = false;
    request.lastLevel = 1;
    preloader->requestAdjacentPages(1, request, set, false, forward);
}

bool DocRenderImpl::withoutBackgroundPreloading(const std::function<bool()>& call) {
    // Missing settings or a switch already off need no swap, so the call runs directly.
    const std::shared_ptr<ExperienceSettings> kept = shared_->experienceSettings;
    if (!kept || !kept->backgroundPreloading) return call();
    // Settings are replaced, never changed in place: the switch is off in a copy.
    auto off = std::make_shared<ExperienceSettings>(*kept);
    off->backgroundPreloading = false;
    shared_->experienceSettings = off;
    // A destructor puts the old settings back even when call() throws. Its references stay valid
    // because restore is declared after off and kept, and so is destroyed before them.
    struct Restore {
        SharedRenderState& state;
        const std::shared_ptr<ExperienceSettings>& off;
        const std::shared_ptr<ExperienceSettings>& kept;
        // Settings the host set during the call stay.
        ~Restore() {
            if (state.experienceSettings == off) state.experienceSettings = kept;
        }
    } restore{*shared_, off, kept};
    return call();
}

void DocRenderImpl::notifyRelayout() {
    // exchange() reads and clears the flag in one step, so of two threads arriving together one
    // finishes the render, and a call with nothing pending does nothing.
    if (relayoutPending_.exchange(false)) finishPageRender(false);
}

size_t DocRenderImpl::collectPreloads() {
    Preloader::AsyncLoader* preloader = getPreloader();
    // The cache is checked before the results are taken, since results taken with no cache to put
    // them in would be lost.
    if (preloader == nullptr || !pageCache_) return 0;
    size_t taken = 0;
    for (const auto& result : preloader->takeSectionLayoutResults(getRootPreloadKey())) {
        const auto& first = result.firstSet;
        // Sets laid out for another renderer of the state, or of an older generation, stay out.
        if (!first || first->getRenderer() != this) continue;
        SectionPageCache::Entry entry;
        entry.section = first->getSectionContext();
        entry.sectionId = result.sectionId;
        entry.firstPage = first;
        // A set without a section context is neither cached nor counted.
        if (!entry.section) continue;
        pageCache_->addSection(entry, false);
        ++taken;
    }
    return taken;
}

size_t DocRenderImpl::storePreloadedSubPages() {
    Preloader::AsyncLoader* preloader = getPreloader();
    if (preloader == nullptr) return 0;
    size_t stored = 0;
    for (const auto& result : preloader->takeStateResults(getRootPreloadKey())) {
        if (!result.set || !result.subPage) continue;
        const auto& key = result.subPageKey;
        // A sub-page the set already has is kept and the new one dropped. The count covers
        // successful stores: of three results, one without a sub-page and one already present, at
        // most 1 is returned.
        if (result.set->hasSubPage(key.first, key.second)) continue;
        if (result.set->storeSubPage(key.first, key.second, result.subPage)) ++stored;
    }
    return stored;
}

}  // namespace qz
