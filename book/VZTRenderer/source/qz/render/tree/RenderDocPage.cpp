// The page root: a page of a section styled from the section's page size and margins, its
// content area as its size, and what the layout hands it when the page is finished (the
// positions shown, the first and last of them, the keyed sets and names).
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "model/IBookPositionInfo.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/PaginationLayoutPolicy.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/content/RendererProperties.h"
#include "qz/base/RenderLog.h"
#include "qz/tables/Language.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/LayoutContent.h"
#include "qz/render/tree/RenderVisitor.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

constexpr qzsdk::SymbolID kPageInherit = qzsdk::qzSymbol("inherit");
constexpr qzsdk::SymbolID kPageWidth = qzsdk::qzSymbol("width");
constexpr qzsdk::SymbolID kPageHeight = qzsdk::qzSymbol("height");
constexpr qzsdk::SymbolID kPageFontSize = qzsdk::qzSymbol("font_size");
constexpr qzsdk::SymbolID kPageLanguage = qzsdk::qzSymbol("language");
constexpr qzsdk::SymbolID kPageWritingMode = qzsdk::qzSymbol("writing_mode");
constexpr qzsdk::SymbolID kPageHorizontalTb = qzsdk::qzSymbol("horizontal_tb");
constexpr qzsdk::SymbolID kPageIllustrated = qzsdk::qzSymbol("qz.illustrated_layout");
// The order top, left, bottom, right is relied on by index: applyPageProperties pairs it with its
// table of settings sides, and fitPaddingsToGrid uses 1 and 3 for the width, 0 and 2 for the
// height.
constexpr qzsdk::SymbolID kPagePaddings[] = {
    qzsdk::qzSymbol("padding_top"), qzsdk::qzSymbol("padding_left"),
    qzsdk::qzSymbol("padding_bottom"), qzsdk::qzSymbol("padding_right")};
// Bytes the page adds to the estimate of its container part.
constexpr int64_t kPageOwnBytes = 452;
constexpr int64_t kPageBytesPerRange = 36;
constexpr int64_t kPageSetBytes = 24;

// Each page gets a list of its own with the section's list as parent, so what the page sets on
// itself stays out of the section. A null section gives a list with no book and no parent.
std::shared_ptr<const RenderPropertyList> makePageStyle(
    const std::shared_ptr<RenderDocSection>& section) {
    const qzsdk::IDigitalBook* book = section ? section->getBook().get() : nullptr;
    auto list = std::make_shared<RenderPropertyList>(
        section.get(), qzsdk::createNewPropertyList(const_cast<qzsdk::IDigitalBook*>(book)));
    if (section && section->getPropertyList()) list->setParent(section->getPropertyList());
    return list;
}

// A missing or non-numeric value reads as 0, so a page without a size ends up with no content
// area, which the constructor logs.
float pageFloatProperty(const OrientedPropertyList& view, qzsdk::SymbolID name) {
    const qzsdk::PropertyValue v = view.getProperty(name);
    return v.isNumber() ? v.asFloat() : 0.0f;
}

// The position index of a position; false without one.
bool pagePid(qzsdk::IBookPositionInfo* info, const qzsdk::Position& p, uint64_t& out) {
    unsigned pid = 0;
    if (info == nullptr || info->getPIDForPosition(p, pid) != 0) return false;
    out = pid;
    return true;
}

}  // namespace

