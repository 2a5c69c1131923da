// The table container: the table's placement, the table content of the page, the caption, the
// marks of a table cut to the page, and the affordances of a table that opens in the viewer.
#include "qz/render/kinds/TableContainer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "model/Structure.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/render/content/ContentLog.h"
#include "qz/render/content/Icon.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/kinds/TableCell.h"
#include "qz/render/kinds/TableContent.h"
#include "qz/render/kinds/TableLayoutData.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/content/RendererProperties.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/tables/LayoutConstants.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// The key under which a table opened in the viewer also records the positions it laid out.
constexpr uint32_t kKeyedTablePositions = 4;

// The affordance sizes in points.
constexpr double kAffordanceButtonPt = static_cast<double>(12.24f);
constexpr double kAffordanceSidePt = 3.0;
constexpr double kAffordanceLinePt = 0.5;
// This number and the next serve twice: makeButton switches on them and also passes them to
// Icon::getBuiltinIcon to pick the icon.
constexpr int kAffordanceViewerButton = 25;
constexpr int kAffordancePageButton = 26;
constexpr int kAffordanceTableContent = 10;
// The viewer kind of tables and the renderer feature that reserves the bar's room.
constexpr int kAffordanceTableViewer = 8;

std::shared_ptr<RenderPropertyList> affordanceList(const Container& owner) {
    return std::make_shared<RenderPropertyList>(owner.getDigitalBook());
}

// The style, colour and width property names of one box side.
struct SideLineNames {
    qzsdk::PropertyName style;
    qzsdk::PropertyName colour;
    qzsdk::PropertyName width;
};
constexpr SideLineNames kTopLineNames{qzSymbol("border_style_top"), qzSymbol("border_color_top"),
                                      qzSymbol("border_weight_top")};
constexpr SideLineNames kRightLineNames{qzSymbol("border_style_right"),
                                        qzSymbol("border_color_right"),
                                        qzSymbol("border_weight_right")};
constexpr SideLineNames kBottomLineNames{qzSymbol("border_style_bottom"),
                                         qzSymbol("border_color_bottom"),
                                         qzSymbol("border_weight_bottom")};

void setSideLine(const OrientedPropertyList& view, const SideLineNames& side, qzsdk::SymbolID style,
                 uint32_t colour, float width) {
    view.setProperty(side.style, PropertyValue::fromSymbol(style), true);
    view.setProperty(side.colour, PropertyValue::fromUnsignedInt(colour), true);
    view.setProperty(side.width, PropertyValue::fromFloat(width, PropertyValue::px), true);
}

float affordancePixels(const LayoutSettings& settings, double points) {
    double out = 0.0;
    if (!settings.toPixels(points, out, SettingUnit::Points)) return 0.0f;
    return static_cast<float>(out);
}

// The container's own list, in the table list's render context.
std::shared_ptr<RenderPropertyList> ownPlacementList(
    const std::shared_ptr<const RenderPropertyList>& table) {
    if (!table) return nullptr;
    const qzsdk::IDigitalBook* book =
        table->getProperties() ? table->getProperties()->getBook() : nullptr;
    return std::make_shared<RenderPropertyList>(table->getRenderContext(),
                                                qzsdk::createNewPropertyList(book));
}

}  // namespace

// ---- Container --------------------------------------------------------------------------------

TableContainer::TableContainer(std::shared_ptr<const RenderPropertyList> tableProperties)
    : Container(ownPlacementList(tableProperties)),
      tableProperties_(std::const_pointer_cast<RenderPropertyList>(std::move(tableProperties))) {
    // The base class is initialised before the members, so ownPlacementList read the parameter
    // before std::move emptied it.
    if (!tableProperties_ || !getPropertyList()) return;
    auto own = std::const_pointer_cast<RenderPropertyList>(getPropertyList());
    // The outer layout properties go to the container's list, which makes the container, not the
    // table inside it, the box that is placed. The storyline mark below is copied instead, so both
    // lists carry it.
    OrientedPropertyList(own).moveProperties(*tableProperties_, tableOuterLayoutProperties().data(),
                                             true);
    const qzsdk::PropertyName storyline = qzSymbol("PRIVATE_is_storyline_content");
    const PropertyValue v = tableProperties_->getProperties()
                                ? tableProperties_->getProperties()->getProperty(storyline)
                                : PropertyValue();
    if (!v.isUnset()) own->setProperty(storyline, v, true);
    own->setProperty(qzSymbol("fit_width"), PropertyValue::False, true);
    tableProperties_->setProperty(qzSymbol("fit_width"), PropertyValue::False, true);
    setPropertyList(own);
}

