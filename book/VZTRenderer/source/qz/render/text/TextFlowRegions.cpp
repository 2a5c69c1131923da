// The column bookkeeping of a text content: bands for lines, placed children per column,
// footnotes, floats and the rectangle a float may use.
#include "qz/render/text/TextFlowRegions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "qz/graphics/BorderDrawing.h"
#include "qz/render/content/BoxPainting.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/layout/LayoutDecoration.h"

namespace qz {

namespace {

// Tracks how far the columns of one text content are filled from the top and how far footnotes
// have taken room from the bottom; the free part lies between usedHeight and heightLimit.
// placeLineBox looks for a column with room and makes it current, and addFootnoteOrFloat then
// takes in the positioned line and sets the filled height from where it ends. Float rectangles
// come from the column grid and are cut down to the free part of the columns they cross. Floats
// are held both in floats_ and in the column at their x, so the two lists have to change together.
constexpr qzsdk::SymbolID kRegionsLayout = qzsdk::qzSymbol("layout");
constexpr qzsdk::SymbolID kRegionsRender = qzsdk::qzSymbol("render");
constexpr qzsdk::SymbolID kRegionsWritingMode = qzsdk::qzSymbol("writing_mode");
constexpr qzsdk::SymbolID kRegionsWidth = qzsdk::qzSymbol("width");
constexpr qzsdk::SymbolID kRegionsSalience = qzsdk::qzSymbol("salience");
constexpr qzsdk::SymbolID kRegionsMinWidth = qzsdk::qzSymbol("min_width");
constexpr qzsdk::SymbolID kRegionsMaxHeight = qzsdk::qzSymbol("max_height");
constexpr qzsdk::SymbolID kRegionsRtl = qzsdk::qzSymbol("rtl");
constexpr qzsdk::SymbolID kRegionsDashed = qzsdk::qzSymbol("dashed");
constexpr qzsdk::SymbolID kRegionsDotted = qzsdk::qzSymbol("dotted");
constexpr float kRegionsTolerance = 0.0001f;

// The bottom of a container's margin box in its parent's content box.
float marginBottomOf(const Container& c) {
    return c.getPositionOffsets().getNumber(BoxEdges::kTop) + c.getMarginRect().height;
}

float marginTopOf(const Container& c) {
    return c.getPositionOffsets().getNumber(BoxEdges::kTop);
}

// The comparisons are strict, so rectangles that only share a side do not overlap: a float from 0
// to 100 leaves a column starting at 100 alone.
bool rectsOverlap(const Rectangle& a, const Rectangle& b) {
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() &&
           b.top() < a.bottom();
}

}  // namespace

bool TextFlowRegions::hasFixedStyleLayout(const Container& c) {
    const auto& list = c.getPropertyList();
    if (!list) return false;
    const qzsdk::PropertyValue v = list->getProperty(kRegionsLayout);
    if (!v.isSymbol()) return false;
    static constexpr qzsdk::SymbolID kFixedLayouts[] = {
        qzsdk::qzSymbol("fixed"),       qzsdk::qzSymbol("overflow"),
        qzsdk::qzSymbol("scale_fit"),   qzsdk::qzSymbol("page_spread"),
        qzsdk::qzSymbol("facing_page"), qzsdk::qzSymbol("qz.connected_page_spread")};
    return std::find(std::begin(kFixedLayouts), std::end(kFixedLayouts), v.getPayload()) !=
           std::end(kFixedLayouts);
}

// Only the grid numbers count. The style, the available width and the side margin are not
// compared, so equal geometry does not mean equal column widths.
bool ColumnParams::sameGeometry(const ColumnParams& o) const {
    return gridColumns == o.gridColumns && gridUnits == o.gridUnits && gridLead == o.gridLead &&
           gridTrail == o.gridTrail && count == o.count && span == o.span && lead == o.lead &&
           trail == o.trail && gap == o.gap;
}

void TextFlowRegions::prepare(std::shared_ptr<RenderPropertyList> style, float available,
                              bool fixedLayout) {
    if (fixedLayout) {
        // columnDivided_ keeps its earlier value on this path; columnsAllowed refuses columns on
        // inFixedLayout_ alone, so the old value does not matter there.
        inFixedLayout_ = true;
    } else {
        inFixedLayout_ = false;
        for (const Container* c = &content_; c != nullptr; c = c->getParent()) {
            if (hasFixedStyleLayout(*c)) inFixedLayout_ = true;
        }
        columnDivided_ = isColumnDivided(content_);
    }
    // With a count of zero gridRect returns an empty rectangle and floatRect does no right-to-left
    // mirroring, so nothing from an earlier column setup is used.
    params_.count = 0;
    params_.style = std::move(style);
    params_.available = available;
}

bool TextFlowRegions::isColumnDivided(const Container& content) {
    // From the parent on: the content's own flag is what an earlier pass of it left.
    for (const Container* c = content.getParent(); c != nullptr; c = c->getParent()) {
        // The cast below is unchecked and relies on these two content types being text contents;
        // other ancestors are stepped over, not treated as the end of the search.
        if (c->getContentType() != 18 && c->getContentType() != 7) continue;
        if (static_cast<const TextContent*>(c)->getColumnLayoutRegions().isDivided()) return true;
    }
    return false;
}

bool TextFlowRegions::columnsAllowed() const {
    if (columnDivided_ || inFixedLayout_) return false;
    const auto& list = content_.getPropertyList();
    if (list) {
        const qzsdk::PropertyValue render = list->getProperty(kRegionsRender);
        if (render.isNumber() && render.asFloat() == 1.0f) return false;
        const qzsdk::PropertyValue mode = list->getProperty(kRegionsWritingMode);
        if (mode.isSymbol() && (mode.getPayload() == qzsdk::qzSymbol("vertical_lr") ||
                                mode.getPayload() == qzsdk::qzSymbol("vertical_rl"))) {
            return false;
        }
    }
    // A content whose width is still FLT_MAX has no real width to divide into columns.
    return content_.getWidth() < FLT_MAX;
}

float TextFlowRegions::getColumnsTotalWidth() const {
    const auto n = static_cast<float>(columns_.size());
    // There is one gap fewer than there are columns: three columns of 100 with a gap of 20 give 3
    // * 120 - 20 = 340. At least one column is expected.
    return n * (columnWidth() + params_.gap) - params_.gap;
}

int TextFlowRegions::appendRects(std::vector<Rectangle>& out) const {
    // Without regions the whole content box stands in as the single one, so the caller gets at
    // least one rectangle. The rectangles are added behind what out already holds, and the return
    // value counts only the added ones.
    if (regionRects_.empty()) {
        out.push_back(content_.getContentRect());
        return 1;
    }
    out.insert(out.end(), regionRects_.begin(), regionRects_.end());
    return static_cast<int>(regionRects_.size());
}

bool TextFlowRegions::allSeparatorsPlain() const {
    return std::none_of(separatorLines_.begin(), separatorLines_.end(), [](const auto& line) {
        return line.style == kRegionsDashed || line.style == kRegionsDotted;
    });
}

std::unique_ptr<qzlayout::Decoration_Line> TextFlowRegions::makeSeparatorDecoration(
    size_t index) const {
    if (index >= separatorLines_.size()) return nullptr;
    const SeparatorLine& line = separatorLines_[index];
    auto decoration = std::make_unique<qzlayout::Decoration_Line>();
    decoration->x1 = line.start.x;
    decoration->y1 = line.start.y;
    decoration->x2 = line.end.x;
    decoration->y2 = line.end.y;
    decoration->thickness = line.weight;
    decoration->color = line.color;
    decoration->style = borderStyleIndex(line.style);
    const auto& style = content_.getPropertyList();
    decoration->contextSetting = style ? static_cast<int32_t>(style->getContextSetting()) : 0;
    return decoration;
}

void TextFlowRegions::drawSeparatorLines(__AbstractCanvas& canvas) const {
    for (const SeparatorLine& line : separatorLines_) {
        drawStyledLine(canvas, static_cast<int>(line.style), line.weight, line.color, 1.0f,
                       line.start, line.end);
    }
}

// Searches from the slot's column (the first when the index is negative) to the right. With stay,
// the starting column is taken even when the line does not fit. For example, with 90 used of 100 a
// line of 15 goes to the next column, or stays at 90 when stay is set.
bool TextFlowRegions::placeLineBox(text::LineSlot& slot, float height, float offset, bool stay) {
    const int32_t first = std::max(slot.columnIndex, 0);
    for (int32_t i = first; i < getColumnCount(); ++i) {
        const ColumnBox& column = columns_[static_cast<size_t>(i)];
        float y = column.usedHeight;
        // Space before the line and the offset count only in the column where the search starts;
        // in a later column the line begins right at the filled height.
        if (i == first) y += static_cast<float>(slot.spaceBefore) + offset;
        const bool fits = y + height <= column.heightLimit + kRegionsTolerance;
        if (!fits && !(stay && i == first)) continue;
        slot.x = column.x;
        slot.y = y;
        slot.width = column.width;
        slot.height = height;
        slot.leftInset = 0;
        slot.rightInset = 0;
        slot.columnIndex = i;
        slot.spaceAfter = 0;
        current_ = i;
        return true;
    }
    // On failure only the size is cleared: the slot keeps its position and column, and current_
    // does not change.
    slot.width = 0;
    slot.height = 0;
    return false;
}

Rectangle TextFlowRegions::currentFreeRect() const {
    if (current_ < 0 || current_ >= getColumnCount()) return {};
    const ColumnBox& c = columns_[static_cast<size_t>(current_)];
    // The height is not clamped, so a column filled past its limit by a forced line yields a
    // negative one.
    return Rectangle{c.x, c.usedHeight, c.width, c.heightLimit - c.usedHeight};
}

int TextFlowRegions::forEachFreeRectAfterCurrent(
    const std::function<int(const Rectangle&)>& callback) const {
    for (int32_t i = current_ + 1; i < getColumnCount(); ++i) {
        const ColumnBox& c = columns_[static_cast<size_t>(i)];
        // A non-zero answer from the callback ends the walk and is handed to the caller; zero
        // means that no later column was accepted.
        const int r = callback(Rectangle{c.x, c.usedHeight, c.width, c.heightLimit - c.usedHeight});
        if (r != 0) return r;
    }
    return 0;
}

bool TextFlowRegions::isLastColumn() const {
    return getColumnCount() <= 1 || current_ >= getColumnCount() - 1;
}

void TextFlowRegions::closeColumn() {
    if (current_ < 0 || current_ >= getColumnCount()) return;
    ColumnBox& c = columns_[static_cast<size_t>(current_)];
    // Using up the column leaves no free height in it, so later lines go on to the next one. In
    // the last column current_ stays where it is, and the column is simply full.
    c.usedHeight = c.heightLimit;
    if (current_ + 1 < getColumnCount()) ++current_;
}

void TextFlowRegions::addHeight(const TextLine* line, float height) {
    if (std::fabs(height) < kRegionsTolerance || columns_.empty()) return;
    int32_t i = line ? line->columnIndex : current_;
    // The empty check above is needed here as well: without columns the upper bound would be -1,
    // below the lower one, which std::clamp does not allow. A line with no column yet (-1) counts
    // for the first.
    i = std::clamp(i, 0, getColumnCount() - 1);
    // Whole units are added, so 2.6 fills 3 and 0.4 fills nothing.
    columns_[static_cast<size_t>(i)].usedHeight += std::round(height);
}

void TextFlowRegions::markFull(bool full) {
    if (current_ < 0) return;
    // The flags grow only when a column is marked; isFull reads a column beyond their end as not
    // full.
    if (fullColumns_.size() <= static_cast<size_t>(current_)) {
        fullColumns_.resize(static_cast<size_t>(current_) + 1);
    }
    fullColumns_[static_cast<size_t>(current_)] = full;
}

bool TextFlowRegions::isFull() const {
    return current_ >= 0 && static_cast<size_t>(current_) < fullColumns_.size() &&
           fullColumns_[static_cast<size_t>(current_)];
}

bool TextFlowRegions::hasNoFootnotes(const text::LineSlot& slot) const {
    const int32_t i = std::max(slot.columnIndex, 0);
    if (i >= getColumnCount()) return true;
    return columns_[static_cast<size_t>(i)].footnotes.empty();
}

bool TextFlowRegions::currentIsEmpty() const {
    if (columns_.empty() || current_ < 0 || current_ >= getColumnCount()) return true;
    const ColumnBox& c = columns_[static_cast<size_t>(current_)];
    return c.children.empty() && c.floats.empty();
}

Container* TextFlowRegions::firstChild() const {
    for (const ColumnBox& c : columns_) {
        if (!c.children.empty()) return c.children.front().container;
    }
    return nullptr;
}

uint32_t TextFlowRegions::firstElement() const {
    if (current_ < 0 || current_ >= getColumnCount()) return 0;
    const ColumnBox& c = columns_[static_cast<size_t>(current_)];
    uint32_t id = 0;
    for (const auto* list : {&c.children, &c.floats}) {
        if (list->empty() || list->front().container == nullptr) continue;
        const uint32_t e = list->front().container->getElementId();
        // Zero stands for no element found yet, so the smaller id of the first child and the first
        // float is returned, and 0 when the column has neither.
        id = id == 0 ? e : std::min(id, e);
    }
    return id;
}

Container* TextFlowRegions::takeBackLastChild(int32_t column) {
    if (column < 0 || column >= getColumnCount()) return nullptr;
    ColumnBox& c = columns_[static_cast<size_t>(column)];
    if (c.children.empty()) return nullptr;
    Container* child = c.children.back().container;
    c.children.pop_back();
    // The filled height is read again from the child that is now last, so extra height added since
    // then by addHeight is dropped too. Only the column's entry goes; the child is not taken out
    // of the content here.
    c.usedHeight = c.children.empty() ? 0.0f : marginBottomOf(*c.children.back().container);
    return child;
}

// Returns 1 when the line was taken in and 0 when it was not. A footnote is not checked for room,
// so force matters only for other lines, and those are recorded among the column's children, not
// its floats.
int TextFlowRegions::addFootnoteOrFloat(TextLine& line, bool footnote, int32_t index, bool force) {
    if (columns_.empty()) return 0;
    const int32_t i = std::clamp<int32_t>(line.columnIndex, 0, getColumnCount() - 1);
    ColumnBox& column = columns_[static_cast<size_t>(i)];
    if (footnote) {
        const float height = line.getMarginRect().height;
        float amount = height;
        if (column.footnotes.empty()) {
            amount += content_.getFootnoteSpacing();
        } else {
            amount += line.getMarginTop() + column.footnotes.back().container->getMarginBottom();
        }
        // Footnotes stack upwards from the column's foot. With a foot at 500 and spacing 10, a
        // first note of height 20 stands at 480 and lowers the limit to 470. A second of height 15
        // without margins moves the first to 465, stands at 485 and lowers the limit to 455.
        for (ColumnEntry& f : column.footnotes) {
            f.container->offsetPosition(0, -amount);
            f.y -= amount;
        }
        // Measured from the initial limit, because heightLimit has already shrunk by the earlier
        // footnotes while the foot of the column has not moved.
        const float top = column.initialHeightLimit - height;
        line.offsetPosition(0, top - marginTopOf(line));
        column.heightLimit -= amount;
        column.footnotes.push_back({&line, top, index});
        line.addToContentAt(content_, static_cast<size_t>(index));
        return 1;
    }
    if (line.getAnnotations() != nullptr && !line.getAnnotations()->empty()) {
        // Annotations reach above the line: keep them clear of what stands above.
        const ColumnEntry* above = nullptr;
        if (!column.children.empty()) above = &column.children.back();
        // Children and floats are kept in separate lists, so the higher content index decides
        // which of the two was placed last.
        if (!column.floats.empty() &&
            (above == nullptr || column.floats.back().index > above->index)) {
            above = &column.floats.back();
        }
        const float limit = above ? marginBottomOf(*above->container) : 0.0f;
        const float down = limit - marginTopOf(line);
        if (down > 0) {
            // The room is checked before the line is moved, so a refused line keeps its position.
            // With the item above ending at 120 and the line's top at 112, the line would go down
            // by 8.
            if (marginBottomOf(line) + down > column.heightLimit + kRegionsTolerance && !force) {
                return 0;
            }
            line.offsetPosition(0, down);
        }
    }
    const float bottom = marginBottomOf(line);
    if (bottom > column.heightLimit + kRegionsTolerance && !force) return 0;
    column.children.push_back({&line, marginTopOf(line), index});
    // The height is set, not added to, so the line must already stand at its final position in the
    // content box.
    column.usedHeight = bottom;
    line.addToContentAt(content_, static_cast<size_t>(index));
    return 1;
}

int32_t TextFlowRegions::columnAtX(float x) const {
    // The column whose box, with the gap after it, holds x; the nearest one otherwise.
    int32_t best = 0;
    float bestDistance = FLT_MAX;
    for (int32_t i = 0; i < getColumnCount(); ++i) {
        const ColumnBox& c = columns_[static_cast<size_t>(i)];
        // With columns of 200 at 0 and 220 and a gap of 20, x = 210 still belongs to the first. An
        // x outside all boxes, such as -5, goes to the column with the nearest left edge.
        if (x >= c.x && x < c.x + c.width + params_.gap) return i;
        const float d = std::fabs(x - c.x);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void TextFlowRegions::registerFloat(Container* container, float y, int32_t index,
                                    uint32_t anchorElement, uint32_t anchorChar) {
    if (container == nullptr) return;
    const ColumnEntry entry{container, y, index, anchorElement, anchorChar};
    floats_.push_back(entry);
    // Before there are columns the float is kept in floats_ alone; reattachFloats hands it to a
    // column later.
    if (columns_.empty()) return;
    const float x = container->getPositionOffsets().getNumber(BoxEdges::kLeft);
    columns_[static_cast<size_t>(columnAtX(x))].floats.push_back(entry);
}

void TextFlowRegions::reattachFloats() {
    for (ColumnBox& c : columns_) c.floats.clear();
    if (columns_.empty()) return;
    for (const ColumnEntry& f : floats_) {
        // The column is found from the float's present position, so a float that has moved since
        // it was registered may land in another column.
        const float x = f.container->getPositionOffsets().getNumber(BoxEdges::kLeft);
        columns_[static_cast<size_t>(columnAtX(x))].floats.push_back(f);
    }
}

Container* TextFlowRegions::takeBackLastFloat(int32_t column) {
    if (column < 0 || column >= getColumnCount()) return nullptr;
    ColumnBox& c = columns_[static_cast<size_t>(column)];
    if (c.floats.empty()) return nullptr;
    Container* last = c.floats.back().container;
    c.floats.pop_back();
    const auto it = std::find_if(floats_.rbegin(), floats_.rend(),
                                 [last](const ColumnEntry& e) { return e.container == last; });
    // Floats of other columns may have been registered later, hence the search by container from
    // the back. The base of a reverse iterator lies one element behind it, so it is advanced once
    // to erase the float itself.
    if (it != floats_.rend()) floats_.erase(std::next(it).base());
    return last;
}

float TextFlowRegions::contentHeight() const {
    return content_.getHeight();
}

Rectangle TextFlowRegions::gridRect(const RenderPropertyList& floatStyle, int32_t a,
                                    FloatMargins& margins) const {
    margins = {0, 0, 0, 0};
    if (a < 0 || a >= params_.count) return {};
    ColumnParams own;
    const qzsdk::PropertyValue salience = floatStyle.getProperty(kRegionsSalience);
    bool valid = false;
    if (salience.isString() && floatStyle.getProperties()) {
        const qzds::ImmutableString text =
            salience.asString(floatStyle.getProperties()->getStringTable());
        valid = text.cstring() != nullptr && parseGridSystem(text.cstring(), own);
    }
    int32_t units = 1;
    int32_t ownLead = 0;
    int32_t ownTrail = 0;
    if (valid) {
        units = own.gridUnits * own.gridColumns;
        ownLead = own.gridLead;
        // A float without a usable grid of its own goes to the side part of the content's grid if
        // there is one, taking no column units besides; otherwise it counts as one unit.
        ownTrail = own.gridTrail;
    } else if (params_.lead != 0 || params_.trail != 0) {
        ownLead = params_.lead;
        ownTrail = params_.trail;
        units = 0;
    }
    const int32_t total = params_.gridColumns * params_.gridUnits;
    if (total > 0) units = std::min(units, total);
    int32_t g = 0;
    int32_t h = 0;
    if (ownLead != 0) {
        // The content's lead part is preferred for a float that asks for it; its trail part serves
        // only when there is no lead.
        g = params_.lead;
        h = params_.lead == 0 ? params_.trail : 0;
    } else if (ownTrail != 0) {
        h = params_.trail;
    }
    int32_t n = 0;
    if (g != 0 && h != 0) {
        n = params_.count * params_.span;
    } else {
        // Without a grid the content has no unit count to scale by: the float takes one unit.
        const float r =
            total > 0 ? static_cast<float>(params_.count * params_.span) / static_cast<float>(total)
                      : 1.0f;
        const float scaled = r * static_cast<float>(units);
        // Units of the float's grid are scaled to the content's columns. With 2 columns of span 3
        // on a grid of 12, the ratio is 0.5: a float of 3 units gives 1.5, which becomes 1 beside
        // a side part and 2 otherwise. Without a side part at least one unit is kept.
        n = (g != 0 || h != 0) ? static_cast<int32_t>(std::floor(scaled))
                               : std::max(1, static_cast<int32_t>(std::ceil(scaled)));
    }
    const float s = params_.step();
    Rectangle rect{0, 0, 0, 1};
    if (g != 0) {
        rect.x = params_.sideMargin;
        rect.width = s * static_cast<float>(g + h + n) - params_.gap;
    } else if (h != 0) {
        rect.width = s * static_cast<float>(h + n) - params_.gap;
        // Set against the right side: 600 available, a width of 160 and a side margin of 20 give x
        // = 420.
        rect.x = params_.available - rect.width - params_.sideMargin;
    } else {
        rect.width = static_cast<float>(n) * s - params_.gap;
        if (n < params_.span) {
            rect.x = params_.columnX(a);
            if ((FloatLayout::floatFlags(*floatStyle.getProperties()) & FloatLayout::kRight) != 0) {
                // The gap is taken off x because it comes back as the float's left margin. With a
                // step of 60, a gap of 20, a span of 3 and n = 1, the shift is 100; the margin
                // fills 100 to 120 and the float 120 to 160, the column's right edge.
                rect.x += static_cast<float>(params_.span - n) * s - params_.gap;
                margins[0] = params_.gap;
            } else {
                margins[2] = params_.gap;
            }
        } else if (n == params_.span) {
            rect.x = params_.columnX(a);
        } else if (a > 0 && (a + 1) * params_.span >= n) {
            // A float wider than its column ends at that column's right edge when enough columns
            // lie before it. With span 1, n = 2, a step of 120, a gap of 20 and no margin or lead,
            // column 2 gives x = 360 - 20 - 220 = 120. Otherwise it starts at the first column.
            rect.x = params_.sideMargin +
                     static_cast<float>((a + 1) * params_.span + params_.lead) * s - params_.gap -
                     rect.width;
        } else {
            rect.x = params_.sideMargin + static_cast<float>(params_.lead) * s;
        }
    }
    const qzsdk::PropertyValue minWidth = floatStyle.getProperty(kRegionsMinWidth);
    if (minWidth.isNumber()) rect.width = std::max(rect.width, minWidth.asFloat());
    return rect;
}

Rectangle TextFlowRegions::floatRect(const RenderPropertyList& floatStyle, bool nextColumn,
                                     bool& fitted, FloatMargins& margins) const {
    int32_t i = std::max(current_, 0) + (nextColumn ? 1 : 0);
    // Columns are mirrored in a right-to-left content.
    if (direction_ == kRegionsRtl && params_.count > 0) i = std::max(params_.count - 1 - i, 0);
    margins = {0, 0, 0, 0};
    Rectangle rect;
    const qzsdk::PropertyValue width = floatStyle.getProperty(kRegionsWidth);
    if (width.isNumber()) {
        // fitted is not set on this path, so when the rectangle meets neither a side area nor a
        // column the caller's own value remains.
        rect = Rectangle{0, 0, asMeasure(width, MeasureContext(&floatStyle, params_.available)), 1};
    } else {
        fitted = false;
        rect = gridRect(floatStyle, i, margins);
        if (rect.width == 0 && i + 1 < params_.count) rect = gridRect(floatStyle, i + 1, margins);
    }
    if (rect.width == 0) return rect;
    rect.y = 0;
    rect.height = contentHeight();
    for (const GridArea* area : {&leadArea_, &trailArea_}) {
        if (!rectsOverlap(rect, Rectangle{area->x, 0, area->width, area->height})) continue;
        fitted = true;
        // The bottom is taken before y moves; otherwise lowering the top would push the bottom
        // down as well.
        const float bottom = rect.y + rect.height;
        rect.y = std::max(rect.y, area->top);
        rect.height = std::min(area->bottomLimit, bottom) - rect.y;
    }
    const qzsdk::PropertyValue maxHeightValue = floatStyle.getProperty(kRegionsMaxHeight);
    const float maxHeight =
        maxHeightValue.isNumber()
            ? asMeasure(maxHeightValue, MeasureContext(&floatStyle, contentHeight()))
            : 0.0f;
    // A float across several columns starts below the fullest and ends at the nearest limit: 120
    // and 80 used with limits of 500 and 480 leave y = 120 and a height of 360, if the content
    // reaches that far. Meeting a column also resets fitted, even after a side area has set it.
    for (const ColumnBox& c : columns_) {
        if (!rectsOverlap(rect, Rectangle{c.x, 0, c.width, c.initialHeightLimit})) continue;
        fitted = false;
        const float bottom = rect.y + rect.height;
        rect.y = std::max(rect.y, c.usedHeight);
        rect.height = std::min(c.heightLimit, bottom) - rect.y;
        // The maximum height applies only where a column is met, and zero or less means no
        // maximum.
        if (maxHeight > 0) rect.height = std::min(rect.height, maxHeight);
    }
    return rect;
}

}  // namespace qz
