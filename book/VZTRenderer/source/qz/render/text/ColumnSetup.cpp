// Column set-up and finishing of a text content: the grid of grid_system, the column count and
// widths, the column rule, balancing two columns, and the region rectangles and separator lines
// of a finished pass.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextFlowRegions.h"
#include "qz/render/text/TextLine.h"

namespace qz {

namespace {

// Works out how a text content is split into columns, builds the column boxes and later turns the
// filled boxes into region rectangles and separator lines. A pass starts with setupColumns, which
// derives params_ through computeColumns and fills columns_ through createColumns; a later call
// with changed geometry drops the old columns and opens new ones below them. finishColumns ends
// the pass: it may balance two columns, measures the result and empties columns_, and an empty
// columns_ is what makes the next setupColumns start afresh. Floats are recorded both in floats_
// and in their column, so the two entries have to move together.
constexpr qzsdk::SymbolID kSetupColumnGap = qzsdk::qzSymbol("column_gap");
constexpr qzsdk::SymbolID kSetupColumnCount = qzsdk::qzSymbol("column_count");
constexpr qzsdk::SymbolID kSetupGridSystem = qzsdk::qzSymbol("grid_system");
constexpr qzsdk::SymbolID kSetupRuleStyle = qzsdk::qzSymbol("column_rule_style");
constexpr qzsdk::SymbolID kSetupRuleWeight = qzsdk::qzSymbol("column_rule_weight");
constexpr qzsdk::SymbolID kSetupRuleColor = qzsdk::qzSymbol("column_rule_color");
constexpr qzsdk::SymbolID kSetupBidiDirection = qzsdk::qzSymbol("bidi_direction");
constexpr qzsdk::SymbolID kSetupTextAlignment = qzsdk::qzSymbol("text_alignment");
constexpr qzsdk::SymbolID kSetupColumnBalance = qzsdk::qzSymbol("column_balance");
constexpr qzsdk::SymbolID kSetupNone = qzsdk::qzSymbol("none");
constexpr qzsdk::SymbolID kSetupRtl = qzsdk::qzSymbol("rtl");
// Caps both the digits counted in a grid string and the columns added when there is no grid.
constexpr int32_t kSetupMaxGridColumns = 5;
// Slack for width comparisons: a grid width must beat its minimum by more than this, and two
// columns that differ by no more count as equally wide.
constexpr float kSetupTolerance = 0.0001f;
// The keep flag of a paragraph that stays with what follows it.
constexpr uint32_t kSetupKeepWithNext = 0x200;
constexpr int32_t kSetupMaxSpan = 1 << 12;

// Solves total * width + (total - 1) * gap = available for the width. With 430 available, a gap of
// 10 and 4 units, 440 / 4 - 10 gives 100, and 4 * 100 + 3 * 10 is 430 again. The total must not be
// 0.
float setupUnitWidth(float available, float gap, int32_t total) {
    return (available + gap) / static_cast<float>(total) - gap;
}

// One reduction step of a grid whose units came out too narrow; false when none applies.
bool shrinkGrid(ColumnParams& p) {
    // Wide side areas go first. Of two unequal ones the smaller is dropped whole; if they are
    // equal, or only one exists, one unit is taken from the lead, or from the trail when there is
    // no lead, and one from the span. Lead 2, trail 2, span 3 becomes 2 | 1 | 2 in the order span,
    // lead, trail swapped to lead 1, trail 2, span 2, and the next step drops the lead.
    if (p.trail > 1 || p.lead > 1) {
        if (p.trail != 0 && p.lead > p.trail) {
            p.trail = 0;
        } else if (p.lead != 0 && p.trail > p.lead) {
            p.lead = 0;
        } else {
            (p.lead != 0 ? p.lead : p.trail) -= 1;
            p.span = std::max(p.span - 1, 1);
        }
        return true;
    }
    // From here on lead and trail are at most 1 each.
    if (p.count == 1) {
        if (p.lead != 0 || p.trail != 0) {
            if (p.span <= 2) {
                p.lead = p.trail = 0;
            } else {
                --p.span;
            }
            return true;
        }
        // A single one-unit column without side areas is the smallest grid, and the one case that
        // returns false.
        if (p.span <= 1) return false;
        --p.span;
        return true;
    }
    if (p.count == 2) {
        if (p.span > 2) {
            --p.span;
        } else if (p.lead == 0 && p.trail == 0) {
            if (p.span == 2) {
                p.span = 1;
            } else {
                p.count = 1;
            }
        } else if (p.span == 2) {
            // Merging two columns into one wider column still lowers the total: two columns of 2
            // with a lead of 1 are 5 units, one column of 3 with that lead is 4.
            p.count = 1;
            p.span = 3;
        } else {
            p.count = 1;
            p.span = 2;
            p.lead = p.trail = 0;
        }
        return true;
    }
    // Three or more columns: narrower columns first, then one column fewer.
    if (p.span > 1) {
        --p.span;
    } else {
        --p.count;
    }
    return true;
}

// Disabled columns win over forced ones. Unless forced, a page known to be taller than wide gets
// one column; if either page dimension is unset, the orientation is not considered.
int32_t settingsColumnLimit(const LayoutSettings& s) {
    const auto maxCount = static_cast<int32_t>(s.columnCount);
    if (!s.columnsEnabled) return 1;
    if (s.columnsForced) return maxCount;
    if (s.pageWidth.set && s.pageHeight.set && s.pageWidth.value < s.pageHeight.value) return 1;
    return maxCount;
}

// Shrinks the grid until both a unit and a whole column exceed their minimum. The unit width is
// recomputed before each test, since every shrink changes the total.
void fitGrid(ColumnParams& p, float minUnit, float minColumn) {
    // Each step takes a unit, a lead, a trail or a column away: the loop ends.
    for (;;) {
        const int32_t total = p.span * p.count + p.lead + p.trail;
        // Keeps the division in setupUnitWidth away from a zero total.
        if (total <= 0) {
            p.count = p.span = 1;
            p.lead = p.trail = 0;
            p.unitWidth = p.available;
            return;
        }
        p.unitWidth = setupUnitWidth(p.available, p.gap, total);
        if (p.unitWidth - minUnit > kSetupTolerance &&
            p.columnWidth() - minColumn > kSetupTolerance) {
            return;
        }
        // Nothing is left to shrink: the smallest grid is kept with the width just computed, even
        // if that is below the minimum.
        if (!shrinkGrid(p)) return;
    }
}

// Expects one column of one unit with unitWidth set to the full available width. Columns are added
// one at a time while they are wider than widest; at the limit they simply stay that wide.
void addColumnsWhileWide(ColumnParams& p, int32_t limit, float minColumn, float widest) {
    while (p.unitWidth > widest && p.count < limit) {
        const float next = setupUnitWidth(p.available, p.gap, p.count + 1);
        if (next >= minColumn) {
            p.unitWidth = next;
            ++p.count;
            continue;
        }
        if (p.count >= 2) {
            // One more column would be too narrow, so the present ones are cut to widest and
            // centred. With 78 available, a gap of 12, widest 32.5 and a minimum of 21, two
            // columns are 33 wide and three would be 18; two of 32.5 take 77, which leaves a side
            // margin of 0.5. A single column keeps its full width instead.
            p.unitWidth = widest;
            const auto total = static_cast<float>(p.count);
            p.sideMargin = (p.available - ((widest + p.gap) * total - p.gap)) / 2;
        }
        return;
    }
}

// The footnote separator above a column's first footnote, from the content's style; none when
// its weight or length is not positive or its style is none.
bool footnoteSeparator(const RenderPropertyList& style, const Container& footnote,
                       float footnoteSpacing, SeparatorLine& out) {
    const MeasureContext measure(&style, 0);
    const auto length = [&](qzsdk::PropertyName name) {
        const qzsdk::PropertyValue v = style.getProperty(name);
        // A length that is not a number counts as 0, so a style without a weight or an extent
        // yields no line, whereas a missing line style falls back to solid.
        return v.isNumber() ? asMeasure(v, measure) : 0.0f;
    };
    const float weight = length(qzsdk::qzSymbol("footnote_line_weight"));
    const float extent = length(qzsdk::qzSymbol("footnote_line_length"));
    const qzsdk::PropertyValue lineStyle =
        style.getProperty(qzsdk::qzSymbol("footnote_line_style"));
    const qzsdk::SymbolID styleId =
        lineStyle.isSymbol() ? lineStyle.getPayload() : qzsdk::qzSymbol("solid");
    if (!(weight > 0) || !(extent > 0) || styleId == kSetupNone) return false;
    const float x = footnote.getPositionOffsets().getNumber(BoxEdges::kLeft);
    // The line lies above the footnote's top by half its weight plus a quarter of the spacing: top
    // 200, weight 2 and spacing 12 give 200 - 1 - 3 = 196.
    const float y =
        footnote.getPositionOffsets().getNumber(BoxEdges::kTop) - weight / 2 - footnoteSpacing / 4;
    out = SeparatorLine{
        Point{x, y}, Point{x + extent, y},
        TextLine::getThemedColor(style, 0xFF000000u, qzsdk::qzSymbol("footnote_line_color")),
        styleId, weight};
    return true;
}

}  // namespace

// Reads digits as columns and letters as side areas, a being 1 unit. "a3-3b" gives a lead of 1,
// two columns of 3 units and a trail of 2, which is 9 units in total.
bool TextFlowRegions::parseGridSystem(std::string_view text, ColumnParams& p) {
    p.gridColumns = p.gridUnits = p.gridLead = p.gridTrail = 0;
    bool seen = false;
    for (const char ch : text) {
        // Skips separators such as spaces, commas and hyphens, which sort below the digits.
        if (ch < '0') continue;
        if (ch >= 'a') {
            const int32_t units = ch - 'a' + 1;
            // A letter is the lead only if nothing but skipped characters came before it;
            // otherwise it is the trail and ends the parsing.
            if (!seen) {
                p.gridLead = units;
                seen = true;
                continue;
            }
            p.gridTrail = units;
            break;
        }
        seen = true;
        // A zero adds no column, but it has already set seen, so a letter after it is read as the
        // trail.
        if (ch == '0' || ch > '9') continue;
        // The first non-zero digit sets the units of all columns; later digits only add to the
        // count, so "345" means three columns of 3 units.
        if (p.gridUnits == 0) p.gridUnits = ch - '0';
        if (p.gridColumns < kSetupMaxGridColumns) ++p.gridColumns;
    }
    return p.hasValidGrid();
}

// Fills in p from p.available, which the caller must have set. A valid grid string decides the
// columns by itself, without regard to allowed or to the column limit, which then only affects the
// minimum column width; without one, columns are added as the width permits.
void TextFlowRegions::computeColumns(ColumnParams& p, const RenderPropertyList& style, bool allowed,
                                     const LayoutSettings& settings) {
    const qzsdk::PropertyValue gapValue = style.getProperty(kSetupColumnGap);
    p.gap = gapValue.isNumber() ? asMeasure(gapValue, MeasureContext(&style, p.available)) : 0.0f;
    if (p.gap <= 0) p.gap = 0.1f;
    const float reference = style.getFontInfo().getScaledReferenceSize();
    const int32_t limit = settingsColumnLimit(settings);
    // For a reference size of 13 a unit needs 12. A column needs 7 and may grow to 16 when the
    // limit is 2 or less, otherwise it needs 21 and may grow to 32.5.
    const float minUnit = reference * 12 / 13;
    const float minColumn = limit <= 2 ? reference * 7 / 13 : reference * 21 / 13;
    const float widest = limit <= 2 ? reference * 16 / 13 : reference * 2.5f;
    p.sideMargin = 0;

    ColumnParams grid = p;
    const qzsdk::PropertyValue gridValue = style.getProperty(kSetupGridSystem);
    bool validGrid = false;
    if (gridValue.isString() && style.getProperties()) {
        const qzds::ImmutableString text =
            gridValue.asString(style.getProperties()->getStringTable());
        validGrid = text.cstring() != nullptr && parseGridSystem(text.cstring(), grid);
    }
    if (validGrid) {
        p.gridColumns = grid.gridColumns;
        p.gridUnits = grid.gridUnits;
        p.gridLead = grid.gridLead;
        p.gridTrail = grid.gridTrail;
        p.count = std::max(grid.gridColumns, 1);
        p.span = std::max(grid.gridUnits, 1);
        p.lead = grid.gridLead;
        p.trail = grid.gridTrail;
        fitGrid(p, minUnit, minColumn);
    } else {
        p.gridColumns = p.gridUnits = p.gridLead = p.gridTrail = 0;
        p.count = p.span = 1;
        p.lead = p.trail = 0;
        p.unitWidth = p.available;
        if (allowed) {
            int32_t most = std::min(limit, kSetupMaxGridColumns);
            const qzsdk::PropertyValue count = style.getProperty(kSetupColumnCount);
            // The column_count property is an upper bound, not a demand: the width still decides.
            // Fractions are cut off, so 2.9 allows two columns.
            if (count.isNumber()) most = std::min(most, static_cast<int32_t>(count.asFloat()));
            addColumnsWhileWide(p, most, minColumn, widest);
        }
    }
    // Finer units for placing floats.
    // Bounded: a content without a width limit (or a reference size of 0) would otherwise
    // double the units past what an int holds.
    while (p.unitWidth >= 2 * (minUnit + p.gap) && p.span * p.count > 0 && p.span < kSetupMaxSpan &&
           std::isfinite(p.unitWidth)) {
        // Halves the units without changing the column width: one unit of 110 with a gap of 10
        // becomes two of 50 with a gap between them. The loop condition guarantees that the halved
        // units stay above minUnit.
        p.span *= 2;
        p.lead *= 2;
        p.trail *= 2;
        p.unitWidth = (p.available + p.gap - 2 * p.sideMargin) /
                          static_cast<float>(p.span * p.count + p.lead + p.trail) -
                      p.gap;
    }
    // Sets the exact width, free of the rounding left by adding and removing the gap.
    if (p.count == 1 && p.span == 1 && p.lead == 0 && p.trail == 0) p.unitWidth = p.available;
    p.relativeWidth = reference > 0 ? p.unitWidth / reference : 0.0f;
    // Counts the units of a column but not the gaps between them, so a divided column comes out a
    // little narrower here than it really is.
    if (p.span > 1) p.relativeWidth *= static_cast<float>(p.span);
}

// Leaves ruleStyle at none unless there is a style other than none and a positive weight;
// finishColumns looks at ruleStyle alone to decide whether to draw. A weight that is not a number
// becomes 1.
void TextFlowRegions::readColumnRule(const RenderPropertyList& style) {
    params_.ruleStyle = kSetupNone;
    params_.ruleWeight = 0;
    const qzsdk::PropertyValue ruleStyle = style.getProperty(kSetupRuleStyle);
    if (!ruleStyle.isSymbol() || ruleStyle.getPayload() == kSetupNone) return;
    const qzsdk::PropertyValue weight = style.getProperty(kSetupRuleWeight);
    params_.ruleWeight = weight.isNumber() ? asMeasure(weight, MeasureContext(&style, 0)) : 1.0f;
    if (params_.ruleWeight <= 0) return;
    params_.ruleStyle = ruleStyle.getPayload();
    params_.ruleColor = TextLine::getThemedColor(style, 0xFF000000u, kSetupRuleColor);
}

// The first call creates the columns. Later calls recompute only if the style sets grid_system,
// and rebuild only if the geometry really changed. With keep set, the column rule is not reread
// and the old columns are not balanced.
void TextFlowRegions::setupColumns(const std::shared_ptr<RenderPropertyList>& style,
                                   const LayoutSettings* settings, bool keep) {
    if (!style) return;
    const bool fresh = columns_.empty();
    const bool recompute = fresh || !style->getProperty(kSetupGridSystem).isUnset();
    if (recompute) {
        if (!keep) readColumnRule(*style);
        const bool allowed = columnsAllowed();
        const LayoutSettings defaults;
        const LayoutSettings& used = settings ? *settings : defaults;
        params_.style = style;
        computeColumns(params_, *style, allowed, used);
        columnDivided_ = params_.count > 1;
        potentialCount_ = params_.count;
        // Settings that switch columns off hide how many would fit, so a trial run on copies, with
        // columns enabled, finds potentialCount_ and leaves params_ alone.
        if (allowed && !used.columnsEnabled) {
            ColumnParams trial = params_;
            LayoutSettings enabled = used;
            enabled.columnsEnabled = true;
            computeColumns(trial, *style, allowed, enabled);
            if (trial.count != 0) potentialCount_ = trial.count;
        }
    }
    const qzsdk::PropertyValue direction = style->getProperty(kSetupBidiDirection);
    direction_ = direction.isSymbol() ? direction.getPayload() : qzsdk::qzSymbol("ltr");
    if (fresh) {
        createColumns(0);
    } else if (recompute && !params_.sameGeometry(lastParams_)) {
        // Balancing has to come before the old boxes are cleared, and it relies on lastParams_,
        // because params_ already describes the new columns.
        if (columns_.size() >= 2 && !keep) balanceColumns();
        // Finds the lowest point of all old columns, so that the new ones start below everything
        // placed so far.
        float reached = 0;
        for (ColumnBox& c : columns_) {
            placeColumnChildren(c, reached);
            reached = std::max(reached, c.usedHeight);
        }
        columns_.clear();
        createColumns(reached);
        current_ = 0;
    }
    lastParams_ = params_;
    // Narrow columns switch from justified to left-aligned text. This writes into the style object
    // passed in, so other holders of it see the change.
    if (columns_.size() >= 2 && params_.relativeWidth < 1.321f) {
        const qzsdk::PropertyValue align = style->getProperty(kSetupTextAlignment);
        if (align.isSymbol() && align.getPayload() == qzsdk::qzSymbol("justify")) {
            style->setProperty(kSetupTextAlignment,
                               qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("left")), true);
        }
    }
}

