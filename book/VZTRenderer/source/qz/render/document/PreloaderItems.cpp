// What the preloader's load-resource and render-page items do when they run.
#include <algorithm>
#include <cmath>

#include "model/Resource.h"
#include "qz/graphics/CairoCanvas.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/resources/DecorationInfoMap.h"
#include "qz/render/resources/ImageManager.h"
#include "qz/render/resources/PageRenderProxy.h"
#include "qz/render/resources/Preloader.h"
#include "qz/render/resources/ResourceImageLoader.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/render/layout/RenderOptions.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzds/StringTable.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz::Preloader {

namespace {

// Pages larger than this many pixels a side are not rendered into one image.
constexpr int kMaxRenderSide = 16384;

// A resource without a property list and one without a "format" property both yield the payload of
// the symbol "null", so the caller need not tell them apart. The const_cast is there because
// getPropertyList is called on a non-const resource.
qzsdk::SymbolID resourceFormatSymbol(const qzsdk::IResource& resource) {
    const auto list = const_cast<qzsdk::IResource&>(resource).getPropertyList();
    const auto null = qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("null"));
    return list ? list->getPropertyDefault(qzsdk::qzSymbol("format"), null).getPayload()
                : null.getPayload();
}

// Asks the host for the resource's container when the book reports it missing; the status
// the proxy takes.
int32_t missingContainerStatus(ImageResourceProxy& proxy) {
    ImageManager* manager = proxy.getManager();
    const auto book = manager != nullptr ? manager->getBook() : nullptr;
    qzds::ImmutableString container;
    // Each of these ends in kLoadFailed: no book, no container name for the resource, or a
    // container the book does not report as missing. Only a container reported missing is
    // requested, and the status is kMissingContainer even when no handler is there to ask.
    if (!book || book->getResourceContainerName(container, proxy.getResourceId()) != 0 ||
        book->isContainerMissing(container.cstring()) != 1) {
        return ImageResourceProxy::kLoadFailed;
    }
    if (IResourceHandler* handler = manager->getResourceHandler()) {
        handler->requestResource(container, 1);
    }
    return ImageResourceProxy::kMissingContainer;
}

}  // namespace

ResultStatusType LoadResourceItem::run(AsyncLoader&) {
    return proxy ? AsyncLoader::loadImageResource(*proxy) : Failed;
}

// A proxy that already holds a current image returns Done at once, and one with scale 0 returns
// Failed; both leave the status alone. Every later outcome sets it.
ResultStatusType AsyncLoader::loadImageResource(ImageResourceProxy& proxy) {
    if (proxy.getMemoryUsage(nullptr, nullptr) && proxy.isUpToDate()) return Done;
    if (proxy.getScale() == 0.0f) return Failed;
    ImageManager* manager = proxy.getManager();
    const auto resource =
        manager != nullptr ? manager->getResource(proxy.getResourceId()) : nullptr;
    if (!resource) {
        proxy.setStatus(ImageResourceProxy::kLoadFailed);
        return Failed;
    }
    LoadedResourceImage loaded = loadResourceImage(resourceFormatSymbol(*resource), *resource,
                                                   proxy.getParameters(), proxy.getFull());
    if (loaded.image) {
        // The image is stored before the status becomes kReady, so the status does not announce an
        // image the proxy has yet to receive.
        proxy.setLoadedImage(std::move(loaded.image), loaded.scale);
        proxy.setStatus(ImageResourceProxy::kReady);
        return Done;
    }
    proxy.setStatus(missingContainerStatus(proxy));
    return Failed;
}

void AsyncLoader::requestRenderPage(int32_t priority, std::shared_ptr<PageRenderProxy> proxy,
                                    AbstractResourceProxy::PendingLoad& pending,
                                    std::unique_lock<std::recursive_mutex>& loadLock) {
    // The page is locked before the proxy is moved into the item, since the parameter is empty
    // afterwards.
    const auto page = proxy ? proxy->getPage().lock() : nullptr;
    auto* item =
        new RenderPageItem(priority, std::move(proxy), page ? page->getDocumentRender() : nullptr);
    // The future must be taken before the item can run, because the item may be deleted on the
    // paths below. It is also handed out before the lock is released, so whoever takes the lock
    // next finds the load already pending.
    pending = item->future();
    if (loadLock.owns_lock()) loadLock.unlock();
    if (!page) {
        item->complete(Failed);
        delete item;
        return;
    }
    // On the worker thread the item runs in place: if it were queued and the caller then waited
    // for it, the worker would wait for itself. Without a worker nothing would take it from the
    // queue.
    if (!hasWorker() || isWorkerThread()) {
        item->complete(item->run(*this));
        delete item;
        return;
    }
    // Here the item passes to the queue and must not be used or deleted by this method any more,
    // unlike on the two paths above.
    post(item);
}

