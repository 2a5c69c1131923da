// The container viewer: the component's properties, its text sizes and zoom limits, its first
// view and opening glide, and the settings it absorbs or closes for.
#include "qz/render/document/ComponentViewerContainer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/Structure.h"
#include "qz/render/kinds/ViewerBar.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/settings/CustomColorTheme.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/PanZoomViewport.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/base/SessionResult.h"
#include "qz/render/settings/SettingTypes.h"
#include "qz/render/tree/PageQueries.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "model/IBookPositionInfo.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

// An offset this close to a whole pixel, or content this close to the viewer's size, counts as
// equal, so that float noise in scaled sizes does not shift the view.
constexpr double kBoxTolerance = 1e-4;
constexpr double kDefaultPoints = 12.0;
constexpr double kEnlargeByPoints = 2.0;
// The minimum scale lets the content shrink to 95 percent of the page, while the first view fits
// it to 98 percent, so a view fitted this way opens slightly above the minimum.
constexpr double kFitShare = 0.95;
constexpr double kInitialFitShare = 0.98;
constexpr double kThirdOfScreen = 0.33;
constexpr double kNudgeShare = 0.01;

// Spacing removed from the viewer's duplicate of the component, since it has the page to itself.
constexpr qzsdk::SymbolID kBoxSpacing[] = {
    qzsdk::qzSymbol("padding_top"),  qzsdk::qzSymbol("padding_bottom"),
    qzsdk::qzSymbol("padding_left"), qzsdk::qzSymbol("padding_right"),
    qzsdk::qzSymbol("margin_top"),   qzsdk::qzSymbol("margin_bottom"),
    qzsdk::qzSymbol("margin_left"),  qzsdk::qzSymbol("margin_right")};
constexpr qzsdk::SymbolID kBoxMinWidth = qzsdk::qzSymbol("min_width");
constexpr qzsdk::SymbolID kBoxMaxWidth = qzsdk::qzSymbol("max_width");
constexpr qzsdk::SymbolID kBoxMinHeight = qzsdk::qzSymbol("min_height");
constexpr qzsdk::SymbolID kBoxMaxHeight = qzsdk::qzSymbol("max_height");
constexpr qzsdk::SymbolID kBoxAlign = qzsdk::qzSymbol("box_align");
constexpr qzsdk::SymbolID kBoxLeft = qzsdk::qzSymbol("left");
constexpr qzsdk::SymbolID kBoxColumns = qzsdk::qzSymbol("column_count");
constexpr qzsdk::SymbolID kBoxGrid = qzsdk::qzSymbol("grid_system");
// What a settings change may touch and still leave the viewer open.
constexpr qzsdk::SymbolID kBoxAbsorbed[] = {
    qzsdk::qzSymbol("width"),         qzsdk::qzSymbol("PRIVATE_view_width"),
    qzsdk::qzSymbol("height"),        qzsdk::qzSymbol("PRIVATE_view_height"),
    qzsdk::qzSymbol("padding_top"),   qzsdk::qzSymbol("padding_left"),
    qzsdk::qzSymbol("padding_right"), qzsdk::qzSymbol("padding_bottom"),
    qzsdk::qzSymbol("margin_top"),    qzsdk::qzSymbol("margin_left"),
    qzsdk::qzSymbol("margin_bottom"), qzsdk::qzSymbol("margin_right"),
    qzsdk::qzSymbol("font_size"),     qzsdk::qzSymbol("column_count")};
// applyLayoutSettings reads the new viewer size from these two properties.
constexpr qzsdk::SymbolID kBoxViewWidth = qzsdk::qzSymbol("PRIVATE_view_width");
constexpr qzsdk::SymbolID kBoxViewHeight = qzsdk::qzSymbol("PRIVATE_view_height");
// Kept as text because these names are looked up in the book's symbol table at run time, unlike
// the symbols above.
constexpr const char* kBoxPageMargins[] = {"pageMarginLeft", "pageMarginTop", "pageMarginRight",
                                           "pageMarginBottom"};