// The base class is built before the members, so makePageStyle still sees the section before it is
// moved into section_. The body must use section_, as the parameter is empty by then.
RenderDocPage::RenderDocPage(std::shared_ptr<RenderDocSection> section, bool contentView)
    : StandardContainer(makePageStyle(section), kVertical), section_(std::move(section)) {
    documentRender_ = section_ ? section_->getRenderer() : nullptr;
    // Without image requests the renderer hands no render modes to its pages: they start in
    // the mode that asks for no better images.
    const ExperienceSettings* experience =
        documentRender_ != nullptr ? documentRender_->getExperienceSettings() : nullptr;
    if (experience != nullptr && !experience->imageRequests) renderMode_.store(1);
    getOrientedProperties().setProperty(kPageIllustrated,
                                        qzsdk::PropertyValue::fromSymbol(kPageInherit), true);
    if (section_ && section_->getBook()) {
        // A failed lookup leaves the pointer null, which collectPagePositions takes as the sign to
        // order positions by element id.
        if (section_->getBook()->getBookPositionInfo(positionInfo_) != 0) positionInfo_.reset();
    }
    // A content view resolves its properties as they stand; other pages first set their paddings
    // and page size and may be fitted to a character grid.
    if (!contentView) {
        applyPageProperties();
    } else {
        // The base version is named outright because the page's own applyProperties is empty.
        StandardContainer::applyProperties(nullptr, nullptr);
    }
    const OrientedPropertyList& view = getOrientedProperties();
    const float w = pageFloatProperty(view, kPageWidth);
    const float h = pageFloatProperty(view, kPageHeight);
    // The available dimensions are those of the full page, while the size set below is what
    // remains after paddings and margins. Both need the properties resolved above.
    setAvailableDimensions(w, h);
    float contentWidth = 0;
    float contentHeight = 0;
    computeContentArea(contentWidth, contentHeight);
    setSize(contentWidth, contentHeight);
    // The negated comparisons also catch NaN. A bad area is only logged; the page is still
    // completed.
    if (!(getWidth() > 0) || !(getHeight() > 0))
        logErrorf("RenderDocPage: given content area of %.2f x %.2f !",
                  static_cast<double>(contentWidth), static_cast<double>(contentHeight));
    setLayoutState(kLayoutDone);
}

RenderDocPage::~RenderDocPage() = default;

const IPageRoot* IPageRoot::of(const RenderDocPage* page) {
    return page;
}

// weakThis_ can be filled only once a shared pointer owns the page, so a page constructed directly
// does not have it set.
std::shared_ptr<RenderDocPage> RenderDocPage::make(std::shared_ptr<RenderDocSection> section,
                                                   bool contentView) {
    auto page = std::make_shared<RenderDocPage>(std::move(section), contentView);
    page->weakThis_ = page;
    return page;
}

// Works in a fixed order: set the paddings and page size, resolve them, fit them to the grid and
// resolve again if that applied, then publish the final paddings as page margins.
void RenderDocPage::applyPageProperties() {
    const OrientedPropertyList& view = getOrientedProperties();
    const qzsdk::PropertyValue inherit = qzsdk::PropertyValue::fromSymbol(kPageInherit);
    const std::shared_ptr<LayoutSettings> settings =
        section_ ? section_->getLayoutSettings() : nullptr;
    if (isFixedLayoutDocument() && settings) {
        // Fixed pages take the second parts of the top, left, bottom and right margins.
        static constexpr int kSettingsSide[] = {2, 0, 3, 1};
        for (int i = 0; i < 4; ++i) {
            // The settings keep their sides in another order than kPagePaddings: top reads index
            // 2, left 0, bottom 3 and right 1.
            const Measure& m = settings->marginSecondPart[static_cast<size_t>(kSettingsSide[i])];
            double pixels = 0;
            // A margin that is not set or cannot be converted becomes 0, whatever the failed
            // conversion left in pixels.
            if (!m.set || !settings->toPixels(m.value, pixels, m.unit)) pixels = 0;
            view.setProperty(kPagePaddings[i],
                             makeLengthPropertyValue(static_cast<float>(pixels), 0), true);
        }
    } else {
        // Also reached by a fixed-layout page whose section has no layout settings.
        for (qzsdk::SymbolID side : kPagePaddings) view.setProperty(side, inherit, true);
    }
    view.setProperty(kPageHeight, inherit, true);
    view.setProperty(kPageWidth, inherit, true);
    StandardContainer::applyProperties(nullptr, nullptr);
    // The fit reads the paddings resolved by the first pass and writes only properties, so a
    // second pass is needed before the padding getters return the fitted values.
    if (!isFixedLayoutDocument() && fitPaddingsToGrid())
        StandardContainer::applyProperties(nullptr, nullptr);
    // The resolved paddings are the renderer's page margins.
    const std::pair<uint32_t, float> margins[] = {
        {RendererProperty::pageMarginTop, getPaddingTop()},
        {RendererProperty::pageMarginLeft, getPaddingLeft()},
        {RendererProperty::pageMarginBottom, getPaddingBottom()},
        {RendererProperty::pageMarginRight, getPaddingRight()}};
    for (const auto& [name, value] : margins) {
        if (name != 0) view.setProperty(name, makeLengthPropertyValue(value, 0), true);
    }
}