TableContainer::~TableContainer() = default;

Container* TableContainer::create(const std::shared_ptr<const RenderPropertyList>& properties) {
    return new TableContainer(properties);
}

// Marks the cut sides by writing lines into the table's own list. An entry of right alone gives a
// dashed right line and a solid bottom line; right and bottom give two dashed lines; bottom alone
// gives one dashed line and leaves the right side as it was.
void TableContainer::applyTruncatedBounds() {
    if (!tableProperties_ || !tableProperties_->getProperties()) return;
    const PropertyValue bounds =
        tableProperties_->getProperties()->getProperty(qzSymbol("truncated_bounds"));
    const std::vector<PropertyValue>* entries = nullptr;
    if (!bounds.asList(&entries) || !entries) return;
    bool right = false;
    bool bottom = false;
    for (const PropertyValue& e : *entries) {
        if (!e.isSymbol()) continue;
        right = right || e.getPayload() == qzSymbol("right");
        bottom = bottom || e.getPayload() == qzSymbol("bottom");
    }
    const OrientedPropertyList view(tableProperties_, QuarterTurns(getWritingTurns()));
    const MeasureContext measure(tableProperties_, std::numeric_limits<float>::infinity());
    const float width = asMeasure(PropertyValue::fromFloat(0.5f, PropertyValue::point), measure);
    const uint32_t colour = geometry_.lineColour;
    if (right) {
        setSideLine(view, kRightLineNames, qzSymbol("dashed"), colour, width);
        if (!bottom) setSideLine(view, kBottomLineNames, qzSymbol("solid"), colour, width);
    }
    if (bottom) setSideLine(view, kBottomLineNames, qzSymbol("dashed"), colour, width);
}

// Turns the point sizes into pixels and derives the bar from them. At one pixel to the point the
// button is 12.24, the gap 12.24 / 20 = 0.612 and the bar 12.24 + 0.5 + 0.612 = 13.352.
// createTableContent calls this before it reserves the bar's height, and a new call undoes the
// change createBottomAffordance makes to barHeight.
void TableContainer::initAffordanceGeometry(const LayoutSettings& settings) {
    geometry_.buttonHeight = affordancePixels(settings, kAffordanceButtonPt);
    baseSideMargin_ = affordancePixels(settings, kAffordanceSidePt);
    geometry_.sideMargin = baseSideMargin_;
    geometry_.lineWidth = affordancePixels(settings, kAffordanceLinePt);
    geometry_.gap = geometry_.buttonHeight / 20.0f;
    geometry_.barHeight = geometry_.buttonHeight + geometry_.lineWidth + geometry_.gap;
    const auto theme = ColorThemeFactory::getColorTheme(eColorThemeWhite);
    geometry_.lineColour = theme ? (theme->getColor0() & 0x00ffffffu) : 0u;
}

// The result is 0 unless affordances are enabled, the table has the pan and zoom bit and the
// layout mode is 0. An available viewer raises the set from the two lowest bits to the four
// lowest; a true stateByte then leaves at most the closing bar bit.
uint32_t TableContainer::affordanceFlags(bool enabled, uint32_t features, int layoutMode,
                                         bool viewerAvailable, bool stateByte) {
    if (!enabled || !(features & kTablePanZoom) || layoutMode != 0) return 0;
    uint32_t flags = viewerAvailable ? 15u : 3u;
    if (stateByte) flags &= kClosingBar;
    return flags;
}

