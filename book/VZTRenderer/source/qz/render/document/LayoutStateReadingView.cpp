// Page templates adjusted for the reading view: connected page spreads widened to their
// number of pages, panels zoomed, stacked or left to overflow.
#include <cmath>

#include "model/Structure.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/content/RendererProperties.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// Rewrites the property list of a page template in place before layoutPage lays it out.
// adjustTemplateForReadingView first turns a connected spread into a wide overflow template with
// one added child that carries the story. It then picks at most one further adjustment from the
// document's capabilities: panel zoom, a stored layout, or panel handling. The helpers pass their
// results on through the properties, apart from the set of stories noted for panel breaks. Because
// the changes are made in place, the caller decides whether a copy or the template itself is
// altered.
constexpr qzsdk::SymbolID kViewEnableConnected = qzsdk::qzSymbol("qz.enable_connected_dps");
constexpr qzsdk::SymbolID kViewLayout = qzsdk::qzSymbol("layout");
constexpr qzsdk::SymbolID kViewConnectedSpread = qzsdk::qzSymbol("qz.connected_page_spread");
constexpr qzsdk::SymbolID kViewOverflow = qzsdk::qzSymbol("overflow");
constexpr qzsdk::SymbolID kViewVertical = qzsdk::qzSymbol("vertical");
constexpr qzsdk::SymbolID kViewPageSpread = qzsdk::qzSymbol("page_spread");
constexpr qzsdk::SymbolID kViewConnectedPagination = qzsdk::qzSymbol("qz.connected_pagination");
constexpr qzsdk::SymbolID kViewStoryName = qzsdk::qzSymbol("story_name");
constexpr qzsdk::SymbolID kViewId = qzsdk::qzSymbol("id");
constexpr qzsdk::SymbolID kViewFillColor = qzsdk::qzSymbol("fill_color");
constexpr qzsdk::SymbolID kViewFillOpacity = qzsdk::qzSymbol("fill_opacity");
constexpr qzsdk::SymbolID kViewFixedWidth = qzsdk::qzSymbol("fixed_width");
constexpr qzsdk::SymbolID kViewFixedHeight = qzsdk::qzSymbol("fixed_height");
constexpr qzsdk::SymbolID kViewWidth = qzsdk::qzSymbol("width");
constexpr qzsdk::SymbolID kViewHeight = qzsdk::qzSymbol("height");
constexpr qzsdk::SymbolID kViewFitWidth = qzsdk::qzSymbol("fit_width");
constexpr qzsdk::SymbolID kViewScaleFit = qzsdk::qzSymbol("scale_fit");
constexpr qzsdk::SymbolID kViewBreakAfter = qzsdk::qzSymbol("break_after");
constexpr qzsdk::SymbolID kViewAlways = qzsdk::qzSymbol("always");

qzsdk::PropertyValue viewPercent(double value) {
    return qzsdk::PropertyValue::fromFloat(static_cast<float>(value),
                                           qzsdk::PropertyValue::percent);
}

// A layout that is unset or not a symbol reads as 0, which matches none of the layouts compared
// here.
qzsdk::SymbolID viewLayoutOf(const qzsdk::__PropertyList& props) {
    const qzsdk::PropertyValue v = props.getProperty(kViewLayout);
    return v.isSymbol() ? v.getPayload() : 0;
}

void viewSetLayout(qzsdk::__PropertyList& props, qzsdk::SymbolID layout) {
    props.setProperty(kViewLayout, qzsdk::PropertyValue::fromSymbol(layout));
}

void viewRemove(qzsdk::__PropertyList& props, std::initializer_list<qzsdk::SymbolID> names) {
    for (const qzsdk::SymbolID name : names) props.unsetProperty(name, false);
}

// The connected spread's number of pages: the template's count in its low eight bits, one for
// a single connected page, halved on a landscape page.
int32_t connectedPageCount(const qzsdk::__PropertyList& props, const LayoutSettings* settings) {
    const qzsdk::PropertyValue v = props.getProperty(kViewConnectedPagination);
    int64_t count = 0;
    if (v.isFloat()) {
        count = static_cast<int64_t>(std::trunc(v.asFloat()));
    } else if (!v.isUnset()) {
        count = v.asInt();
    }
    int32_t n = static_cast<int32_t>(count & 0xFF);
    if (settings == nullptr) return n;
    if (settings->singleConnectedPage) n = 1;
    const int32_t width = settings->pageWidth.set ? settings->pageWidth.value : 0;
    const int32_t height = settings->pageHeight.set ? settings->pageHeight.value : 0;
    if (width > height && n > 1) n /= 2;
    return n;
}

}  // namespace

