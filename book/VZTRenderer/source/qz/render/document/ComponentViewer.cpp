// The component viewer's construction, layout of its one page, settings, bar hooks and close
// protocol.
#include "qz/render/document/ComponentViewer.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

#include "model/Structure.h"
#include "qz/graphics/Canvas.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/kinds/ViewerBar.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/RenderConditionContext.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/document/SectionPageCache.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/base/SessionResult.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/text/TextWrapper.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

constexpr qzsdk::SymbolID kViewerLtr = qzsdk::qzSymbol("ltr");
constexpr qzsdk::SymbolID kViewerBidi = qzsdk::qzSymbol("bidi_direction");
constexpr qzsdk::SymbolID kViewerAnnotations = qzsdk::qzSymbol("annotations");
constexpr qzsdk::SymbolID kViewerAltContent = qzsdk::qzSymbol("alt_content");
constexpr qzsdk::SymbolID kViewerStoryline = qzsdk::qzSymbol("PRIVATE_is_storyline_content");
constexpr qzsdk::SymbolID kViewerFooterOverlay = qzsdk::qzSymbol("qz.footer_overlay");
constexpr qzsdk::SymbolID kViewerHeaderOverlay = qzsdk::qzSymbol("qz.header_overlay");
constexpr qzsdk::SymbolID kViewerDisabled = qzsdk::qzSymbol("disabled");
constexpr qzsdk::SymbolID kViewerTableViewer = qzsdk::qzSymbol("qz.table_viewer");
constexpr int kSmallScreenInches = 6;
// A label's line box as a share of its font size.
constexpr double kViewerLabelLine = 1.4;
constexpr qzsdk::SymbolID kViewerPagePaddings[] = {
    qzsdk::qzSymbol("padding_top"), qzsdk::qzSymbol("padding_left"),
    qzsdk::qzSymbol("padding_bottom"), qzsdk::qzSymbol("padding_right")};

// Whether an entry of the structure's annotations carries alternate content.
bool hasAlternateContent(const qzsdk::__PropertyList& list) {
    const qzsdk::PropertyValue annotations = list.getProperty(kViewerAnnotations);
    const std::vector<qzsdk::PropertyValue>* entries = nullptr;
    if (!annotations.asList(&entries) || entries == nullptr) return false;
    for (const qzsdk::PropertyValue& entry : *entries) {
        const auto inner = entry.asPropertyList();
        if (inner && inner->hasProperty(kViewerAltContent, false)) return true;
    }
    return false;
}

}  // namespace

void fitViewerLabel(__TextWrapper& wrapper, double fontPx, float width, int dpi) {
    if (!(fontPx > 0.0) || !(width > 0.0f)) return;
    wrapper.setSize(width, std::ceil(fontPx * kViewerLabelLine), dpi);
    wrapper.layout();
}

float viewerMarginPixels(const LayoutSettings& settings, int margin) {
    double value = 0.0;
    if (!settings.getMargin(static_cast<Margin::en>(margin), value, SettingUnit::Pixels)) return 0.0f;
    return static_cast<float>(value);
}

std::shared_ptr<SharedRenderState> makeViewerRenderState(const DocRenderImpl& parent) {
    const auto& from = parent.getSharedState();
    auto state = std::make_shared<SharedRenderState>();
    state->document = from->document;
    state->layoutSettings = std::make_shared<LayoutSettings>(*from->layoutSettings);
    state->renderSettings = std::make_shared<RenderSettings>(*from->renderSettings);
    state->experienceSettings = std::make_shared<ExperienceSettings>(*from->experienceSettings);
    state->renderProperties = from->renderProperties;
    state->pluginsEnabled = from->pluginsEnabled;
    state->stringProvider = from->stringProvider;
    // The viewer's pages are its own: no page notices reach the parent's observers.
    state->navigationHandlers = std::make_shared<NavHandlers>();
    return state;
}