// Builds the table content and gives it a first layout in the container's height less the reserved
// bar. It comes back released from the container, because layoutTable may still have to shorten it
// under a caption or drop it. flags tells the caller which affordances to add and stays 0 when the
// settings cannot be reached.
std::unique_ptr<TableContent> TableContainer::createTableContent(
    const std::shared_ptr<LayoutContext>& context, const std::shared_ptr<ContentFlowIterator>& flow,
    int layoutMode, uint32_t& flags) {
    // The side lines go into tableProperties_ before TableContent is built from that list.
    if (layoutMode == 0) applyTruncatedBounds();
    auto content = std::make_unique<TableContent>(tableProperties_);
    content->setStructure(getStructure());
    Container::setElementId(content.get(), getElementId());
    flags = 0;
    float reserved = 0.0f;
    const auto state = flow ? flow->getOwner() : nullptr;
    const auto section = state ? state->getSection() : nullptr;
    const auto settings = section ? section->getLayoutSettings() : nullptr;
    if (settings && state) {
        const DocumentRender* renderer = getDocumentRender();
        const bool viewer = renderer && renderer->supportsViewer(kAffordanceTableViewer);
        flags = affordanceFlags(settings->tableAffordances, content->getFeatureFlags(), layoutMode,
                                viewer, state->getStateBytes()[2] != 0);
        if (flags != 0) initAffordanceGeometry(*settings);
        if (flags & kReservedBar) reserved = geometry_.barHeight;
    }
    std::shared_ptr<TableLayoutEnhancementData> held;
    if (state && state->findTableRecord(getElementId(), held) &&
        state->isTableRecordUsable({getElementId(), held})) {
        content->setSideSplit(QuarterTurns(content->getWritingTurns()).toPhysicalSide(0));
    }
    TableContent* raw = content.get();
    adoptChild(std::move(content));
    raw->applyProperties(this, nullptr);
    const float width = getWidth();
    const float height = std::max(0.0f, getHeight() - reserved);
    raw->layout(width, height, Container::getContentRectSize(this, width, height), context, 0,
                Rectangle{}, flow.get());
    std::unique_ptr<Container> owned = releaseChild(raw);
    return std::unique_ptr<TableContent>(static_cast<TableContent*>(owned.release()));
}

// Widens the side margins of the table content to make room for the affordances, which reach past
// the table by sideMargin on both sides. Other children pass unchanged, and every path returns
// true.
bool TableContainer::onChildLayoutStarted(Container* child) {
    if (!child || child->getContentType() != kAffordanceTableContent) return true;
    const AvailableSize size = getContentRectSize();
    const bool inline0 =
        getWritingTurns() % 2 == 0 ? size.noHorizontalScaling != 0 : size.noVerticalScaling != 0;
    // The side margin is scaled from the value the settings gave, so another notification
    // does not scale it again.
    geometry_.sideMargin = inline0 ? 0.0f : baseSideMargin_ * size.spacingScale;
    BoxEdges& margin = child->getMutableMargin();
    for (const int side : {BoxEdges::kLeft, BoxEdges::kRight}) {
        // Margins are raised, never lowered: with a side margin of 4, a margin of 3 becomes 4 and
        // one of 6 stays.
        if (margin.getRawSide(side) < geometry_.sideMargin) {
            margin.setSide(side, geometry_.sideMargin, BoxEdges::kSet | BoxEdges::kPixels);
        }
    }
    return true;
}