// Rounded down, but a value just below the next whole number is rounded up.
float roundViewerOffset(double value) {
    // 7.99995 gives 8, 7.5 gives 7 and -3.5 gives -4. A whole number has a difference of 0, misses
    // the test and comes back unchanged from floor.
    const double up = std::ceil(value);
    if (up - value > 0.0 && up - value < kBoxTolerance) return static_cast<float>(up);
    return static_cast<float>(std::floor(value));
}

}  // namespace

// The base class is built first and reads the flags from config, which is still full because
// config_ takes it over only afterwards; a null config gives true and false for the flags and then
// the fallback configuration. The order in the body matters too: the enlarged text size comes from
// the font size found at opening, which initViewerSettings then replaces with the configured base
// size. No page is laid out here; zoom limits and the first view wait for buildComponentPage.
ContainerViewer::ContainerViewer(std::unique_ptr<ContainerViewerConfig> config,
                                 const std::shared_ptr<qzsdk::IStructure>& structure,
                                 const Rectangle& sourceRect, DocRenderImpl& parent,
                                 std::shared_ptr<RenderDocSection> section)
    : MapComponentRender(parent, std::move(section), sourceRect,
                         config ? config->showViewerControls : true,
                         config ? config->ownLayoutSettings : false),
      config_(config ? std::move(config) : ContainerViewerConfig::fallback()) {
    // The property changes that follow go to a duplicate, not to the structure the caller passed
    // in.
    if (structure) component_ = structure->duplicate();
    prepareComponentProperties();
    computeEnlargedTextSize();
    initViewerSettings();
    setDecorationProvider(config_->decorationProvider);
    // Without a structure there is no element to report, so the callback is skipped.
    if (config_->onOpen && component_)
        config_->onOpen(component_->getElementID(), config_->loadingMode);
    setInheritedProperties(config_->inheritedProperties);
}

// onClose runs first, while the component and the base renderer still exist.
ContainerViewer::~ContainerViewer() {
    if (config_ && config_->onClose) config_->onClose();
    config_.reset();
    component_.reset();
}

void ContainerViewer::prepareComponentProperties() {
    if (!component_ || !component_->getPropertyList()) return;
    qzsdk::__PropertyList& list = *component_->getRawPropertyList();
    for (qzsdk::SymbolID name : kBoxSpacing) list.unsetProperty(name, false);
    // The limits along the lines of text go, so that the configured available size decides the
    // line length: heights for vertical text, widths for horizontal. The limits across the lines
    // stay.
    if (config_->verticalLayout) {
        list.unsetProperty(kBoxMinHeight, false);
        list.unsetProperty(kBoxMaxHeight, false);
    } else {
        list.unsetProperty(kBoxMinWidth, false);
        list.unsetProperty(kBoxMaxWidth, false);
    }
    list.setProperty(kBoxAlign, qzsdk::PropertyValue::fromSymbol(kBoxLeft));
    list.setProperty(kBoxColumns, qzsdk::PropertyValue::fromInt(1, qzsdk::PropertyValue::px));
    // Replaced where the component already has one, not added to a component without it.
    if (list.hasProperty(kBoxGrid, false))
        list.setProperty(kBoxGrid, qzsdk::PropertyValue::fromString("", 0));
    // Runs last, so the configuration can override what was set above.
    if (config_->adjustProperties) config_->adjustProperties(list);
}

// Returns 0 when there are no settings or the conversion fails. setZoomLimits therefore tests its
// base size before dividing by it.
double ContainerViewer::pointsToPixels(double points) const {
    const auto settings = getLayoutSettings();
    double out = 0.0;
    if (!settings || !settings->toPixels(points, out, SettingUnit::Points)) return 0.0;
    return out;
}

// The size that text should reach in the first view: the current font size plus 2 points, so 10
// points become 12. An unset or unconvertible size counts as 12 points and gives 14. The result is
// stored in pixels for computeInitialScale.
void ContainerViewer::computeEnlargedTextSize() {
    const auto settings = getLayoutSettings();
    double points = kDefaultPoints;
    if (settings && settings->fontSize.set) {
        double converted = 0.0;
        if (settings->convert(settings->fontSize.value, converted, settings->fontSize.unit,
                              SettingUnit::Points)) {
            points = converted;
        }
    }
    enlargedTextPx_ = pointsToPixels(points + kEnlargeByPoints);
}