ComponentRender::ComponentRender(DocRenderImpl& parent, std::shared_ptr<RenderDocSection> section,
                                 bool showViewerControls, bool ownLayoutSettings)
    : DocRenderImpl(parent.getDocument(), *parent.getLayoutSettings(), *parent.getRenderSettings(),
                    *parent.getExperienceSettings(), parent.getReadingOrder(), true,
                    makeViewerRenderState(parent), false),
      section_(std::move(section)),
      showViewerControls_(showViewerControls),
      ownLayoutSettings_(ownLayoutSettings),
      bidiDirection_(kViewerLtr) {
    getSharedState()->rootKey.owner = this;
    getSharedState()->generationKey.owner = this;
    setViewerOption(parent.getViewerOption());
    if (section_) sectionName_ = section_->getSectionName();
    const auto canvas = parent.getCanvas();
    if (canvas) {
        viewportHeight_ = static_cast<float>(canvas->height());
        viewportWidth_ = static_cast<float>(canvas->width());
        if (!ownLayoutSettings_) setCanvas(canvas);
    }
    rootProperties_ = std::make_shared<RenderPropertyList>(getDigitalBook());
}

ComponentRender::~ComponentRender() {
    inheritedProperties_.reset();
    rootProperties_.reset();
    viewerBar_.reset();
    section_.reset();
}

void ComponentRender::setViewerBar(std::unique_ptr<ComponentViewerBar> bar) {
    viewerBar_ = std::move(bar);
}

void ComponentRender::setSection(std::shared_ptr<RenderDocSection> section) {
    section_ = std::move(section);
    sectionName_ = section_ ? section_->getSectionName() : 0;
}

std::shared_ptr<RenderDocSection> ComponentRender::getSectionRender(qzsdk::SymbolID name) const {
    return name == sectionName_ ? section_ : nullptr;
}

qzsdk::SymbolID ComponentRender::getSectionIdForNumber(int number, bool skip) const {
    (void)number;
    return skip ? 0 : sectionName_;
}

int ComponentRender::renderPage(const RenderSettings& settings) {
    return renderComponentPage(settings);
}

int ComponentRender::renderComponentPage(const RenderSettings& settings) {
    const int result = DocRenderImpl::renderPage(settings);
    const auto canvas = getCanvas();
    if (viewerBar_ && canvas) {
        canvas->setColorTheme(settings.colorTheme);
        viewerBar_->draw(*canvas);
    }
    return result;
}

int ComponentRender::setRenderSettings(const RenderSettings& settings) {
    const int result = DocRenderImpl::setRenderSettings(settings);
    layoutComponent();
    return result;
}

int ComponentRender::setLayoutSettings(const LayoutSettings& settings) {
    try {
        auto copy = std::make_shared<LayoutSettings>(settings);
        if (!ownLayoutSettings_) {
            if (!settings.isValid()) return SessionResult::InvalidLayoutSettings;
            getSharedState()->layoutSettings = copy;
        }
        if (viewerBar_) layOutViewerBar(*getLayoutSettings(), *viewerBar_);
        const int applied = DocRenderImpl::setLayoutSettings(*copy);
        if (applied != SessionResult::Success) return applied;
        layoutComponent();
        return SessionResult::Success;
    } catch (const QZException& e) {
        return e.code;
    } catch (const std::invalid_argument&) {
        return SessionResult::InvalidArgument;
    } catch (const std::bad_alloc&) {
        return SessionResult::OutOfMemory;
    } catch (...) {
        return SessionResult::Failure;
    }
}

bool ComponentRender::closeTopViewer() {
    requestClose(false, 0);
    return true;
}

bool ComponentRender::closeAllViewers() {
    requestClose(true, 0);
    return true;
}

bool ComponentRender::handleReaderEvent(const LocationEvent& event) {
    return handleComponentEvent(event, false);
}

bool ComponentRender::handleComponentEvent(const LocationEvent& event, bool barActive) {
    if (handleBarEvent(event, barActive)) return true;
    // Then the viewer page's content, as the document renderer offers events to its page.
    LocationEvent copy(event);
    return DocRenderImpl::handleReaderEvent(copy);
}

bool ComponentRender::handleBarEvent(const LocationEvent& event, bool barActive) {
    if (!viewerBar_) return false;
    switch (viewerBar_->hitTest(event)) {
        case ComponentViewerBar::kBack:
            requestClose(false, 0);
            return true;
        case ComponentViewerBar::kClose:
            if (barActive) requestClose(true, 0);
            return true;
        case ComponentViewerBar::kOnBar:
            return true;
        default:
            return false;
    }
}

void ComponentRender::requestClose(bool closeParent, int reason) {
    (void)reason;
    exit_.exitState = ViewerExitRecord::kClosing;
    exit_.closeParent = closeParent;
    exit_.navigateOnClose = false;
}