// Lays out the flow's current item if it is a caption; otherwise it returns a fresh result and
// does not advance the flow. layoutTable calls it once before the table and once after it, and the
// state of content tells the two calls apart. A kDoesNotFit or kContinues status tells layoutTable
// that the caption is not finished.
LayoutResult TableContainer::placeCaption(const std::shared_ptr<LayoutContext>& context,
                                          const std::shared_ptr<ContentFlowIterator>& flow,
                                          TableContent& content, const Container* bottom,
                                          int layoutMode) {
    LayoutResult result;
    if (!flow || flow->isAtEnd(true, true)) return result;
    const auto s = flow->getCurrentStructure();
    const qzsdk::__PropertyList* list = s ? s->getRawPropertyList() : nullptr;
    const PropertyValue kind =
        list ? list->getProperty(qzSymbol("qz.classification")) : PropertyValue();
    if (!kind.isSymbol() || kind.getPayload() != qzSymbol("caption")) return result;
    // Outside layout mode 0 the caption is stepped over, so that the table after it can be
    // reached, and nothing is placed.
    if (layoutMode != 0) {
        flow->next();
        return result;
    }
    // On the first call the content has no rows and has been released by createTableContent; by
    // the second, layoutTable has adopted it, so it has a parent.
    const bool before = content.getChildren().empty() && !content.getParent();
    Rectangle r;
    if (before) {
        r = {0.0f, 0.0f, getWidth(), getHeight()};
    } else {
        const Rectangle box = content.getBorderRect(this, true);
        const float y = bottom ? bottom->getMarginRect(this, true).bottom()
                               : content.getMarginRect(this, true).bottom();
        // The caption is as wide as the table's border box and gets the height left under it: in a
        // container 500 high with y at 420 that is 80, and never less than 0.
        r = {box.x, y, box.width, std::max(0.0f, getHeight() - y)};
    }
    Container* built = flow->resolveContainer(this);
    if (!built) return result;
    const auto childFlow = TableCell::contentFlowFor(*flow, *built);
    const BoxLayoutOutcome outcome =
        built->layout(r.width, r.height, Container::getContentRectSize(this, r.width, r.height),
                      context, 0, Rectangle{}, childFlow.get());
    LayoutResult own = built->doLayout(context, childFlow);
    built->finishLayout(own, context, &outcome);
    if (own.isEmpty() || own.hasStatus(LayoutResult::kDoesNotFit)) {
        flow->settle(1);
        result.setStatus(LayoutResult::kDoesNotFit, true);
        return result;
    }
    std::unique_ptr<Container> caption = flow->takeContainer();
    TableCell::fitContentHeight(*caption);
    // A caption that continues has to stay the flow's current item, or the rest of it would be
    // passed over.
    if (!own.hasStatus(LayoutResult::kContinues)) flow->next();
    caption->setPositionOffset(r.x, r.y);
    adoptChild(std::move(caption));
    return own;
}

// Takes the furthest right and bottom margin edges of all children, not those of the last one
// alone: bottoms at 30, 214 and 200 give a height of 214. Without children the size is 0 by 0.
void TableContainer::sizeToLastChild() {
    float width = 0.0f;
    float height = 0.0f;
    for (const Container* child : getChildren()) {
        if (!child) continue;
        const Rectangle m = child->getMarginRect(this, true);
        width = std::max(width, m.x + m.width);
        height = std::max(height, m.y + m.height);
    }
    setSize(width, height);
}

LayoutResult TableContainer::doLayout(const std::shared_ptr<LayoutContext>& context,
                                      const std::shared_ptr<ContentFlowIterator>& flow) {
    const auto state = flow ? flow->getOwner() : nullptr;
    const auto section = state ? state->getSection() : nullptr;
    // layoutTable uses the flow and its owner without testing them, so these checks have to stay
    // in front of it.
    if (!state || !section || !section->getLayoutSettings()) return LayoutResult();
    const bool keyed =
        section->getLayoutSettings()->isFeatureEnabled() && tableProperties_ &&
        (readTableFeatures(OrientedPropertyList(tableProperties_, getWritingTurns())) &
         kTablePanZoom) != 0;
    LayoutResult result = layoutTable(context, flow, keyed);
    if (keyed && result.getPositions()) {
        // This is a copy, because a reference would point into the very result that
        // addKeyedPositions is about to change.
        const qzsdk::__PositionSet laidOut = *result.getPositions();
        result.addKeyedPositions(kKeyedTablePositions, laidOut);
    }
    return result;
}

