// The document renderer's settings: new layout, render and experience settings applied, the
// renderings invalidated, the decoration source replaced, the page observers served, and the
// queries about the page shown.
#include <array>
#include <cmath>

#include "model/ReadingOrderWrapper.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/PersistentPageCache.h"
#include "qz/render/resources/ContentDecorationProvider.h"
#include "qz/render/resources/StyleStorage.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/PluginManager.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/base/RenderLog.h"
#include "qz/base/SessionResult.h"
#include "qz/tables/Language.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// The navigation notification of a page laid out again.
constexpr int kRelaidOut = 3;
// Debug flag of the overlay that shows layout boxes.
constexpr uint32_t kDebugOverlayFlag = 256;
// Lines narrower than this many average characters count as too narrow.
constexpr double kCharsPerEm = 11.93;
constexpr double kNarrowestLine = 1.321;

// An unset side counts as 0, so unset and 0 compare as the same view size.
int32_t viewSide(const OptionalInteger& side) { return side.set ? side.value : 0; }

bool isLandscape(const LayoutSettings& layout) {
    return viewSide(layout.pageHeight) < viewSide(layout.pageWidth);
}

}  // namespace

// True means at least one style was stored; setLayoutSettings then invalidates the renderings even
// if no layout property changed.
bool DocRenderImpl::registerPendingStyleEntries(const IDocument* document,
                                                const LayoutSettings& layout) {
    if (!layout.styleOverrides || layout.styleOverrides->empty()) return false;
    std::shared_ptr<StyleStorage> storage = StyleStorage::get(document, true);
    if (!storage) return false;
    bool stored = false;
    for (const auto& [id, style] : *layout.styleOverrides) {
        if (id == 0 || !style) break;
        storage->storeStyle(id, style);
        stored = true;
    }
    return stored;
}

// The dpi is set before the new list is shared, so it is not seen without one. With no book the
// former list stays.
void DocRenderImpl::rebuildRenderProperties() {
    qzsdk::IDigitalBook* book = getDigitalBook();
    if (book == nullptr) return;
    const LayoutSettings& layout = *shared_->layoutSettings;
    auto properties =
        std::make_shared<RenderPropertyList>(nullptr, layout.createBaseProperties(*book));
    properties->setDpi(layout.dpi);
    shared_->renderProperties = std::move(properties);
    applyLineGap(true);
}

// The shared settings are replaced by a changed copy, not edited in place, so whoever holds the
// earlier object keeps the values it had.
void DocRenderImpl::takeEditingSwitch(bool on) {
    auto updated = std::make_shared<LayoutSettings>(*shared_->layoutSettings);
    updated->switchH = on;
    shared_->layoutSettings = std::move(updated);
    setEditingEnabled(on);
}

// Goes one of three ways: a new view size with switchE set takes only the size; settings that
// change neither a property nor the size touch at most the styles and the editing switch; anything
// else lays the document out again. Invalid settings are refused before anything is changed.
int DocRenderImpl::setLayoutSettings(const LayoutSettings& settings) {
    return guardResult([&] {
        if (!settings.isValid()) return SessionResult::InvalidLayoutSettings;
        if (activeViewer_) passLayoutSettingsToViewer(settings);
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
            return SessionResult::Success;
        }
        // The overrides go into the document's style storage and are then dropped from the copy,
        // so the settings kept from this call do not carry them.
        const bool stylesRegistered = registerPendingStyleEntries(shared_->document, settings);
        auto copy = std::make_shared<LayoutSettings>(settings);
        copy->styleOverrides.reset();
        qzsdk::__PropertyList changes(getDigitalBook());
        // The view size is tested apart from the collected property changes, so a size change
        // alone still goes on to the full relayout when switchE is off.
        if (!copy->toPropertyList(&shared, changes) && !newViewSize) {
            if (stylesRegistered) invalidate(qzsdk::__PositionSet());
            // The editing switch changes no layout, but it is taken all the same.
            if (copy->switchH != shared.switchH) takeEditingSwitch(copy->switchH);
            return SessionResult::Success;
        }
        flushDeferredNotification();
        const DocumentPage before = getCurrentPage();
        // Observers hear of the relayout while the old settings are still in place. The page taken
        // here is also the one named in the navigation notice at the end.
        if (NavHandlers* list = handlers()) list->onBeforeRelayout(before);
        // The indexer is paused before the generation, settings and properties change, and is
        // resumed only after it has been given the new settings.
        if (indexerBridge_) indexerBridge_->pauseIfRunning();
        ++shared_->rootKey.generation;
        // Has to be worked out before the next line: shared refers to the settings object that
        // line replaces, which may then be destroyed.
        const bool turned = isLandscape(shared) != isLandscape(*copy);
        shared_->layoutSettings = copy;
        rebuildRenderProperties();
        holdTableCache();
        const bool changed = selectReadingOrder(*copy);
        if (!before.isEmpty()) {
            // A view going from 600 by 800 to 800 by 600 counts as turned; from 600 by 800 to 700
            // by 900 it does not, and panel view is left as it is.
            if (turned && panelViewExitHolds(before)) setPanelViewActive(false);
            refreshAfterLayoutChange(changed, false);
        } else {
            resetCaches(shared_->layoutSettings, false);
        }
        afterNavigation(before, kRelaidOut);
        setEditingEnabled(copy->switchH);
        if (indexerBridge_) {
            indexerBridge_->setIndexerLayoutSettings(*copy);
            indexerBridge_->resumeIfRunning();
        }
        return SessionResult::Success;
    });
}