// The component is laid out at the configured base size, and larger or smaller text then comes
// from zooming. Settings are changed as copies and handed directly to DocRenderImpl, past the
// overrides of the viewer classes.
void ContainerViewer::initViewerSettings() {
    const auto current = getLayoutSettings();
    if (!current) return;
    LayoutSettings layout(*current);
    if (!(layout.fontSize.set && layout.fontSize.unit == SettingUnit::Points &&
          layout.fontSize.value == config_->baseFontSize)) {
        layout.fontSize.assign(config_->baseFontSize, SettingUnit::Points);
    }
    RenderSettings render(*getRenderSettings());
    if (render.colorTheme) {
        // The theme is held by a shared pointer, so it is copied before being changed; other
        // holders keep theirs as it was.
        auto theme = std::make_shared<CustomColorTheme>(*render.colorTheme);
        // Table colours: the contrast rules apply even on a white page.
        if (config_->tableColours) theme->setForceAdjust(true);
        render.colorTheme = std::move(theme);
    }
    layout.setFeatureEnabled(false);
    DocRenderImpl::setLayoutSettings(layout);
    DocRenderImpl::setRenderSettings(render);
}

void ContainerViewer::setPanLock(bool on) {
    const auto& handler = getPanZoomHandler();
    if (!handler) return;
    // Holding the view: no glide continues after the reader lets go.
    handler->setClampingEnabled(on);
    // Sending the view to the offset it was already heading for, at its present scale, replaces a
    // running glide. Turning the lock off does not move the view.
    if (on) handler->animateTo(handler->getTargetOffset(), handler->getScale(), 0, false);
}

// Whatever the container, the answer is the full viewport.
std::pair<float, float> ContainerViewer::getComponentSize(const Container& container) {
    (void)container;
    return {getViewportWidth(), getViewportHeight()};
}

bool ContainerViewer::isFeatureEnabled(int kind) const {
    (void)kind;
    return false;
}

// The sizes passed in are ignored in favour of the configured ones. After the base class has built
// the page the order is fixed: the zoom limits feed the initial scale, the scale feeds the initial
// offset, and the opening motion ends at both.
std::shared_ptr<RenderDocPage> ContainerViewer::buildComponentPage(
    const std::shared_ptr<LayoutState>& state, LayoutResult& result, float width, bool useWidth,
    float height, bool useHeight) {
    (void)width, (void)useWidth, (void)height, (void)useHeight;
    auto page = MapComponentRender::buildComponentPage(
        state, result, config_->availableWidth, config_->useAvailableWidth,
        config_->availableHeight, config_->useAvailableHeight);
    if (!page) return page;
    // The old overlay is released before the switch changes, and an unchanged switch leaves the
    // overlay alone.
    if (config_->pageOverlay != page->getOverlaySwitch()) {
        page->releaseOverlay();
        page->setOverlaySwitch(config_->pageOverlay);
    }
    if (const auto settings = getLayoutSettings()) setZoomLimits(*settings);
    setUpInitialView(page);
    if (config_->loadingMode != kViewerOpenedByAffordance) playOpeningMotion();
    return page;
}

// Turns text sizes into scales relative to the base size. With a base of 16 pixels, a minimum of
// 12, a maximum of 40, a 600 by 800 page and content of 1200 by 400, the lower limit is the least
// of 0.475, 1.9 and 0.75, so 0.475, and the upper is 40 / 16 = 2.5. Without a base size or content
// the earlier limits stay.
void ContainerViewer::setZoomLimits(const LayoutSettings& settings) {
    const double w = settings.pageWidth.set ? settings.pageWidth.value : 0;
    const double h = settings.pageHeight.set ? settings.pageHeight.value : 0;
    const double minPx = pointsToPixels(config_->minFontSize);
    const double maxPx = pointsToPixels(config_->maxFontSize);
    const double basePx = pointsToPixels(config_->baseFontSize);
    const auto [contentWidth, contentHeight] = getContentSize();
    if (!(basePx > 0.0) || !(contentWidth > 0.0f) || !(contentHeight > 0.0f)) return;
    const double low = std::min(minPx, basePx);
    // The largest text is at least the base size, but is then held to a third of the page's
    // shorter side, which wins when the two conflict.
    const double high = std::min(std::max(maxPx, basePx), kThirdOfScreen * std::min(w, h));
    const double least =
        std::min({w * kFitShare / contentWidth, h * kFitShare / contentHeight, low / basePx});
    setMinScale(least);
    maxZoom_ = high / basePx;
    setMaxScale(maxZoom_);
    const auto& handler = getPanZoomHandler();
    if (!handler) return;
    handler->setMinimumScale(least);
    handler->setMaximumScale(maxZoom_);
    const double scale = handler->getScale();
    // A view already outside the new limits is brought back to the nearer one.
    if (scale < least) handler->zoomTo(least, Point{}, 0, false);
    if (scale > maxZoom_) handler->zoomTo(maxZoom_, Point{}, 0, false);
}