// Works from top to bottom: a caption before the table, the table, its lines and bar, a caption
// after it, then the container's size. Each part takes its position or height from those already
// placed, so the order cannot be changed freely.
LayoutResult TableContainer::layoutTable(const std::shared_ptr<LayoutContext>& context,
                                         const std::shared_ptr<ContentFlowIterator>& flow,
                                         bool keyed) {
    LayoutResult result;
    const auto state = flow->getOwner();
    // Both pointers refer to children, so they are cleared along with them; each call lays the
    // table out from an empty container.
    topAffordance_ = nullptr;
    bottomAffordance_ = nullptr;
    removeAllChildren(true);
    const int mode = state->getLayoutMode();
    uint32_t flags = 0;
    std::unique_ptr<TableContent> content = createTableContent(context, flow, mode, flags);
    if (!content) return result;
    if (keyed && RendererProperty::minLineGap != 0) {
        // Lines of a table opened in the viewer keep no gap of their own.
        content->getOrientedProperties().setProperty(
            RendererProperty::minLineGap, PropertyValue::fromFloat(0.0f, PropertyValue::px), true);
    }
    // A caption before the table takes the top of the box; the table goes below it.
    LayoutResult caption = placeCaption(context, flow, *content, nullptr, mode);
    if (!caption.isEmpty()) {
        result.merge(caption);
        const float used = getChildren().back()->getMarginRect(this, true).bottom();
        const float width = getWidth();
        // The first layout did not know of the caption, so the content is laid out again in what
        // is left: a height of 450 under a caption that ends at 40 becomes 410.
        const float height = std::max(0.0f, content->getHeight() - used);
        adoptChild(std::move(content));
        TableContent* raw = static_cast<TableContent*>(getChildren().back());
        raw->layout(width, height, Container::getContentRectSize(this, width, height), context, 0,
                    Rectangle{}, flow.get());
        raw->setPositionOffset(0.0f, used);
        content.reset(static_cast<TableContent*>(releaseChild(raw).release()));
    }
    // The status can come from the caption alone, as nothing else has been merged yet. The table
    // must not start before its caption is complete, so the flow is registered and the content is
    // dropped on return.
    if (result.hasStatus(LayoutResult::kDoesNotFit | LayoutResult::kContinues)) {
        if (result.hasStatus(LayoutResult::kContinues) && !getChildren().empty()) sizeToLastChild();
        ContentFlowIterator::registerWithLayoutState(getElementId(), flow, true);
        return result;
    }
    if (flow->isAtEnd(true, true)) return result;
    const float offsetY = content->getPositionOffsets().getRawSide(BoxEdges::kTop);
    LayoutResult own = content->doLayout(context, flow);
    content->finishLayout(own, context, nullptr);
    if (own.isEmpty() || own.hasStatus(LayoutResult::kDoesNotFit)) {
        // With no caption placed, the table's own result is the answer. With one, the caption is
        // kept, the container shrinks to it and kContinues reports that the table is still to
        // come.
        if (result.isEmpty()) return own;
        sizeToLastChild();
        result.setStatus(LayoutResult::kContinues, true);
        ContentFlowIterator::registerWithLayoutState(getElementId(), flow, true);
        return result;
    }
    result.merge(own);
    TableContent* placed = static_cast<TableContent*>(adoptChild(std::move(content)));
    // createTopAffordance has to run before the offset changes, because it puts the line at the
    // content's present top. The table then moves down by the line's width, counted from the
    // offset it had before its own layout.
    if ((flags & kTopLine) && placed->startsAfterFirstRow()) {
        createTopAffordance(*placed);
        placed->setPositionOffset(0.0f, offsetY + geometry_.lineWidth);
    }
    const bool split = result.hasStatus(LayoutResult::kContinues);
    // A split table gets a bar for the separator or the reserved bar bit, an unsplit one for the
    // closing bar bit. When neither case applies, kStatus6 is set instead.
    if ((split && (flags & (kSeparator | kReservedBar))) || (!split && (flags & kClosingBar))) {
        std::unique_ptr<TableAffordanceBottom> bar =
            createBottomAffordance(*placed, split, placed->needsBottomLine(), flags);
        if (bar) {
            // Buttons are laid out just where the bar was given height. A split table with the
            // separator bit but no reserved bar gets the line without buttons, since
            // createBottomAffordance made that bar 0 high.
            if (split ? (flags & kReservedBar) : (flags & kClosingBar)) {
                bar->doLayout(context, nullptr);
            }
            bottomAffordance_ = static_cast<TableAffordanceBottom*>(adoptChild(std::move(bar)));
        }
    } else {
        result.setStatus(LayoutResult::kStatus6, true);
    }
    LayoutResult after = placeCaption(context, flow, *placed, bottomAffordance_, mode);
    if (after.hasStatus(LayoutResult::kDoesNotFit | LayoutResult::kContinues)) {
        result.setStatus(LayoutResult::kContinues, true);
        ContentFlowIterator::registerWithLayoutState(getElementId(), flow, true);
    }
    if (!after.isEmpty()) result.merge(after);
    sizeToLastChild();
    return result;
}

// ---- Affordances -------------------------------------------------------------------------------

