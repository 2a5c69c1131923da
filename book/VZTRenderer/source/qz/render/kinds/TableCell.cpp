// Table cells: laying out a cell's content, the collapsed bottom border's room, hiding empty
// cells, the vertical alignment of the content and the cut at a page end.
#include "qz/render/kinds/TableCell.h"

#include <algorithm>
#include <cmath>

#include "qz/graphics/Canvas.h"
#include "qz/render/content/BoxEdges.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/kinds/TableLayoutData.h"
#include "qz/render/kinds/TableLimits.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qzsdk/Position.h"
#include "qzsdk/PropertyValue.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

constexpr qzsdk::PropertyName kCellBorderCollapse = qzSymbol("table_border_collapse");
constexpr qzsdk::PropertyName kCellHideEmpty = qzSymbol("hide_empty_cells");
constexpr qzsdk::PropertyName kCellClip = qzSymbol("clip");

constexpr int kCellTextContent = 18;

bool cellFlagSet(const OrientedPropertyList& view, qzsdk::PropertyName name) {
    const PropertyValue v = view.getProperty(name);
    return v.asBool();
}

}  // namespace

TableCell::TableCell(std::shared_ptr<const RenderPropertyList> style)
    : Container(std::move(style)) {}

TableCell::TableCell(std::shared_ptr<const RenderPropertyList> style, const CellGridRect& rect,
                     uint8_t edgeFlags, std::shared_ptr<const __TableCellData> cellData,
                     std::shared_ptr<const CellBorderPainter::RowHeights> rowHeights)
    : Container(std::move(style)),
      painter_(std::move(rowHeights), std::move(cellData), rect.firstRow, rect.firstColumn,
               rect.endRow, rect.endColumn),
      gridRect_(rect),
      gridIndex_{static_cast<uint32_t>(std::max(0, rect.firstRow)),
                 static_cast<uint32_t>(std::max(0, rect.firstColumn))},
      edgeFlags_(edgeFlags) {}

TableCell::~TableCell() = default;

Container* TableCell::getContent() const {
    const auto& children = getChildren();
    return children.empty() ? nullptr : children.back();
}

int32_t TableCell::rowSpan() const {
    return readCellSpan(getOrientedProperties()).rows;
}

int32_t TableCell::columnSpan() const {
    return readCellSpan(getOrientedProperties()).columns;
}

LayoutResult TableCell::doLayout(const std::shared_ptr<LayoutContext>& context,
                                 const std::shared_ptr<ContentFlowIterator>& flow) {
    LayoutResult result;
    Container* content = getContent();
    if (!content) return result;
    const float w = getWidth();
    const float h = getHeight();
    const BoxLayoutOutcome outcome = content->layout(
        w, h, Container::getContentRectSize(this, w, h), context, 0, Rectangle{}, flow.get());
    if (!outcome.widthFits) {
        getOrientedProperties().setProperty(kCellClip, PropertyValue::True, true);
    }
    onChildLayoutStarted(content);
    LayoutResult own = content->doLayout(context, flow);
    content->finishLayout(own, context, &outcome);
    result.merge(own);
    fitContentHeight(*content);
    const float contentHeight = content->getMarginRect(this, true).height;
    const float width = isFitTight() ? std::ceil(content->getMarginRect(this, true).width) : w;
    setSize(width, contentHeight);
    copySideSplits(*content);
    hideEmptyCell(*content);
    return result;
}

std::shared_ptr<ContentFlowIterator> TableCell::contentFlowFor(
    ContentFlowIterator& cells, const Container& content,
    const TableLayoutEnhancementData* resume) {
    const auto state = cells.getOwner();
    if (content.getContentType() != kCellTextContent || !state) {
        const std::shared_ptr<ContentFlowIterator> made = cells.makeChildFlow();
        return made ? made->clone() : nullptr;
    }
    // A text cell reads its own paragraphs: its flow stands at the cell's structure, or where
    // an earlier page left it.
    if (resume) {
        const auto it = resume->resumeFlows.find(content.getElementId());
        if (it != resume->resumeFlows.end() && it->second) return it->second->clone();
    }
    const auto structure = cells.getCurrentStructure();
    return std::make_shared<ContentFlowIterator>(
        state, structure, std::vector<std::shared_ptr<qzsdk::IStructure>>{structure},
        cells.getStoryId());
}

