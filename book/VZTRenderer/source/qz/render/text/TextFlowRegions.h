// The columns of a text content: their geometry from the grid, the column count and the
// settings, what the layout pass placed in each, the rectangle a float may use, and the region
// rectangles and separator lines of a finished pass.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qz/render/text/LineSlot.h"
#include "qzsdk/SymbolIDs.h"

namespace qzlayout {
class Decoration_Line;
}

namespace qz {

class __AbstractCanvas;
class Container;
class LayoutSettings;
class PageLayoutState;
class RenderPropertyList;
class TextContent;
class TextLine;

// The column geometry of one pass.
struct ColumnParams {
    std::shared_ptr<RenderPropertyList> style;
    // The grid as grid_system gives it.
    int32_t gridColumns = 0;
    int32_t gridUnits = 0;
    int32_t gridLead = 0;
    int32_t gridTrail = 0;
    int32_t count = 0;
    int32_t span = 0;
    int32_t lead = 0;
    int32_t trail = 0;
    float available = 0;
    float unitWidth = 0;
    float gap = 0;
    float sideMargin = 0;
    float relativeWidth = 0;
    float ruleWeight = 0;
    uint32_t ruleColor = 0xFF000000u;
    qzsdk::SymbolID ruleStyle = qzsdk::qzSymbol("none");

    // Grids, counts, spans, leads, trails and gaps equal.
    bool sameGeometry(const ColumnParams& other) const;
    bool hasValidGrid() const {
        return gridLead != 0 || gridTrail != 0 || (gridUnits != 0 && gridColumns != 0);
    }
    float step() const { return unitWidth + gap; }
    float columnWidth() const { return step() * static_cast<float>(span) - gap; }
    // The left edge of grid column i in the content box.
    float columnX(int32_t i) const {
        return sideMargin + static_cast<float>(lead + i * span) * step();
    }
};

// A child placed in a column, with the top it was placed at and its placement index.
struct ColumnEntry {
    Container* container = nullptr;
    float y = 0;
    int32_t index = 0;
    // For a float anchored in the text: the element and character of its anchor (element 0
    // when it stands on its own in the story).
    uint32_t anchorElement = 0;
    uint32_t anchorChar = 0;
};

struct ColumnBox {
    float x = 0;
    float width = 0;
    float heightLimit = 0;
    float usedHeight = 0;
    float initialHeightLimit = 0;
    std::vector<ColumnEntry> children;
    std::vector<ColumnEntry> footnotes;
    std::vector<ColumnEntry> floats;
};

struct SeparatorLine {
    Point start;
    Point end;
    uint32_t color = 0xFF000000u;
    qzsdk::SymbolID style = 0;
    float weight = 0;
};

// Empty grid units before the first or after the last column, where floats may stand.
struct GridArea {
    float x = 0;
    float width = 0;
    float bottomLimit = 0;
    float top = 0;
    float height = 0;
};

// Margins put around a float: left, top, right, bottom.
using FloatMargins = std::array<float, 4>;

class TextFlowRegions {
  public:
    static constexpr size_t kMaxColumns = 10;

    explicit TextFlowRegions(TextContent& content) : content_(content) {}

    // Start of a pass: the fixed-layout test (unless given), whether the content already lies
    // in a divided text content, no columns computed yet.
    void prepare(std::shared_ptr<RenderPropertyList> style, float available, bool fixedLayout);
    // Whether an enclosing text content is divided into columns. The walk begins at the
    // content's parent: a content that an earlier pass divided does not count as inside one.
    static bool isColumnDivided(const Container& content);
    // The container's layout fixes its children's places (fixed, overflow, scale_fit, page
    // spreads): columns are not computed inside it, and it does not flow its children.
    static bool hasFixedStyleLayout(const Container& container);
    bool columnsAllowed() const;

    // The grid of a grid_system string; false when it is not a valid grid.
    static bool parseGridSystem(std::string_view text, ColumnParams& params);
    // The column count and widths for the style, available width and settings.
    static void computeColumns(ColumnParams& params, const RenderPropertyList& style, bool allowed,
                               const LayoutSettings& settings);
    // Sets the columns up for the style of the next child; keep leaves the rule and the
    // columns of a balanced pass alone.
    void setupColumns(const std::shared_ptr<RenderPropertyList>& style,
                      const LayoutSettings* settings, bool keep);
    // End of a pass: balances when asked, lays the children out at their places, makes the
    // region rectangles and separator lines and empties the columns. The tallest column's
    // height.
    float finishColumns(bool balance);

    // Geometry.
    float columnWidth() const { return params_.columnWidth(); }
    int32_t getColumnCount() const { return static_cast<int32_t>(columns_.size()); }
    int32_t getPotentialCount() const { return potentialCount_; }
    float getColumnsTotalWidth() const;
    const ColumnParams& params() const { return params_; }
    const std::vector<ColumnBox>& columns() const { return columns_; }
    int32_t currentColumn() const { return current_; }
    const std::vector<Rectangle>& regionRects() const { return regionRects_; }
    const std::vector<SeparatorLine>& separatorLines() const { return separatorLines_; }
    bool isDivided() const { return columnDivided_; }
    // Appends the region rectangles (the content's own rectangle without any); how many.
    int appendRects(std::vector<Rectangle>& out) const;
    bool allSeparatorsPlain() const;
    // The layout decoration of separator line index; null past the last one.
    std::unique_ptr<qzlayout::Decoration_Line> makeSeparatorDecoration(size_t index) const;
    // Draws every separator line at full opacity.
    void drawSeparatorLines(__AbstractCanvas& canvas) const;