// Appends to columns_, which must therefore be empty. The usedHeight passed in is where filling
// starts: 0 for a fresh pass, the bottom of the old columns after a rebuild.
void TextFlowRegions::createColumns(float usedHeight) {
    const float height = content_.getHeight();
    const auto n = std::min(static_cast<size_t>(std::max(params_.count, 1)), kMaxColumns);
    for (size_t i = 0; i < n; ++i) {
        ColumnBox box;
        box.x = params_.columnX(static_cast<int32_t>(i));
        box.width = params_.count <= 1 && params_.span <= 1 ? params_.available : columnWidth();
        box.heightLimit = height;
        box.initialHeightLimit = height;
        box.usedHeight = usedHeight;
        // Positions are computed from left to right, so inserting at the front makes the rightmost
        // column the first and keeps index order equal to reading order.
        if (direction_ == kSetupRtl) {
            columns_.insert(columns_.begin(), std::move(box));
        } else {
            columns_.push_back(std::move(box));
        }
    }
    // The side areas span their units less one gap, as the gap after the last unit is not part of
    // them.
    const float s = params_.step();
    leadArea_ = {params_.sideMargin,
                 params_.lead > 0 ? static_cast<float>(params_.lead) * s - params_.gap : 0, height,
                 usedHeight, height};
    trailArea_ = {
        params_.sideMargin + static_cast<float>(params_.lead + params_.count * params_.span) * s,
        params_.trail > 0 ? static_cast<float>(params_.trail) * s - params_.gap : 0, height,
        usedHeight, height};
    // The new boxes know nothing of floats placed earlier, so each is assigned again by its left
    // edge.
    for (const ColumnEntry& f : floats_) {
        const float x = f.container->getPositionOffsets().getNumber(BoxEdges::kLeft);
        columns_[static_cast<size_t>(columnAtX(x))].floats.push_back(f);
    }
}