// Takes the smallest of three scales: the maximum zoom, the fit along the lines and the one that
// brings text to the enlarged size. With a maximum of 2.5, 1200 of content in 600 of screen (0.49)
// and text going from 16 to 20 pixels (1.25), the result is 0.49. The minimum scale is applied
// last and overrides all three.
double ContainerViewer::computeInitialScale() const {
    const auto settings = getLayoutSettings();
    double fontPx = kDefaultPoints;
    if (settings) settings->fontSizeInPixels(fontPx);
    const ViewerRegion region = getViewerRegion();
    // On an odd side the screen is turned a quarter, so the lines run along its height and the
    // sizes swap axes.
    const bool turned = region.side() % 2 == 1;
    const double extent = turned ? region.rect().height : region.rect().width;
    const auto [contentWidth, contentHeight] = getContentSize();
    const double content = turned ? contentHeight : contentWidth;
    double scale = maxZoom_;
    if (content > 0.0) scale = std::min(scale, extent * kInitialFitShare / content);
    if (fontPx > 0.0) scale = std::min(scale, enlargedTextPx_ / fontPx);
    return std::max(scale, getMinScale());
}

// Needs the limits from setZoomLimits. The offset is computed last because it uses both the
// initial scale and the target rectangle.
void ContainerViewer::setUpInitialView(const std::shared_ptr<RenderDocPage>& page) {
    initialScale_ = computeInitialScale();
    if (const auto& handler = getPanZoomHandler()) {
        handler->setZoomSteps(initialScale_, 2.0 * initialScale_);
    }
    if (config_->targetArea) targetRect_ = config_->targetArea(page);
    initialOffset_ = computeInitialOffset();
}

// Works in inline and block axes and maps back to x and y at the end. Content and target are
// multiplied by the initial scale because offsets are in screen pixels.
Point ContainerViewer::computeInitialOffset() const {
    const int side = getViewerRegion().side();
    const bool turned = side % 2 == 1;
    // Turned a quarter to the right or upside down, the block axis runs towards the origin.
    const bool backwards = side == 1 || side == 2;
    const auto [contentWidth, contentHeight] = getContentSize();
    const double inlineContent = (turned ? contentHeight : contentWidth) * initialScale_;
    const double blockContent = (turned ? contentWidth : contentHeight) * initialScale_;
    const double inlineViewer = turned ? getViewportHeight() : getViewportWidth();
    const double blockViewer = turned ? getViewportWidth() : getViewportHeight();
    const double targetStart = (turned ? targetRect_.left() : targetRect_.top()) * initialScale_;
    const double targetEnd = (turned ? targetRect_.right() : targetRect_.bottom()) * initialScale_;
    // Centres the content along the lines; content of 588 in a viewer of 600 gives -6, a margin of
    // 6 before it.
    const double along = (inlineContent - inlineViewer) / 2.0;
    const double across =
        firstBlockOffset(backwards, targetStart, targetEnd, blockContent, blockViewer);
    const float x = roundViewerOffset(turned ? across : along);
    const float y = roundViewerOffset(turned ? along : across);
    return {x, y};
}