// Holds when panel view is active, the page is a panel page and the document has no publisher
// panels. With publisher panels, turning the view leaves panel view on.
bool DocRenderImpl::panelViewExitHolds(const DocumentPage& page) const {
    if (!panelViewActive_ || page.isEmpty()) return false;
    IDocument* document = shared_->document;
    if (document != nullptr && document->hasPublisherPanels()) return false;
    std::lock_guard<std::recursive_mutex> lock(pageLock_);
    return page.isPanelPage();
}

int DocRenderImpl::setRenderSettings(const RenderSettings& settings) {
    return guardResult([&] {
        if (settings == *shared_->renderSettings) return SessionResult::Success;
        shared_->renderSettings = std::make_shared<RenderSettings>(settings);
        if (std::shared_ptr<__AbstractCanvas> canvas = getCanvas()) {
            // setCanvas applies the render settings only when a canvas is installed, so the one
            // already in use is brought up to date here, ahead of the redraw that invalidate may
            // request.
            CanvasTarget(canvas).applyRenderSettings(settings);
        }
        invalidate(qzsdk::__PositionSet());
        notifyIndexerObservers();
        if (activeViewer_) activeViewer_->setRenderSettings(settings);
        return SessionResult::Success;
    });
}

int DocRenderImpl::setExperienceSettings(const ExperienceSettings& settings) {
    return guardResult([&] {
        // Runs even for equal settings, and before the shared experience settings are replaced
        // with the new ones.
        applyExperienceSettings(settings, false);
        if (!(settings == *shared_->experienceSettings)) {
            shared_->experienceSettings = std::make_shared<ExperienceSettings>(settings);
            if (activeViewer_) activeViewer_->setExperienceSettings(settings);
        }
        return SessionResult::Success;
    });
}

void DocRenderImpl::applyExperienceSettings(const ExperienceSettings& settings, bool force) {
    (void)force;
    // Without background workers, drawing runs in render mode while preloading is off.
    if (!settings.backgroundPreloading) enableRenderMode();
    applyPreloading(settings.backgroundPreloading);
    imageRequestFlag_ = settings.imageRequests;
    applyAnnotationBar(settings, force);
}

// The positions narrow nothing for the renderer's own page, which loses its rendered mark in any
// case; only an active viewer receives them.
void DocRenderImpl::invalidate(const qzsdk::__PositionSet& changed) {
    (void)changed;
    advanceGenerationKey();
    // Pages keep no renderings but their rendered mark: the page shown is drawn again.
    if (auto set = getCurrentPage().getPageStateSet()) set->setRendered(false);
    finishPageRender(false);
    if (activeViewer_) activeViewer_->invalidate(changed);
}

int DocRenderImpl::setDecorationProvider(IContentDecorationDataProvider* provider) {
    return guardResult([&] {
        // The provider is stored before the cache is reset and the page invalidated, so a redraw
        // requested from there finds the new one.
        decorationProvider_.store(provider);
        resetPageCache();
        invalidate(qzsdk::__PositionSet());
        return SessionResult::Success;
    });
}

int DocRenderImpl::setHighlightProvider(
    const std::shared_ptr<IContentDecorationDataProvider>& provider) {
    return guardResult([&] {
        {
            // The lock is released before setListener and the invalidation, so a call of
            // getHighlightProvider from within them does not deadlock on highlightLock_.
            std::lock_guard<std::mutex> lock(highlightLock_);
            highlightProvider_ = provider;
        }
        if (provider) {
            if (shared_->document != nullptr) {
                if (auto* listener = shared_->document->getDecorationListener()) {
                    provider->setListener(listener);
                }
            }
        }
        resetPageCache();
        invalidate(qzsdk::__PositionSet());
        return SessionResult::Success;
    });
}

std::weak_ptr<IContentDecorationDataProvider> DocRenderImpl::getHighlightProvider() const {
    std::lock_guard<std::mutex> lock(highlightLock_);
    return highlightProvider_;
}

void DocRenderImpl::resetRenderState() {
    resetCaches(nullptr, false);
    if (shared_->pluginManager) shared_->pluginManager->clearPages();
}

void DocRenderImpl::resetPageCache() {
    if (pageCache_) pageCache_->reset();
}