// Moves the lower part of the first column to the top of the second and pushes the second's own
// content down. Nothing ever moves the other way, and nothing is laid out again, which is why the
// widths must match.
void TextFlowRegions::balanceColumns() {
    if (lastParams_.count != 2 || columns_.size() != 2) return;
    ColumnBox& a = columns_[0];
    ColumnBox& b = columns_[1];
    if (std::fabs(a.width - b.width) > kSetupTolerance) return;
    // A column whose limit changed since createColumns is left as it is, and so are columns with 8
    // children or fewer between them.
    if (a.heightLimit != a.initialHeightLimit || b.heightLimit != b.initialHeightLimit) return;
    if (a.children.size() + b.children.size() <= 8) return;
    if (a.children.empty()) {
        a.usedHeight = b.usedHeight;
        return;
    }
    const float bTop = b.children.empty() ? 0.0f : b.children.front().container->getMarginTop();
    // Half of the combined height. With 300 and 100 and no top margin the target is 200, and the
    // first child starting at 200 or lower, say at 210, becomes the cut.
    const float target = (columnHeightOf(a) + columnHeightOf(b) + bTop) / 2;
    size_t cut = 0;
    while (cut < a.children.size() && a.children[cut].y < target) ++cut;
    // A child kept with the next one does not end the first column: the cut moves past the
    // kept children that follow.
    if (cut > 0 && cut < a.children.size() && keepsWithNext(*a.children[cut - 1].container)) {
        while (cut < a.children.size() && keepsWithNext(*a.children[cut].container)) ++cut;
    }
    // No child begins below the target, or the kept lines run to the end: there is nothing to
    // move.
    if (cut >= a.children.size()) return;
    const float dx = b.x - a.x;
    const float startY = b.children.empty() ? 0.0f : b.children.front().y;
    const float dy = startY - a.children[cut].y;
    std::vector<ColumnEntry> moved(a.children.begin() + static_cast<std::ptrdiff_t>(cut),
                                   a.children.end());
    a.children.resize(cut);
    float movedBottom = startY;
    for (ColumnEntry& e : moved) {
        e.container->offsetPosition(dx, dy);
        // Type 19 is a TextLine, which stores its own column index; that has to follow the move.
        if (e.container->getContentType() == 19) {
            static_cast<TextLine*>(e.container)->columnIndex = 1;
        }
        e.y += dy;
        movedBottom = std::max(movedBottom, e.y + e.container->getMarginRect().height);
    }
    // The first column's floats from the cut down go along.
    std::vector<ColumnEntry> movedFloats;
    std::vector<ColumnEntry> keptFloats;
    for (ColumnEntry& f : a.floats) {
        // Floats are split by the target itself, not by the position of the cut.
        if (f.y < target) {
            keptFloats.push_back(f);
            continue;
        }
        moveFloatEntry(f, dx, dy);
        movedBottom = std::max(movedBottom, f.y + f.container->getMarginRect().height);
        movedFloats.push_back(f);
    }
    a.floats = std::move(keptFloats);
    // The height taken by the moved part, floats included. If it ends at 90 and the second column
    // started at 0, all of that column's content goes down by 90.
    const float push = movedBottom - startY;
    for (ColumnEntry& e : b.children) {
        e.container->offsetPosition(0, push);
        e.y += push;
    }
    for (ColumnEntry& f : b.floats) moveFloatEntry(f, 0, push);
    // The moved entries go in front, so the children stay ordered from top to bottom.
    moved.insert(moved.end(), b.children.begin(), b.children.end());
    b.children = std::move(moved);
    movedFloats.insert(movedFloats.end(), b.floats.begin(), b.floats.end());
    b.floats = std::move(movedFloats);
    a.usedHeight = a.children.empty()
                       ? 0.0f
                       : a.children.back().y + a.children.back().container->getMarginRect().height;
    b.usedHeight += push;
}