void TableCell::fitContentHeight(Container& content) {
    // The content ends below its last child, not at the bottom of the height it was offered.
    float bottom = 0.0f;
    for (const Container* child : content.getChildren()) {
        if (child) bottom = std::max(bottom, child->getMarginRect(&content, true).bottom());
    }
    const Rectangle inner = content.getContentRect();
    const float used = std::max(0.0f, bottom - inner.y);
    if (used < inner.height) content.setSize(inner.width, std::ceil(used));
}

void TableCell::hideEmptyCell(const Container& content) {
    if (content.getContentType() != 0) return;
    if (!cellFlagSet(content.getOrientedProperties(), kCellHideEmpty)) return;
    const OrientedPropertyList& view = getOrientedProperties();
    view.setProperty(qzSymbol("border_style"), PropertyValue::fromSymbol(qzSymbol("none")), true);
    view.unsetProperty(qzSymbol("fill_color"));
    view.unsetProperty(qzSymbol("fill_gradient"));
    view.unsetProperty(qzSymbol("background_image"));
}

void TableCell::performLayout(BoxLayoutOutcome& outcome, float width, float height, int mode) {
    if (cellFlagSet(getOrientedProperties(), kCellBorderCollapse)) {
        const BoxEdges& border = getBoxModel().border();
        const MeasureContext measure(getPropertyList(), height);
        height -= resolveLength(border.getNumber(BoxEdges::kBottom),
                                border.getUnit(BoxEdges::kBottom), measure);
    }
    // A cell is never held to a width of its own: the row gives it its columns' width.
    setWidthValue(PropertyValue());
    Container::performLayout(outcome, width, height, mode);
}

qzsdk::Position TableCell::getStartPosition() const {
    return qzsdk::Position(getElementId(),
                           qzsdk::ElementOffset(static_cast<double>(gridIndex_.first),
                                                static_cast<double>(gridIndex_.second)));
}

qzsdk::Position TableCell::getEndPosition() const {
    return getStartPosition();
}

bool TableCell::alignContent() {
    Container* content = getContent();
    if (!content) return false;
    // A cell of a column without width has nothing to align within.
    const float width = std::floor(getContentRect().width);
    if (!(width > 0.0f)) return false;
    return alignChild(content, width, getContentRect().height, qzSymbol("vertical"), nullptr,
                      nullptr);
}

void TableCell::cutAtPageEnd() {
    const QuarterTurns turns(getWritingTurns());
    const int bottom = turns.toPhysicalSide(BoxEdges::kBottom);
    setSideSplit(bottom);
    continuing_ = true;
    getMutableMargin().setSide(bottom, 0.0f, BoxEdges::kSet | BoxEdges::kPixels);
    getMutableBorder().setSide(bottom, 0.0f, BoxEdges::kSet | BoxEdges::kPixels);
}

void TableCell::copySideSplits(const Container& content) {
    const QuarterTurns contentTurns(content.getWritingTurns());
    const QuarterTurns ownTurns(getWritingTurns());
    for (const int side : {BoxEdges::kTop, BoxEdges::kBottom, BoxEdges::kLeft, BoxEdges::kRight}) {
        if (content.isSideSplit(contentTurns.toPhysicalSide(side))) {
            setSideSplit(ownTurns.toPhysicalSide(side));
        }
    }
}

bool TableCell::collapsesBorders() const {
    return getPropertyList() && cellFlagSet(getOrientedProperties(), kCellBorderCollapse);
}

std::vector<CollapsedBorderSegment> TableCell::getCollapsedBorderSegments() const {
    if (!collapsedBorders_.empty() || !collapsesBorders()) return collapsedBorders_;
    std::vector<BorderSegment> pieces;
    painter_.collectBorderSegments(pieces, getSplitSides() & 0x0F, edgeFlags_,
                                   *getPropertyList());
    std::vector<CollapsedBorderSegment> out;
    out.reserve(pieces.size());
    for (const BorderSegment& piece : pieces) {
        out.push_back(CollapsedBorderSegment{piece.x + getMarginLeft(), piece.y + getMarginTop(),
                                             piece.horizontal != 0, piece.length, piece.thickness,
                                             piece.color, piece.style});
    }
    return out;
}

void TableCell::drawCollapsedBorders(__AbstractCanvas& canvas) const {
    if (!collapsesBorders()) return;
    // The grid's segments start at the cell's border box.
    const float dx = getMarginLeft();
    const float dy = getMarginTop();
    canvas.translate(dx, dy);
    painter_.drawCollapsedBorders(canvas, getSplitSides() & 0x0F, edgeFlags_, *getPropertyList());
    canvas.translate(-dx, -dy);
}

}  // namespace qz