// Returns false before writing anything when the page has no readable language or one that is
// neither Chinese nor Japanese, and the caller then skips its second pass.
bool RenderDocPage::fitPaddingsToGrid() {
    const auto& list = getPropertyList();
    const OrientedPropertyList& view = getOrientedProperties();
    // The page's language as its style chain gives it.
    const qzsdk::PropertyValue tagValue = view.getProperty(kPageLanguage);
    qzsdk::IDigitalBook* book = section_ ? section_->getBook().get() : nullptr;
    int tagLength = 0;
    const char* tagText = tagValue.isString() && book != nullptr
                              ? tagValue.asRawString(book->getStringTable(), tagLength)
                              : nullptr;
    if (tagText == nullptr || tagLength <= 0) return false;
    // The raw text comes with a length, so it is copied to give the lookup a terminated string.
    const std::string tag(tagText, static_cast<size_t>(tagLength));
    const Language* language = Language::lookup(tag.c_str());
    if (language == nullptr || !Language::isChineseOrJapanese(language)) return false;
    const qzsdk::PropertyValue mode = view.getProperty(kPageWritingMode);
    // A writing mode that is missing or not a symbol counts as horizontal.
    const bool horizontal = !mode.isSymbol() || mode.getPayload() == kPageHorizontalTb;
    const float width = pageFloatProperty(view, kPageWidth);
    const float height = pageFloatProperty(view, kPageHeight);
    const MeasureContext measure(list, width);
    // The font size in pixels as the style chain gives it when the measure cannot resolve it.
    float fontSize = measure.getEmSize();
    if (!(fontSize > 0)) fontSize = pageFloatProperty(view, kPageFontSize);
    const float lineHeight = measure.getLineHeight();
    // Fits the leftover of an axis to whole grid cells by growing both paddings by half of it.
    auto fit = [&view](float length, float grid, float padStart, float padEnd, float margins,
                       qzsdk::SymbolID startName, qzsdk::SymbolID endName) {
        if (!(grid > 0)) return;
        const float leftover = length - (padStart + padEnd + margins);
        // Half of what is left beyond whole cells goes to each side. Length 610 with paddings of
        // 20, no margins and a grid of 16 leaves 570; 35 cells take 560, so both paddings grow by
        // 5 to 25.
        const float half = (leftover - std::floor(leftover / grid) * grid) / 2;
        view.setProperty(startName, makeLengthPropertyValue(padStart + half, 0), true);
        view.setProperty(endName, makeLengthPropertyValue(padEnd + half, 0), true);
    };
    // Across the width, horizontal text advances by characters and vertical text by lines, hence
    // font size in one case and line height in the other.
    fit(width, horizontal ? fontSize : lineHeight, getPaddingLeft(), getPaddingRight(),
        getMarginLeft() + getMarginRight(), kPagePaddings[1], kPagePaddings[3]);
    // Only vertical Japanese has its height fitted as well; there characters advance downwards, so
    // the cell is the font size. Vertical Chinese keeps its top and bottom paddings.
    if (!horizontal && Language::isJapanese(language->getTag())) {
        fit(height, fontSize, getPaddingTop(), getPaddingBottom(),
            getMarginTop() + getMarginBottom(), kPagePaddings[0], kPagePaddings[2]);
    }
    return true;
}

// Empty so that a call from outside, whatever parent or style it brings, cannot change the
// properties the constructor settled through the base version.
void RenderDocPage::applyProperties(Container*, const std::shared_ptr<RenderPropertyList>&) {}

