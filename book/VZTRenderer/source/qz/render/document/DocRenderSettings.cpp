// The document renderer's settings: new layout, render and experience settings applied, the
// renderings invalidated, the decoration source replaced, the page observers served, and the
// queries about the page shown.
#include <cmath>

#include "model/ReadingOrderWrapper.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/PersistentPageCache.h"
#include "qz/render/session/ExperienceSettings.h"
#include "qz/render/session/IDocument.h"
#include "qz/render/session/LayoutSettings.h"
#include "qz/render/session/RenderSettings.h"
#include "qz/render/session/SessionResult.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

constexpr int kSettingsDone = 1001;
constexpr int kSettingsInvalid = 1012;
// The navigation notification of a page laid out again.
constexpr int kRelaidOut = 3;
// Debug flag of the overlay that shows layout boxes.
constexpr uint32_t kDebugOverlayFlag = 256;

int32_t viewSide(const OptionalInteger& side) { return side.set ? side.value : 0; }

}  // namespace

void DocRenderImpl::rebuildRenderProperties() {
    qzsdk::IDigitalBook* book = getDigitalBook();
    if (book == nullptr) return;
    const LayoutSettings& layout = *shared_->layoutSettings;
    auto properties =
        std::make_shared<RenderPropertyList>(nullptr, layout.createBaseProperties(*book));
    properties->setDpi(layout.dpi);
    shared_->renderProperties = std::move(properties);
}

int DocRenderImpl::setLayoutSettings(const LayoutSettings& settings) {
    return guardResult([&] {
        if (!settings.isValid()) return kSettingsInvalid;
        const LayoutSettings& shared = *shared_->layoutSettings;
        const bool newViewSize = viewSide(settings.pageWidth) != viewSide(shared.pageWidth) ||
                                 viewSide(settings.pageHeight) != viewSide(shared.pageHeight);
        if (newViewSize && settings.switchE) {
            // Fitting to the view keeps the layout: only the view size is taken.
            flushDeferredNotification();
            auto resized = std::make_shared<LayoutSettings>(shared);
            resized->pageWidth = settings.pageWidth;
            resized->pageHeight = settings.pageHeight;
            shared_->layoutSettings = std::move(resized);
            afterNavigation(getCurrentPage(), kRelaidOut);
            return kSettingsDone;
        }
        qzsdk::__PropertyList changes(getDigitalBook());
        if (!settings.toPropertyList(&shared, changes) && !newViewSize) return kSettingsDone;
        flushDeferredNotification();
        const DocumentPage before = getCurrentPage();
        if (NavHandlers* list = handlers()) list->onBeforeRelayout(before);
        ++shared_->rootKey.generation;
        shared_->layoutSettings = std::make_shared<LayoutSettings>(settings);
        rebuildRenderProperties();
        const bool changed = selectReadingOrder(settings);
        if (!before.isEmpty()) {
            refreshAfterLayoutChange(changed, false);
        } else {
            resetCaches(shared_->layoutSettings, false);
        }
        afterNavigation(before, kRelaidOut);
        return kSettingsDone;
    });
}

int DocRenderImpl::setRenderSettings(const RenderSettings& settings) {
    return guardResult([&] {
        if (settings == *shared_->renderSettings) return kSettingsDone;
        shared_->renderSettings = std::make_shared<RenderSettings>(settings);
        if (std::shared_ptr<__AbstractCanvas> canvas = getCanvas()) {
            CanvasTarget(canvas).applyRenderSettings(settings);
        }
        invalidate(qzsdk::__PositionSet());
        return kSettingsDone;
    });
}

int DocRenderImpl::setExperienceSettings(const ExperienceSettings& settings) {
    return guardResult([&] {
        applyExperienceSettings(settings, false);
        if (!(settings == *shared_->experienceSettings)) {
            shared_->experienceSettings = std::make_shared<ExperienceSettings>(settings);
        }
        return kSettingsDone;
    });
}

void DocRenderImpl::applyExperienceSettings(const ExperienceSettings& settings, bool force) {
    (void)force;
    // Without background workers, drawing runs in render mode while preloading is off.
    if (!settings.backgroundPreloading) enableRenderMode();
    imageRequestFlag_ = settings.imageRequests;
}

void DocRenderImpl::invalidate(const qzsdk::__PositionSet& changed) {
    (void)changed;
    advanceGenerationKey();
    // Pages keep no renderings but their rendered mark: the page shown is drawn again.
    if (auto set = getCurrentPage().getPageStateSet()) set->setRendered(false);
    finishPageRender(false);
}

int DocRenderImpl::setDecorationProvider(IContentDecorationDataProvider* provider) {
    return guardResult([&] {
        decorationProvider_.store(provider);
        resetPageCache();
        invalidate(qzsdk::__PositionSet());
        return kSettingsDone;
    });
}

void DocRenderImpl::resetRenderState() {
    resetCaches(nullptr, false);
}

void DocRenderImpl::resetPageCache() {
    if (pageCache_) pageCache_->reset();
}

void DocRenderImpl::pluginPageShown(const std::shared_ptr<RenderDocPage>& page) {
    if (PageShownListener* listener = pageShownListener_.load()) listener->pageShown(page);
}

std::pair<bool, PageShownListener*> DocRenderImpl::setTrackedValue(bool flag,
                                                                   PageShownListener* value) {
    PageShownListener* installed = flag ? value : nullptr;
    pageShownListener_.store(installed);
    return {true, installed};
}

bool DocRenderImpl::getPageComponentSize(float& width, float& height) const {
    auto page = getCurrentPage().getRenderDocPage();
    if (!page) return false;
    const Container* component = page->findFirstWithComponent();
    const Container& measured = component != nullptr ? *component : *page;
    width = measured.getWidth();
    height = measured.getHeight();
    return true;
}

bool DocRenderImpl::getPageComponentSizeRounded(int& width, int& height) const {
    float w = 0.0f;
    float h = 0.0f;
    if (!getPageComponentSize(w, h)) return false;
    width = static_cast<int>(std::lround(w));
    height = static_cast<int>(std::lround(h));
    return true;
}

int DocRenderImpl::getPageStatus(bool documentEnds, int mode, bool own) {
    (void)own;
    // There are no viewers: the renderer's own page answers.
    DocumentPage page = getCurrentPage();
    return page.isEmpty() ? 4 : page.pageTurnStatus(documentEnds, mode);
}

bool DocRenderImpl::isFixedLayout() const {
    IDocument* document = shared_->document;
    if (document == nullptr) return false;
    if (document->isFixedLayout()) return true;
    if (!document->isPeriodical() || !readingOrder_) return false;
    return readingOrder_->getName() == qzsdk::qzSymbol("default_fixed_reading_order");
}

bool DocRenderImpl::isDebugOverlayOn() const { return isDebugFlagEnabled(kDebugOverlayFlag); }

}  // namespace qz