void LayoutState::adjustTemplateForReadingView(const StructurePtr& pageTemplate) {
    if (!pageTemplate || !pageTemplate->getPropertyList()) return;
    qzsdk::__PropertyList& props = *pageTemplate->getPropertyList();
    const std::shared_ptr<RenderDocSection> section = getSection();
    const std::shared_ptr<LayoutSettings> settings =
        section ? section->getLayoutSettings() : nullptr;
    const qzsdk::PropertyValue enable = props.getProperty(kViewEnableConnected);
    // An enabled flag is turned into the connected spread layout and removed, so that the check
    // below has one form to look for. A flag set to false changes nothing.
    if (!enable.isUnset() && !(enable == qzsdk::PropertyValue::False)) {
        props.unsetProperty(kViewEnableConnected, false);
        viewSetLayout(props, kViewConnectedSpread);
    }
    // The rewrite takes away both things tested here, the layout and the story name. A template
    // that comes through a second time is therefore not given another child.
    if (viewLayoutOf(props) == kViewConnectedSpread && !props.getProperty(kViewStoryName).isUnset()) {
        // The spread's one child carries the story across the widened template.
        auto spread = std::make_shared<qzsdk::Structure>(nullptr, pageTemplate->getType());
        // The copy must be made before the template's properties change: it keeps the story name,
        // the spread layout and the fill, which the template loses below. The id is removed from
        // the copy so that two structures do not carry the same one.
        spread->getPropertyList() = props.duplicate();
        spread->getPropertyList()->unsetProperty(kViewId, false);
        // The count is read before the property is overwritten. Parent and child then both get the
        // reduced number, so neither sees the higher bits or the unhalved value.
        const int32_t n = connectedPageCount(props, settings.get());
        const auto count = qzsdk::PropertyValue::fromUnsignedInt(static_cast<uint32_t>(n));
        viewSetLayout(props, kViewOverflow);
        viewRemove(props, {kViewFillColor, kViewFillOpacity});
        props.setProperty(kViewConnectedPagination, count);
        spread->getPropertyList()->setProperty(kViewConnectedPagination, count);
        // The fixed width grows with the pages, so 2 pages give 200 percent, while the height
        // stays at one page. The overflow layout set above goes with a template that is wider than
        // the page.
        props.setProperty(kViewFixedWidth, viewPercent(n * 100.0));
        props.setProperty(kViewFixedHeight, viewPercent(100.0));
        props.setProperty(kViewWidth, viewPercent(100.0));
        props.setProperty(kViewHeight, viewPercent(100.0));
        props.setProperty(kViewFitWidth, qzsdk::PropertyValue::False);
        props.unsetProperty(kViewStoryName, false);
        pageTemplate->appendChild(spread);
    }
    // The spread is already rewritten at this point, so missing settings skip only the adjustments
    // below. Settings come from the section, so section is known to be non-null from here on.
    if (!settings) return;
    IDocument* document =
        section->getRenderer() ? section->getRenderer()->getDocument() : nullptr;
    // One value is shared by all the lookups and overwritten by each, which is why the answers are
    // kept in booleans. A capability counts as declared when it is present, set and not false.
    qzsdk::PropertyValue value;
    const auto declares = [&](const char* key) {
        return document != nullptr &&
               document->getMetadataValue(IDocument::kCapabilityMetadata, key, value) &&
               !value.isUnset() && !(value == qzsdk::PropertyValue::False);
    };
    const bool highlights = declares("graphical_highlights");
    const bool fixedTwo = document != nullptr &&
                          document->getMetadataValue(IDocument::kCapabilityMetadata,
                                                     "qz_fixed_layout", value) &&
                          !value.isUnset() && value.asInt() == 2;
    // In mode 0 only a document whose fixed layout capability equals 2 goes further.
    if (settings->readingViewMode == 0 && !fixedTwo) return;
    // The order decides when several capabilities apply: highlights come before the fixed layout
    // value, and that before publisher panels. With highlights in mode 0, applyPanelZoom changes
    // nothing.
    if (highlights) {
        applyPanelZoom(pageTemplate, settings->readingViewMode);
    } else if (fixedTwo) {
        storeTemplateLayout(pageTemplate);
    } else if (declares("qz_publisher_panels") ||
               (document != nullptr && document->isPlainFixedLayout())) {
        adjustPanelTemplate(pageTemplate, settings->readingViewMode);
    }
}