// A null page skips the plug-ins but is still passed to the listener. The listener is loaded once,
// so the test and the call use the same pointer even if setTrackedValue changes it in between.
void DocRenderImpl::pluginPageShown(const std::shared_ptr<RenderDocPage>& page) {
    if (page && shared_->pluginManager) shared_->pluginManager->pageShown(page);
    if (PageShownListener* listener = pageShownListener_.load()) listener->pageShown(page);
}

// A false flag clears the listener, whatever value is passed. The pair hands back the listener now
// installed, null after clearing.
std::pair<bool, PageShownListener*> DocRenderImpl::setTrackedValue(bool flag,
                                                                   PageShownListener* value) {
    PageShownListener* installed = flag ? value : nullptr;
    pageShownListener_.store(installed);
    return {true, installed};
}

// Measures the first container with a component, or the page itself when there is none. Without a
// rendered page it returns false and leaves width and height untouched.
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
    // lround takes halves away from zero, so a width of 100.5 becomes 101.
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

// A periodical whose document is not fixed still counts as fixed while its reading order is the
// default fixed one, so the answer can change with the reading order.
bool DocRenderImpl::isFixedLayout() const {
    IDocument* document = shared_->document;
    if (document == nullptr) return false;
    if (document->isFixedLayout()) return true;
    if (!document->isPeriodical() || !readingOrder_) return false;
    return readingOrder_->getName() == qzsdk::qzSymbol("default_fixed_reading_order");
}

// An empty family keeps the font family and sets only the size, in pixels. Without render
// properties the call does nothing.
void DocRenderImpl::setFont(const std::string& family, int size) {
    const std::shared_ptr<RenderPropertyList>& properties = shared_->renderProperties;
    if (!properties) return;
    if (!family.empty()) {
        properties->setProperty(
            qzsdk::qzSymbol("font_family"),
            qzsdk::PropertyValue::fromString(family.c_str(), static_cast<int>(family.size())),
            false);
    }
    properties->setProperty(qzsdk::qzSymbol("font_size"),
                            qzsdk::PropertyValue::fromInt(size, qzsdk::PropertyValue::px), false);
}

// When the result is not Success the array is left untouched. Insets of 10 left, 20 top, 30 right
// and 40 bottom come out as 20, 40, 10, 30.
int DocRenderImpl::getPageInsets(float insets[4]) const {
    IDocument* document = shared_->document;
    if (document != nullptr && document->hasContinuousPopupProgression()) {
        return SessionResult::FormatNotSupported;
    }
    const std::shared_ptr<RenderDocPage> page = getCurrentPage().getRenderDocPage();
    std::array<float, 4> own{};  // left, top, right, bottom
    if (!page || !page->getContentInsets(own)) return SessionResult::Failure;
    // Handed out top, bottom, left, right.
    insets[0] = own[1];
    insets[1] = own[3];
    insets[2] = own[0];
    insets[3] = own[2];
    return SessionResult::Success;
}

// Weighs the width left between the margins against the font size. A 600 px page with 16 px text
// and margins of 180 px each leaves 240, and 240 / (11.93 * 16) is about 1.26, below 1.321, so it
// is too narrow. Margins of 150 px leave 300, about 1.57, which is enough.
bool DocRenderImpl::isMarginTooNarrow() const {
    const LayoutSettings& layout = *shared_->layoutSettings;
    double size = 0.0;
    double left = 0.0;
    double right = 0.0;
    // A missing font size, page width or margin answers false, as there is nothing to measure. The
    // size has to be above 0 because it divides below.
    if (!layout.fontSizeInPixels(size) || !(size > 0.0) || !layout.pageWidth.set ||
        !layout.getMargin(Margin::Left, left, SettingUnit::Pixels) ||
        !layout.getMargin(Margin::Right, right, SettingUnit::Pixels)) {
        return false;
    }
    qzsdk::IDigitalBook* book = getDigitalBook();
    if (book != nullptr && shared_->renderProperties && shared_->renderProperties->getProperties()) {
        const qzsdk::PropertyValue tag =
            shared_->renderProperties->getProperties()->getProperty(qzsdk::qzSymbol("language"));
        int length = 0;
        const char* text = tag.isString() ? tag.asRawString(book->getStringTable(), length) : nullptr;
        if (text != nullptr && length > 0) {
            const std::string language(text, static_cast<size_t>(length));
            // Chinese and Japanese text is left out of the measure: the answer is false however
            // wide the margins are.
            if (Language::isChineseOrJapanese(Language::lookup(language.c_str()))) return false;
        }
    }
    return (layout.pageWidth.value - left - right) / (kCharsPerEm * size) < kNarrowestLine;
}

bool DocRenderImpl::isDebugOverlayOn() const { return isDebugFlagEnabled(kDebugOverlayFlag); }

}  // namespace qz