void ComponentRender::closeTowards(const qzsdk::Position& position) {
    exit_.exitState = ViewerExitRecord::kClosing;
    exit_.closeParent = true;
    exit_.navigateOnClose = true;
    exit_.target = position;
}

void ComponentRender::closeChainWith(const ViewerExitRecord& inner) {
    exit_.exitState = ViewerExitRecord::kClosed;
    exit_.closeParent = true;
    exit_.navigateOnClose = inner.navigateOnClose;
    exit_.target = inner.target;
}

int ComponentRender::numberPages(const std::shared_ptr<PageStateSet>& pageSet) {
    (void)pageSet;
    return 1;
}

ComponentRender::StructurePtr ComponentRender::resolveConditions(
    const std::shared_ptr<LayoutState>& layoutState, const StructurePtr& structure) {
    const auto section = layoutState ? layoutState->getSection() : nullptr;
    if (!structure || !section || !section->getPropertyList()) return structure;
    // Inside a viewer, content may choose other properties and alternate content.
    section->getPropertyList()->setProperty(kViewerTableViewer, qzsdk::PropertyValue::True, false);
    const RenderConditionContext context(layoutState, section->getPropertyList());
    StructurePtr resolved = structure->cloneResolved(&context);
    return resolved ? resolved : structure;
}

std::shared_ptr<RenderPropertyList> ComponentRender::copyInheritedChain(
    const std::shared_ptr<RenderPropertyList>& pageList) const {
    std::shared_ptr<RenderPropertyList> first;
    std::shared_ptr<RenderPropertyList> previous;
    qzsdk::IDigitalBook* book = getDigitalBook();
    for (auto list = inheritedProperties_; list && list->getParent(); list = list->getParent()) {
        auto copy = std::make_shared<RenderPropertyList>(nullptr, qzsdk::createNewPropertyList(book));
        copy->applyProperties(list, false);
        if (previous) previous->setParent(copy);
        if (!first) first = copy;
        previous = copy;
    }
    if (!previous) return pageList;
    previous->setParent(pageList);
    return first;
}

void ComponentRender::configureOverlays(const std::shared_ptr<PageStateSet>& pageSet) {
    const auto page = pageSet ? pageSet->getPage(true) : nullptr;
    if (!page) return;
    const qzsdk::PropertyValue off = qzsdk::PropertyValue::fromSymbol(kViewerDisabled);
    page->getOrientedProperties().setProperty(kViewerFooterOverlay, off, true);
    page->getOrientedProperties().setProperty(kViewerHeaderOverlay, off, true);
}

std::shared_ptr<RenderDocPage> ComponentRender::buildComponentPage(
    const std::shared_ptr<LayoutState>& layoutState, LayoutResult& layoutResult, float width,
    bool useWidth, float height, bool useHeight) {
    StructurePtr structure = getComponentStructure();
    const auto section = layoutState ? layoutState->getSection() : nullptr;
    if (!structure || !section) return nullptr;
    // A viewer page spans the section's page size; without page margins when asked.
    if (zeroPageMargins_ && section->getPropertyList()) {
        const qzsdk::PropertyValue none = RenderDocPage::makeLengthPropertyValue(0.0f, 0);
        for (qzsdk::SymbolID side : kViewerPagePaddings) {
            section->getPropertyList()->setProperty(side, none, false);
        }
    }
    auto page = RenderDocPage::make(section, false);
    if (structure->getPropertyList() && hasAlternateContent(*structure->getPropertyList())) {
        structure = resolveConditions(layoutState, structure);
    }
    structure->getRawPropertyList()->setProperty(kViewerStoryline, qzsdk::PropertyValue::True);
    float contentWidth = 0.0f;
    float contentHeight = 0.0f;
    page->computeContentArea(contentWidth, contentHeight);
    const float w = useWidth ? width : contentWidth;
    const float h = useHeight ? height : contentHeight;
    // The component flows into a plain container of the page as the one structure of the
    // section's story, as a story's structures flow into their page template.
    auto holder = std::make_shared<qzsdk::Structure>(section->getBook().get(), 0);
    page->setLayoutPolicy(layoutState->getPolicy());
    std::unique_ptr<Container> container = layoutState->buildContainer(holder, page.get());
    if (!container) return nullptr;
    // The component keeps the style it had on its page: its ancestors' lists, copied, stand
    // between it and the viewer page.
    if (inheritedProperties_ && container->getPropertyList()) {
        auto own = std::const_pointer_cast<RenderPropertyList>(container->getPropertyList());
        own->setParent(copyInheritedChain(own->getParent()));
    }
    auto flow = std::make_shared<ContentFlowIterator>(
        layoutState, nullptr, std::vector<StructurePtr>{structure}, layoutState->getStoryName());
    const BoxLayoutOutcome outcome = container->layout(
        w, h, Container::getContentRectSize(nullptr, w, h), nullptr, 0, Rectangle{}, flow.get());
    container->setSize(container->getAvailableWidth(), container->getAvailableHeight());
    LayoutResult own = container->doLayout(nullptr, flow);
    container->finishLayout(own, nullptr, &outcome);
    layoutResult.merge(own);
    page->setLayoutPolicy(nullptr);
    orientationKind_ = container->getOrientation();
    const qzsdk::PropertyValue bidi = container->getOrientedProperties().getProperty(kViewerBidi);
    bidiDirection_ = bidi.isSymbol() ? bidi.getPayload() : kViewerLtr;
    page->adoptChild(std::move(container));
    page->setPageFlag(layoutState->getPageLayoutState().pageFlag ? 1 : 0);
    page->setLastPage(isSinglePage() || !layoutResult.hasFlag(1u));
    page->setLayoutResults(layoutResult);
    page->collectPagePositions();
    if (hidesFirstChild() && !structure->getChildList().empty()) structure->removeChild(0);
    return page;
}