// Floats can reach below the used height, so the lower of the two counts.
float TextFlowRegions::columnHeightOf(const ColumnBox& column) {
    float height = column.usedHeight;
    for (const ColumnEntry& f : column.floats) {
        height = std::max(height, f.y + f.container->getMarginRect().height);
    }
    return height;
}

bool TextFlowRegions::keepsWithNext(const Container& child) {
    if (child.getContentType() != 19) return false;
    const auto& line = static_cast<const TextLine&>(child);
    return line.paragraph && (line.paragraph->layoutFlags & kSetupKeepWithNext) != 0;
}

// The container is shifted once, but its y is stored twice, in the column's entry and in floats_,
// and finishColumns measures from floats_. The entry must not itself be an element of floats_, or
// its y would move twice.
void TextFlowRegions::moveFloatEntry(ColumnEntry& entry, float dx, float dy) {
    entry.container->offsetPosition(dx, dy);
    entry.y += dy;
    for (ColumnEntry& recorded : floats_) {
        if (recorded.container == entry.container) recorded.y += dy;
    }
    content_.moveEdgesOf(*entry.container, dx, dy);
}

// Moves nothing: it only raises height to the lowest bottom among children and footnotes, so the
// value passed in acts as a minimum.
void TextFlowRegions::placeColumnChildren(ColumnBox& column, float& height) {
    for (const ColumnEntry& e : column.children) {
        height = std::max(height, e.y + e.container->getMarginRect().height);
    }
    for (const ColumnEntry& e : column.footnotes) {
        height = std::max(height, e.y + e.container->getMarginRect().height);
    }
}