void TableContainer::createTopAffordance(const TableContent& content) {
    auto list = affordanceList(*this);
    const OrientedPropertyList view(list, QuarterTurns(getWritingTurns()));
    setSideLine(view, kTopLineNames, qzSymbol("dashed"), geometry_.lineColour, geometry_.lineWidth);
    const Rectangle box = content.getBorderRect(this, true);
    // The line reaches past the table by the side margin at both ends: a margin of 4 and a table
    // 300 wide give 308, starting 4 to the left of the table's border box.
    const float width = 2.0f * geometry_.sideMargin + box.width;
    auto top = std::make_unique<TableAffordanceTop>(list);
    top->applyProperties(this, nullptr);
    top->layout(width, geometry_.lineWidth,
                Container::getContentRectSize(this, width, geometry_.lineWidth), nullptr, 0,
                Rectangle{}, nullptr);
    // The height is set back to 0 after the layout, so the line claims none itself; layoutTable
    // makes the room by shifting the table.
    top->setSize(width, 0.0f);
    top->setPositionOffset(box.x - geometry_.sideMargin, content.getContentRect(this, true).y);
    topAffordance_ = static_cast<TableAffordanceTop*>(adoptChild(std::move(top)));
}

std::unique_ptr<TableAffordanceBottom> TableContainer::createBottomAffordance(TableContent& content,
                                                                              bool continues,
                                                                              bool hasBottomBorder,
                                                                              uint32_t flags) {
    auto list = affordanceList(*this);
    const OrientedPropertyList view(list, QuarterTurns(getWritingTurns()));
    const float m = geometry_.sideMargin;
    // The bar spans the table plus both side margins, and these paddings bring its contents back
    // in line with the table's sides.
    view.setProperty(qzSymbol("padding_left"), PropertyValue::fromFloat(m, PropertyValue::px),
                     true);
    view.setProperty(qzSymbol("padding_right"), PropertyValue::fromFloat(m, PropertyValue::px),
                     true);
    const bool reserve = flags & kReservedBar;
    const bool closing = flags & kClosingBar;
    const PropertyValue gap = PropertyValue::fromFloat(geometry_.gap, PropertyValue::px);
    float height = 0.0f;
    if (continues) {
        if (flags & kSeparator) {
            setSideLine(view, kTopLineNames, qzSymbol("dashed"), geometry_.lineColour,
                        geometry_.lineWidth);
            view.setProperty(qzSymbol("padding_top"), gap, true);
        }
        height = reserve ? geometry_.barHeight : 0.0f;
    } else {
        if (flags & kSeparator) {
            if (!hasBottomBorder) {
                setSideLine(view, kTopLineNames, qzSymbol("solid"), geometry_.lineColour,
                            geometry_.lineWidth);
                view.setProperty(qzSymbol("padding_top"), gap, true);
            }
            // The closing bar is as high as the button alone: 13.352 - 0.612 - 0.5 = 12.24. The
            // change stays in geometry_ until initAffordanceGeometry runs again, so a second call
            // of this method in between would subtract it twice.
            geometry_.barHeight -= geometry_.gap + geometry_.lineWidth;
        }
        height = closing ? geometry_.barHeight : 0.0f;
    }
    auto bar = std::make_unique<TableAffordanceBottom>(list, &content, continues);
    bar->applyProperties(this, nullptr);
    const Rectangle box = content.getBorderRect(this, true);
    const float width = 2.0f * m + box.width;
    bar->layout(width, height, Container::getContentRectSize(this, width, height), nullptr, 0,
                Rectangle{}, nullptr);
    // The size leaves out the paddings: with a margin of 4 and a table 300 wide, layout got 308
    // and setSize gets 300, the width that pageButtonX and makeButton then read.
    bar->setSize(width - 2.0f * m, height);
    bar->setPositionOffset(box.x - m, box.y + box.height);
    return bar;
}

// tableContent is kept as a plain pointer and not owned, so the table has to live as long as the
// bar uses it. It goes to the viewer button and gives doLayout the text direction.
TableAffordanceBottom::TableAffordanceBottom(std::shared_ptr<const RenderPropertyList> style,
                                             TableContent* tableContent, bool continues)
    : Container(std::move(style)), tableContent_(tableContent), continues_(continues) {}

TableAffordanceBottom::~TableAffordanceBottom() = default;

// Counts back from the right end of the bar, with half a button between neighbours and 0.3 of one
// at the end. In a bar 300 wide with w at 10, the indexes 0, 1 and 2 give 257, 272 and 287.
float TableAffordanceBottom::pageButtonX(float w, int index) const {
    const float bar = getWidth();
    return bar - static_cast<float>(3 - index) * w - static_cast<float>(2 - index) * w * 0.5f -
           w * 0.3f;
}