double ContainerViewer::firstBlockOffset(bool backwards, double targetStart, double targetEnd,
                                         double content, double viewer) {
    // Content of 400 in a viewer of 1000 gives -300. Content of 3000 with its target at 2500 stops
    // at 2000, the last full screen. Backwards, a target ending at 2500 gives 1500 and one ending
    // at 600 gives 0.
    if (content + kBoxTolerance < viewer) return (content - viewer) / 2.0;
    return backwards ? std::max(targetEnd - viewer, 0.0) : std::min(targetStart, content - viewer);
}

Point ContainerViewer::computeStartOffset() const {
    // The upper bound is raised to the minimum scale because std::clamp requires bounds in order,
    // and a small page can push the maximum zoom below the minimum.
    const double fit = std::clamp(getPageScale(), getMinScale(), std::max(getMinScale(), maxZoom_));
    const auto [contentWidth, contentHeight] = getContentSize();
    const Rectangle& source = getSourceRect();
    // A rectangle of negative height has its upper edge at y plus height.
    const double top =
        targetRect_.height < 0.0f ? targetRect_.y + targetRect_.height : targetRect_.y;
    // Puts the content's centre over that of the source rectangle, and the target's top at the
    // source's top. Content 1200 wide at scale 0.5 over a source 400 wide at x 100 gives (600 -
    // 400) / 2 - 100 = 0: both centres are at 300.
    return {static_cast<float>((contentWidth * fit - source.width) / 2.0 - source.x),
            static_cast<float>(top * fit - source.y)};
}

// Places the view over the component's spot on the page, then zooms to the first view. It runs
// from the built state and leaves that state before moving, so a second call does nothing until
// the state is set back.
void ContainerViewer::playOpeningMotion() {
    if (getViewState() != kBuilt) return;
    const Point start = computeStartOffset();
    Point target = initialOffset_;
    const auto [contentWidth, contentHeight] = getContentSize();
    const float nudge = static_cast<float>(kNudgeShare * getViewportWidth());
    // What remains of the content below the first view. If there is some, the end point moves 1
    // percent of the viewport width further down, otherwise the same distance up; initialOffset_
    // itself is unchanged.
    const double room = contentHeight * initialScale_ - getViewportHeight() - target.y;
    target.y += room > kBoxTolerance ? nudge : -nudge;
    (void)contentWidth;
    const ComponentViewerLoadingMode mode = config_->loadingMode;
    if (mode != kViewerOpenedByDoubleTap && mode != kViewerOpenedByPinch &&
        mode != kViewerOpenedByRenderer) {
        return;
    }
    setViewState(kUserZoom);
    if (const auto& handler = getPanZoomHandler()) {
        handler->animateTo(start, getFitScale(), 0, false);
    }
    zoomAt({roundViewerOffset(target.x), roundViewerOffset(target.y)}, initialScale_);
}

// Both paths return true: a position outside the page is handled by closing towards it, which the
// parent learns from the exit record.
bool ContainerViewer::goToPosition(const qzsdk::Position& position) {
    const auto page = getCurrentPage().getRenderDocPage();
    if (page && page->containsPosition(position)) return DocRenderImpl::goToPosition(position);
    closeTowards(position);
    return true;
}

bool ContainerViewer::rangeOnPage(const qzsdk::Position& first, const qzsdk::Position& last) const {
    const auto page = getCurrentPage().getRenderDocPage();
    if (!page || !page->getPositionSet()) return false;
    std::shared_ptr<qzsdk::IBookPositionInfo> info = page->getPositionInfo();
    qzsdk::IDigitalBook* book = getDigitalBook();
    // The page's own position info is preferred and the book's is the fallback. With neither, the
    // range counts as not shown.
    if (!info && (book == nullptr || book->getBookPositionInfo(info) != 0 || !info)) return false;
    qzsdk::__PositionSet range;
    if (info->getPositionRanges(first, last, range) != 0) return false;
    return PositionSetUtils::intersects(&range, page->getPositionSet().get());
}

// Unlike goToPosition, a position outside the page leaves the viewer open and returns false.
bool ContainerViewer::showPositionInView(const qzsdk::Position& position) {
    DocumentPage page = getCurrentPage();
    const auto rendered = page.getRenderDocPage();
    if (!rendered || !rendered->containsPosition(position)) return false;
    page.showPosition(position);
    finishPageRender(false);
    return true;
}