// Nothing is clamped: paddings and margins larger than the page give a negative size. A width of
// 600 with paddings of 25 and no margins gives 550.
void RenderDocPage::computeContentArea(float& width, float& height) const {
    const OrientedPropertyList& view = getOrientedProperties();
    width = pageFloatProperty(view, kPageWidth) - getPaddingLeft() - getPaddingRight() -
            getMarginLeft() - getMarginRight();
    height = pageFloatProperty(view, kPageHeight) - getPaddingTop() - getPaddingBottom() -
             getMarginTop() - getMarginBottom();
}

qzsdk::SymbolID RenderDocPage::getSectionInfo() const {
    return section_ ? section_->getSectionName() : 0;
}

// Without a renderer or a document the page counts as not fixed, and so takes the inherited
// paddings and the grid fit.
bool RenderDocPage::isFixedLayoutDocument() const {
    IDocument* document = documentRender_ ? documentRender_->getDocument() : nullptr;
    return document != nullptr && document->isFixedLayout();
}

// The first child that finds the position wins. The page adds itself after that child's entries,
// so it stands at the end of the path, and it adds nothing when no child matches.
bool RenderDocPage::findPathToPosition(const qzsdk::Position& position,
                                       std::vector<Container*>& path) {
    for (Container* child : getChildren()) {
        if (child && child->findPathToPosition(position, path)) {
            path.push_back(this);
            return true;
        }
    }
    return false;
}

bool RenderDocPage::findPathToPositionConst(const qzsdk::Position& position,
                                            std::vector<const Container*>& path) const {
    for (const Container* child : getChildren()) {
        if (child && child->findPathToPositionConst(position, path)) {
            path.push_back(this);
            return true;
        }
    }
    return false;
}

// Only the last child is asked; when that entry is null, earlier children are not tried.
std::shared_ptr<qzsdk::IStructure> RenderDocPage::createInteractiveElement() {
    const ChildList& children = getChildren();
    if (children.empty() || children.back() == nullptr) return nullptr;
    return children.back()->createInteractiveElement();
}

// With 10 ranges the page adds 360 + 24 + 24 + 452 = 860 bytes to the container's estimate. The
// two 24-byte parts count even when there is no position set.
int64_t RenderDocPage::estimateMemoryUsage() const {
    const int64_t ranges = positionSet_ ? static_cast<int64_t>(positionSet_->size()) : 0;
    return Container::estimateMemoryUsage() + kPageBytesPerRange * ranges + kPageSetBytes +
           kPageSetBytes + kPageOwnBytes;
}

// Without a section the factor is 1, and without a layout policy the page counts as not relaxed.
float RenderDocPage::getInheritedFactor() const {
    if (!section_) return 1.0f;
    // Pages smaller than a few reference lengths shrink their spacing. Chinese and Japanese
    // text keeps its spacing unless the page was laid out under a relaxed policy.
    bool relaxed = false;
    if (layoutPolicy_) relaxed = layoutPolicy_->isFullyRelaxed() || layoutPolicy_->isRelaxed();
    return section_->getSmallPageScale(relaxed);
}

// updateBackgrounds comes last because it does more than its name says: it also sets up pan and
// zoom and builds the layout tree if there is none yet.
void RenderDocPage::setLayoutResults(const LayoutResult& result) {
    setLayoutPositions(result);
    computeContentInsets();
    updateBackgrounds();
}

void RenderDocPage::setLayoutPositions(const LayoutResult& result) {
    // A new set is made instead of clearing the old one, so whoever still shares the old set sees
    // no change. It exists even when the result brings no positions.
    positionSet_ = std::make_shared<qzsdk::__PositionSet>();
    if (result.getPositions()) positionSet_->addAll(*result.getPositions());
    keyedPositions_ = result.getKeyedPositions();
    names_ = result.getNames();
    layoutCount_ = result.getUpperCount();
    layoutValueC_ = result.getLowerCount();
    collectPagePositions();
}