// Returns null when the icon is missing, the kind is unknown or the button does not fit, and
// leaves it to doLayout what that means. heightFactor is a share of the bar's height: in a bar
// 12.24 high, 0.8 gives about 9.79 and 0.212 about 2.59.
std::unique_ptr<Container> TableAffordanceBottom::makeButton(int kind, float heightFactor) {
    auto list = std::make_shared<RenderPropertyList>(getDigitalBook());
    list->setProperty(qzSymbol("qz.vertical_align"), PropertyValue::fromSymbol(qzSymbol("center")),
                      true);
    const std::shared_ptr<Icon> icon = Icon::getBuiltinIcon(static_cast<uint32_t>(kind), 0);
    if (!icon) return nullptr;
    std::unique_ptr<ButtonContainer> button;
    if (kind == kAffordanceViewerButton) {
        auto viewer = std::make_unique<TableViewerButton>(list, icon, true, true);
        viewer->setTable(tableContent_);
        button = std::move(viewer);
    } else if (kind == kAffordancePageButton) {
        button = std::make_unique<TableAffordancePageButton>(list, icon, true, true);
    } else {
        if (isContentLogEnabled(2)) logContentError("Invalid button");
        return nullptr;
    }
    button->applyProperties(this, nullptr);
    const float width = getWidth();
    const float height = heightFactor * getHeight();
    const BoxLayoutOutcome outcome =
        button->layout(width, height, Container::getContentRectSize(this, width, height), nullptr,
                       0, Rectangle{}, nullptr);
    if (!outcome.widthFits || !outcome.heightFits) {
        if (isContentLogEnabled(2)) logContentError("Unable to fit the Affordance button");
        return nullptr;
    }
    return button;
}

// The viewer button is required: without it nothing is adopted and the status is kDoesNotFit. The
// page buttons are tried when the table continues, and the bar does without them if they do not
// fit.
LayoutResult TableAffordanceBottom::doLayout(const std::shared_ptr<LayoutContext>& context,
                                             const std::shared_ptr<ContentFlowIterator>&) {
    LayoutResult result;
    std::unique_ptr<Container> viewer = makeButton(kAffordanceViewerButton, 0.8f);
    if (!viewer) {
        result.setStatus(LayoutResult::kDoesNotFit, true);
        return result;
    }
    viewer->doLayout(context, nullptr);
    std::vector<std::unique_ptr<Container>> pages;
    if (continues_) {
        for (int index = 0; index < 3; ++index) {
            std::unique_ptr<Container> b = makeButton(kAffordancePageButton, 0.212f);
            if (!b) break;
            b->doLayout(context, nullptr);
            // The bar must be at least five buttons wide: with a button's margin box 10 wide, a
            // bar of 49 stops here and one of 50 goes on.
            if (getWidth() < 5.0f * b->getMarginRect(b.get(), true).width) break;
            b->setPositionOffset(pageButtonX(b->getContentRect(b.get(), true).width, index), 0.0f);
            pages.push_back(std::move(b));
        }
        // Three page buttons or none: they wait in pages until the set is complete, so a partial
        // set is dropped before one of them becomes a child.
        if (pages.size() < 3) pages.clear();
    }
    adoptChild(std::move(viewer));
    for (auto& b : pages) adoptChild(std::move(b));
    const PropertyValue bidi =
        tableContent_
            ? tableContent_->getOrientedProperties().getProperty(qzSymbol("bidi_direction"))
            : PropertyValue();
    const bool rtl = bidi.isSymbol() && bidi.getPayload() == qzSymbol("rtl");
    // Runs after the adoption, so it reaches the viewer and page buttons alike. For right-to-left
    // tables box_align is set first, so that it is in place when alignChild runs.
    for (Container* child : getChildren()) {
        if (rtl) {
            child->getOrientedProperties().setProperty(
                qzSymbol("box_align"), PropertyValue::fromSymbol(qzSymbol("right")), true);
        }
        alignChild(child, getWidth(), getHeight(), qzSymbol("vertical"), nullptr, nullptr);
    }
    result.addElementRangeAlways(getElementId(), 0);
    return result;
}

}  // namespace qz