namespace {

// Counts a render of the set's page for as long as it lives.
class ActiveRenderScope {
  public:
    explicit ActiveRenderScope(std::shared_ptr<PageStateSet> set) : set_(std::move(set)) {
        set_->adjustActiveRenders(true);
    }
    ~ActiveRenderScope() { set_->adjustActiveRenders(false); }
    // A copy would lower the count a second time on destruction without having raised it.
    ActiveRenderScope(const ActiveRenderScope&) = delete;
    ActiveRenderScope& operator=(const ActiveRenderScope&) = delete;

  private:
    std::shared_ptr<PageStateSet> set_;
};

// The canvas size of a render: the clip rectangle's, or the view's for the whole page.
std::pair<int, int> renderTargetSize(const ImageParams& params, const LayoutSettings& settings) {
    // An empty clip rectangle stands for the whole page. A page side that is not set yields 0,
    // which RenderPageItem::run refuses as smaller than 1.
    if (params.clip == Rectangle{}) {
        return {settings.pageWidth.set ? settings.pageWidth.value : 0,
                settings.pageHeight.set ? settings.pageHeight.value : 0};
    }
    return {static_cast<int>(params.clip.width), static_cast<int>(params.clip.height)};
}

}  // namespace

// Starts from a copy of the renderer's current settings, or from defaults when there are none, and
// then overrides what this render decides itself. The clip is enabled only for a non-empty
// rectangle, the same test by which renderTargetSize picks the canvas size.
RenderOptions renderPageOptions(PageRenderProxy& proxy, RenderDocPage& page) {
    const ImageParams params = proxy.getParameters();
    const DocumentRender* renderer = page.getDocumentRender();
    const RenderSettings* current = renderer ? renderer->getCurrentRenderSettings() : nullptr;
    RenderOptions options(current != nullptr ? *current : RenderSettings());
    options.region = RenderRegion(params.clip, Rectangle{});
    options.setScale(params.scale);
    options.setClipEnabled(params.clip != Rectangle{});
    options.setRenderFlag3(false);
    IDocument* document = renderer != nullptr ? renderer->getDocument() : nullptr;
    options.setRenderFlag1(document != nullptr && document->hasGraphicalHighlights());
    options.renderSwitch2 = true;
    // A page drawn straight for the host says so in the settings' flag byte.
    options.renderMode = proxy.getDirectRender() ? 1 : 0;
    return options;
}

ResultStatusType RenderPageItem::run(AsyncLoader&) {
    const auto page = proxy ? proxy->getPage().lock() : nullptr;
    if (!page) return Failed;
    auto set = page->getPageState();
    if (!set) return Failed;
    // From here on every return, early or not, lowers the count again through the destructor.
    ActiveRenderScope counted(set);
    // The proxy may have received its image while the item was queued; the page is then not drawn
    // again.
    if (proxy->getMemoryUsage(nullptr, nullptr)) return Done;
    page->notifyAllViewers(1);
    const auto settings = set->getLayoutSettings();
    if (!settings) return Failed;
    const ImageParams params = proxy->getParameters();
    const auto [width, height] = renderTargetSize(params, *settings);
    // Sides from 1 to 16384 pass, so 16384 by 1 is accepted and 16385 by 1 is not. The check comes
    // before the page is prepared and the canvas is created, so a refused size costs neither.
    if (width < 1 || height < 1 || width > kMaxRenderSide || height > kMaxRenderSide) {
        return Failed;
    }
    // The page is readied at the level of the render asked for; it registers with nobody.
    page->prepareForDisplay(static_cast<int32_t>(proxy->getFull()), false, true, nullptr);
    RenderOptions options = renderPageOptions(*proxy, *page);
    proxy->prepareRender(0);
    // The page draws its decorations from its own map, built here when it has none yet.
    options.setDecorationMap(page->buildDecorationMap());
    auto canvas = createCanvas(AbstractGC::defaultType(), width, height, proxy->getCanvasFormat(),
                               nullptr, 0, false);
    if (!canvas) return Failed;
    const int result = page->render(*canvas, options);
    // Only these two results lead to a snapshot; after any other the canvas is dropped and the
    // proxy gets no image.
    if (result != 1001 && result != 1004) return Failed;
    std::unique_ptr<__AbstractImage> image(canvas->snapshot());
    if (!image) return Failed;
    // Rejected tells a finished image that the proxy did not take from a render that failed.
    return proxy->setRenderedImage(std::move(image)) ? Done : Rejected;
}

}  // namespace qz::Preloader