// Returns the common height of the pass and leaves its results in regionRects_ and
// separatorLines_. A column_balance set in the style overrides the argument.
float TextFlowRegions::finishColumns(bool balance) {
    const auto& style = params_.style;
    if (style) {
        const qzsdk::PropertyValue v = style->getProperty(kSetupColumnBalance);
        if (!v.isUnset()) balance = v.asBool();
    }
    if (balance && columns_.size() == 2) balanceColumns();
    regionRects_.clear();
    separatorLines_.clear();
    float total = 0;
    // Floats have to be measured before floats_ is cleared, and after balancing, which may have
    // moved them.
    for (const ColumnEntry& f : floats_) {
        total = std::max(total, f.y + f.container->getMarginRect().height);
    }
    floats_.clear();
    for (size_t i = 0; i < columns_.size(); ++i) {
        ColumnBox& c = columns_[i];
        // An empty column gets no rectangle, so the index of a rectangle need not match that of
        // its column.
        if (c.children.empty() && c.footnotes.empty() && c.floats.empty()) continue;
        regionRects_.push_back(Rectangle{c.x, 0, c.width, 0});
        float height = 0;
        placeColumnChildren(c, height);
        total = std::max(total, height);
        SeparatorLine separator;
        const auto& contentStyle = content_.getPropertyList();
        if (!c.footnotes.empty() && contentStyle &&
            footnoteSeparator(*contentStyle, *c.footnotes.front().container,
                              content_.getFootnoteSpacing(), separator)) {
            separatorLines_.push_back(separator);
        }
        // The first column has no rule, but its footnote separator has already been added above.
        if (i == 0 || params_.ruleStyle == kSetupNone || c.children.empty()) continue;
        float left = FLT_MAX;
        for (const ColumnEntry& e : c.children) {
            left = std::min(left, e.container->getPositionOffsets().getNumber(BoxEdges::kLeft));
        }
        // Centres the rule in the gap before the leftmost child: left 220, gap 20 and weight 2
        // give 220 - 10 - 1 = 209. It ends at this column's own bottom, not at the common height.
        float x = left - params_.gap / 2;
        if (params_.ruleWeight != 0) x -= params_.ruleWeight / 2;
        separatorLines_.push_back({Point{x, c.children.front().y}, Point{x, height},
                                   params_.ruleColor, params_.ruleStyle, params_.ruleWeight});
    }
    // The rectangles were added with height 0 because the total is known only after the last
    // column.
    for (Rectangle& r : regionRects_) r.height = total;
    columns_.clear();
    fullColumns_.clear();
    current_ = 0;
    return total;
}

}  // namespace qz