// Each range offers its first and last offset as candidates, so start 5 with length 10 offers 5
// and 14. The lowest and highest keys win, whatever order the set holds its ranges in. With no set
// or only empty ranges both positions stay at their defaults.
void RenderDocPage::collectPagePositions() {
    firstPosition_ = qzsdk::Position();
    lastPosition_ = qzsdk::Position();
    if (!positionSet_) return;
    qzsdk::IBookPositionInfo* info = positionInfo_.get();
    uint64_t lowest = std::numeric_limits<uint64_t>::max();
    uint64_t highest = 0;
    bool any = false;
    for (const auto& [element, range] : positionSet_->ranges()) {
        const uint32_t length = range.second.value();
        // An empty range has no last offset; start + length - 1 would point before its start, or
        // wrap when the start is 0.
        if (length == 0) continue;
        const uint32_t start = range.first.value();
        const qzsdk::Position first(element, qzsdk::ElementOffset::scalar(start));
        const qzsdk::Position last(element, qzsdk::ElementOffset::scalar(start + length - 1));
        uint64_t firstKey = 0;
        uint64_t lastKey = 0;
        // Without position indices, elements count in the order of their ids.
        if (!pagePid(info, first, firstKey)) firstKey = (uint64_t{element} << 32) | start;
        // The id fills the upper 32 bits, so element 3 at offset 0 still sorts after every offset
        // of element 2.
        if (!pagePid(info, last, lastKey))
            lastKey = (uint64_t{element} << 32) | (start + length - 1);
        if (!any || firstKey < lowest) {
            lowest = firstKey;
            firstPosition_ = first;
        }
        // On equal keys the later range becomes the last position, while the strict test above
        // keeps the earlier one as the first.
        if (!any || lastKey >= highest) {
            highest = lastKey;
            lastPosition_ = last;
        }
        any = true;
    }
}

// Normally returns the tree updateBackgrounds built, and builds one itself only when that step was
// skipped or has not run. A tree once built is kept and not rebuilt here.
const std::shared_ptr<qzlayout::IContent>& RenderDocPage::getLayoutTree() {
    if (!layoutTree_) {
        logError("Layout tree was not build as part of layout process. Building now");
        layoutTree_ = ContainerUtils::buildLayoutNode(this, nullptr);
    }
    return layoutTree_;
}

void RenderDocPage::updateBackgrounds() {
    StandardContainer::updateBackgrounds();
    setUpPanZoom();
    // With both debug flags on, the tree is left to the first getLayoutTree call, which then logs
    // that it was missing.
    if (isDebugFlagEnabled(0x40) && isDebugFlagEnabled(0x20)) return;
    if (!layoutTree_) layoutTree_ = ContainerUtils::buildLayoutNode(this, nullptr);
}

// Reports true once more after the animations stop, so the caller gets one step for the final
// state: base results of true, false, false come out as true, true, false.
bool RenderDocPage::stepAnimations(double time) {
    if (StandardContainer::stepAnimations(time)) {
        animating_ = true;
        return true;
    }
    if (!animating_) return false;
    animating_ = false;
    return true;
}

// A level other than 0 needs only a top-level page. Level 0 is refused as well when a renderer
// exists and has page images turned off.
bool RenderDocPage::isSelectionAllowed(int level) const {
    if (!isTopLevelPage()) return false;
    return level != 0 || documentRender_ == nullptr || documentRender_->pageImagesEnabled();
}

int RenderDocPage::render(__AbstractCanvas& target, const RenderOptions& options) const {
    renderGeneration_.fetch_add(1);
    RenderPassContext context;
    // The mode is read once, so the whole pass uses one value even if renderMode_ changes
    // meanwhile.
    context.renderMode = renderMode_.load();
    // Containers that find a resource missing report it into the page's queue.
    context.missingQueue = &missingQueue_.head;
    context.hasQueue = true;
    return renderContainer(*this, target, options, context);
}

// The unit is cast to the enum unchecked, so it must be one of its values; the page's own calls
// pass 0.
qzsdk::PropertyValue RenderDocPage::makeLengthPropertyValue(float value, int unit) {
    return qzsdk::PropertyValue::fromFloat(value,
                                           static_cast<qzsdk::PropertyValue::eValueUnits>(unit));
}

}  // namespace qz