    // Column bookkeeping.
    bool placeLineBox(text::LineSlot& slot, float height, float offset, bool stay);
    Rectangle currentFreeRect() const;
    // The callback gets the free rectangle of every column after the current one; the first
    // non-zero answer ends the walk and is returned.
    int forEachFreeRectAfterCurrent(const std::function<int(const Rectangle&)>& callback) const;
    bool isLastColumn() const;
    void closeColumn();
    void addHeight(const TextLine* line, float height);
    void markFull(bool full);
    bool isFull() const;
    // How many columns have been marked full or not full.
    int32_t markedColumnCount() const { return static_cast<int32_t>(fullColumns_.size()); }
    bool hasNoFootnotes(const text::LineSlot& slot) const;
    bool currentIsEmpty() const;
    Container* firstChild() const;
    uint32_t firstElement() const;
    // Removes the column's last child (the caller owns it again).
    Container* takeBackLastChild(int32_t column);
    // Places a line in its column (at the bottom as a footnote); 1 when it was placed, 0 when
    // it does not fit. A placed line becomes the content's child at the index.
    int addFootnoteOrFloat(TextLine& line, bool footnote, int32_t index, bool force);
    // The last child of the current column; null when it has none.
    const ColumnEntry* lastOfCurrent() const;
    // The child placed before the current column's last one, in this column or an earlier
    // one; null when there is none.
    const ColumnEntry* beforeLastOfCurrent() const;
    // Places a laid-out block in the current column at its top; the column's used height
    // becomes its bottom.
    void addBlock(Container& block, int32_t index);
    // Records a float placed at y in the column under its x, with its anchor in the text
    // (element 0: none).
    void registerFloat(Container* container, float y, int32_t index, uint32_t anchorElement = 0,
                       uint32_t anchorChar = 0);
    // Puts every recorded float into the column under its x again.
    void reattachFloats();
    // Takes the column's last float out of the column and the record; null without one.
    Container* takeBackLastFloat(int32_t column);
    // The band for a block needing the width and the line height, from the slot's column (or
    // the current one) on, below the floats it must clear; bandWidth is the band's width. The
    // slot gets width and height 0 when no column has room. The style, when given, reads the
    // float flags and receives the half gap as the page margin towards the next column. True
    // when a band was found.
    bool findLineSpace(text::LineSlot& slot, const std::shared_ptr<RenderPropertyList>& style,
                       float neededWidth, float lineHeight, float bandWidth, bool widthGiven,
                       bool heightGiven, bool ignoreContinued);
    // Takes up to count trailing lines back, last column first, none when the last column
    // ends with a float; a line taller than heightLimit (when positive) stays. Floats anchored
    // in a removed line are numbered just below it; those of the first removed line's column
    // go with the lines. The removed lines and floats are destroyed, and the page state (when
    // given) is told what was taken back; count becomes the number of lines removed. The
    // characters they held.
    uint32_t removeTrailingLines(int32_t& count, float heightLimit,
                                 PageLayoutState* pageState = nullptr);
    // The rectangle a float of the style may use and the margins to put around it.
    Rectangle floatRect(const RenderPropertyList& floatStyle, bool nextColumn, bool& fitted,
                        FloatMargins& margins) const;

  private:
    void createColumns(float usedHeight);
    void balanceColumns();
    // A column's height: its used height or the bottom of its lowest float.
    static float columnHeightOf(const ColumnBox& column);
    // A line of a paragraph kept with the paragraph or block after it.
    static bool keepsWithNext(const Container& child);
    // Numbers the column's last floats anchored in the line so that they end just below it.
    void renumberAnchoredFloats(ColumnBox& column, const ColumnEntry& line);
    // Destroys the column's floats anchored in the characters of the element; how many.
    int32_t dropAnchoredFloats(ColumnBox& column, uint32_t element, uint32_t first,
                               uint32_t last);
    // Moves a float of a column, its record and its exclusion edges.
    void moveFloatEntry(ColumnEntry& entry, float dx, float dy);
    void placeColumnChildren(ColumnBox& column, float& height);
    Rectangle gridRect(const RenderPropertyList& floatStyle, int32_t column,
                       FloatMargins& margins) const;
    int32_t columnAtX(float x) const;
    float contentHeight() const;
    void readColumnRule(const RenderPropertyList& style);

    TextContent& content_;
    ColumnParams params_;
    ColumnParams lastParams_;
    std::vector<ColumnBox> columns_;
    std::vector<bool> fullColumns_;
    int32_t potentialCount_ = 0;
    GridArea leadArea_;
    GridArea trailArea_;
    std::vector<ColumnEntry> floats_;
    std::vector<SeparatorLine> separatorLines_;
    int32_t current_ = 0;
    std::vector<Rectangle> regionRects_;
    bool inFixedLayout_ = true;
    bool columnDivided_ = false;
    qzsdk::SymbolID direction_ = qzsdk::qzSymbol("ltr");
};

}  // namespace qz