void ComponentRender::layoutComponent() {
    auto section = makeRenderSection(this, sectionName_);
    if (!section) return;
    section_ = section;
    if (section->getPropertyList()) section->getPropertyList()->applyProperties(rootProperties_, false);
    auto layoutState = LayoutState::create(section, section->getBook());
    LayoutResult result;
    const auto page = buildComponentPage(layoutState, result, 0.0f, false, 0.0f, false);
    if (!page) {
        pageCount_ = 0;
        return;
    }
    auto set = PageStateSet::create(page);
    set->setRenderer(this);
    set->setLayoutState(layoutState);
    SectionPageCache::Entry entry;
    entry.section = section;
    entry.sectionId = sectionName_;
    entry.pinCount = 1;
    entry.firstPage = set;
    getPageCache()->releaseSection(sectionName_);
    getPageCache()->addSection(entry, true);
    goToSection(sectionName_);
    pageCount_ = numberPages(set);
    // The page is prepared for drawing at level 1, for a view-level target when the canvas is.
    const auto canvas = getCanvas();
    const bool viewLevel = canvas && canvas->graphicsContext().type() == AbstractGC::kOpenGL;
    page->prepareForDrawing(true, viewLevel, true);
    configureOverlays(set);
    if (viewerBar_) viewerBar_->setEnlargedHitAreas(isSmallScreen());
}

ViewerRegion ComponentRender::getViewerRegion() const {
    return ViewerRegion({0.0f, 0.0f, viewportWidth_, viewportHeight_}, orientationKind_,
                        static_cast<int32_t>(bidiDirection_));
}

bool ComponentRender::isSmallScreen() const {
    const auto settings = getLayoutSettings();
    if (!settings || settings->dpi <= 0) return false;
    const int w = settings->pageWidth.set ? settings->pageWidth.value : 0;
    const int h = settings->pageHeight.set ? settings->pageHeight.value : 0;
    return std::max(w, h) / settings->dpi < kSmallScreenInches;
}

void ComponentRender::layOutViewerBar(const LayoutSettings& settings, ComponentViewerBar& bar) {
    const auto w = static_cast<float>(settings.pageWidth.set ? settings.pageWidth.value : 0);
    const auto h = static_cast<float>(settings.pageHeight.set ? settings.pageHeight.value : 0);
    const std::array<float, 4> margins{viewerMarginPixels(settings, Margin::LeftSecond),
                                       viewerMarginPixels(settings, Margin::BottomSecond),
                                       viewerMarginPixels(settings, Margin::RightSecond),
                                       viewerMarginPixels(settings, Margin::TopSecond)};
    bar.layout(w, h, margins);
}

}  // namespace qz