// Mode 2 ties the width to the page and removes the height, so the panel can run past the bottom.
// Mode 1 stacks the content and removes all four sizes, leaving them to the layout. Other modes
// leave the template as it was.
void LayoutState::applyPanelZoom(const StructurePtr& pageTemplate, int32_t readingViewMode) {
    if (!pageTemplate || !pageTemplate->getPropertyList()) return;
    qzsdk::__PropertyList& props = *pageTemplate->getPropertyList();
    if (readingViewMode == 2) {
        viewSetLayout(props, kViewOverflow);
        props.setProperty(kViewFixedWidth, viewPercent(100.0));
        props.setProperty(kViewWidth, viewPercent(100.0));
        viewRemove(props, {kViewFixedHeight, kViewHeight});
        return;
    }
    if (readingViewMode != 1) return;
    // The layout settings carry no zoom of their own: the panels show at zoom 1.
    viewSetLayout(props, kViewVertical);
    viewRemove(props, {kViewFixedWidth, kViewWidth, kViewFixedHeight, kViewHeight});
}

void LayoutState::storeTemplateLayout(const StructurePtr& pageTemplate) {
    if (!pageTemplate || !pageTemplate->getPropertyList()) return;
    qzsdk::__PropertyList& props = *pageTemplate->getPropertyList();
    const qzsdk::SymbolID layout = viewLayoutOf(props);
    // The layout is stored before the next line may replace overflow with vertical, so the value
    // the template came with can still be read. A template without a layout stores the symbol 0.
    props.setProperty(RendererProperty::originalLayout, qzsdk::PropertyValue::fromSymbol(layout));
    if (layout == kViewOverflow) viewSetLayout(props, kViewVertical);
}

void LayoutState::adjustPanelTemplate(const StructurePtr& pageTemplate, int32_t readingViewMode) {
    if (!pageTemplate || !pageTemplate->getPropertyList()) return;
    qzsdk::__PropertyList& props = *pageTemplate->getPropertyList();
    if (readingViewMode == 1 && viewLayoutOf(props) == kViewPageSpread) {
        viewSetLayout(props, kViewVertical);
    }
    const qzsdk::PropertyValue story = props.getProperty(kViewStoryName);
    // Only a template that names a story can lead to a panel break, because the set is keyed by
    // the story's name.
    if (!story.isSymbol() || story.getPayload() == 0 || pageTemplate->hasOnlyChildren()) return;
    const StructurePtr first = firstStructureOfStory(story.getPayload());
    // The first structure stands for the whole story: if its layout is scale_fit, the story is
    // noted, and later structures are not looked at.
    if (first && first->getPropertyList() && viewLayoutOf(*first->getPropertyList()) == kViewScaleFit)
        panelBreakStories_.insert(story.getPayload());
}

// A story without structures gives null, which the caller has to check.
LayoutState::StructurePtr LayoutState::firstStructureOfStory(qzsdk::SymbolID storyName) const {
    const std::vector<StructurePtr> structures = storyStructures(storyName);
    return structures.empty() ? nullptr : structures.front();
}

// The break is set on a duplicate, so the story's own structure keeps its properties for other
// uses. A null structure, or one without a property list, is returned unchanged and gets no break.
LayoutState::StructurePtr LayoutState::withBreakAfter(const StructurePtr& structure) {
    if (!structure || !structure->getPropertyList()) return structure;
    StructurePtr copy = structure->duplicate();
    copy->getPropertyList()->setProperty(kViewBreakAfter, qzsdk::PropertyValue::fromSymbol(kViewAlways));
    return copy;
}

}  // namespace qz