void ContainerViewer::invalidate(const qzsdk::__PositionSet& changed) {
    if (const auto page = getCurrentPage().getRenderDocPage()) page->refreshOverlay();
    DocRenderImpl::invalidate(changed);
}

// True means close. A viewer already closing answers false, invalid settings answer true, and
// settings with an equivalent layout need no work. Otherwise the differences are listed, those the
// viewer can absorb are struck out, and anything left closes it; a failed apply closes it as well.
bool ContainerViewer::layoutSettingsChanged(const LayoutSettings& settings) {
    if (getExitRecord().exitState != ViewerExitRecord::kOpen) return false;
    if (!settings.isValid()) return true;
    const auto current = getLayoutSettings();
    if (!current || settings.isLayoutEquivalent(*current, false)) return false;
    qzsdk::__PropertyList changes(getDigitalBook());
    if (!settings.toPropertyList(current.get(), changes)) return false;
    for (qzsdk::SymbolID name : kBoxAbsorbed) changes.unsetProperty(name, false);
    if (!changes.nothingSet()) {
        // Without a book or symbol table the page margins cannot be struck out, so a change in
        // them closes the viewer.
        if (qzsdk::ISymbolTable* symbols =
                getDigitalBook() ? getDigitalBook()->getSymbolTable() : nullptr) {
            for (const char* margin : kBoxPageMargins) {
                changes.unsetProperty(
                    symbols->stringToSymbol(margin, static_cast<int>(std::strlen(margin))), false);
            }
        }
    }
    if (!changes.nothingSet()) return true;
    return applyLayoutSettings(settings) != SessionResult::Success;
}

// Resizes the page already built instead of laying it out again. The current settings must exist,
// which layoutSettingsChanged checks before calling.
int ContainerViewer::applyLayoutSettings(const LayoutSettings& settings) {
    if (!settings.isValid()) return SessionResult::InvalidLayoutSettings;
    const auto& handler = getPanZoomHandler();
    // Taken before the resize, so that the same point can be centred again afterwards.
    const Point centre = handler ? handler->getViewCentre() : Point{};
    qzsdk::__PropertyList list(getDigitalBook());
    settings.toPropertyList(nullptr, list);
    const auto page = getCurrentPage().getRenderDocPage();
    const float pageWidth = page ? page->getWidth() : 0.0f;
    const float pageHeight = page ? page->getHeight() : 0.0f;
    const qzsdk::PropertyValue w = list.getProperty(kBoxViewWidth);
    const qzsdk::PropertyValue h = list.getProperty(kBoxViewHeight);
    const float width = w.isNumber() ? w.asFloat() : pageWidth;
    const float height = h.isNumber() ? h.asFloat() : pageHeight;
    // Starts from the viewer's own settings and takes over just the page size and margins. A new
    // font size or column count is thus absorbed by being left out, and the base size behind the
    // zoom limits holds.
    auto own = std::make_shared<LayoutSettings>(*getLayoutSettings());
    own->pageWidth.assign(static_cast<int>(width));
    own->pageHeight.assign(static_cast<int>(height));
    for (int margin :
         {Margin::LeftSecond, Margin::TopSecond, Margin::RightSecond, Margin::BottomSecond}) {
        double value = 0.0;
        if (settings.getMargin(static_cast<Margin::en>(margin), value, SettingUnit::Pixels)) {
            own->setMargin(static_cast<Margin::en>(margin), value, SettingUnit::Pixels);
        }
    }
    getSharedState()->layoutSettings = own;
    if (page) page->setSize(width, height);
    if (handler) handler->centreOn(centre, 0, false);
    // Must follow the storing of the new settings, because the limits convert points to pixels
    // through them.
    setZoomLimits(settings);
    if (handler) {
        // The first view's scale may lie outside the new limits, so the zoom steps use a bounded
        // copy and initialScale_ keeps its value.
        const double reset = std::max(getMinScale(), std::min(initialScale_, maxZoom_));
        handler->setZoomSteps(reset, 2.0 * reset);
    }
    if (ComponentViewerBar* bar = getViewerBar()) layOutViewerBar(*own, *bar);
    return SessionResult::Success;
}

}  // namespace qz
