// Columns of a text content: the band a block takes below the floats it must clear, and the
// lines taken back from the end of the columns when the keep rules move them on.
#include <algorithm>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/text/PageLayoutState.h"
#include "qz/render/content/RendererProperties.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextExclusions.h"
#include "qz/render/text/TextFlowRegions.h"
#include "qz/render/text/TextLine.h"

namespace qz {

namespace {

// Slack for float rounding when a column's room and width are compared: 19.99995 of remaining
// height still takes a line of 20. The same amount is the least a move below floats must gain to
// count as progress.
constexpr float kBlockSpaceTolerance = 0.0001f;

// Only the size is zeroed; position and column index keep whatever the last attempt wrote, so a
// caller has to go by the size or the false result.
void clearBand(text::LineSlot& slot) {
    slot.width = 0;
    slot.height = 0;
}

}  // namespace

// Tries columns from the starting one onwards until a band fits, filling the slot afresh on each
// attempt. Floats either narrow the band, push it down within the same column, or send the search
// to the next column. Besides the slot, it changes current_ and, with two or more columns, the
// margins in the style, even when nothing is found.
bool TextFlowRegions::findLineSpace(text::LineSlot& slot,
                                    const std::shared_ptr<RenderPropertyList>& style,
                                    float neededWidth, float lineHeight, float bandWidth,
                                    bool widthGiven, bool heightGiven, bool ignoreContinued) {
    int32_t i = slot.columnIndex;
    if (i < 0) {
        if (current_ < 0 || current_ >= getColumnCount()) {
            clearBand(slot);
            return false;
        }
        // With no column given, the search backs up over empty columns to the nearest one with
        // children, or to column 0, so room left there is tried before an empty column is opened.
        i = current_;
        while (i > 0 && columns_[static_cast<size_t>(i)].children.empty()) --i;
    }
    const uint32_t ownFlags =
        style && style->getProperties() ? FloatLayout::floatFlags(*style->getProperties()) : 0;
    const Point inner = content_.contentBoxOffset();
    const std::vector<ShapeEdge>& edges = content_.getExclusionEdges().edges();
    const std::vector<const Container*>& owners = content_.getEdgeOwners();
    bool found = false;
    const int32_t first = i;
    float clearedY = -1;  // the y below cleared floats while a column is tried again
    while (!found && i < getColumnCount()) {
        const ColumnBox& column = columns_[static_cast<size_t>(i)];
        float y = column.usedHeight;
        // The space before counts only in the starting column. The slot's copy is zeroed below,
        // but a second try there loses nothing, because clearedY already lies below the y that
        // included it.
        if (i == first) y += static_cast<float>(slot.spaceBefore);
        if (clearedY >= 0) y = std::max(y, clearedY);
        const float remaining = column.heightLimit - y;
        if (remaining + kBlockSpaceTolerance < lineHeight ||
            column.width + kBlockSpaceTolerance < neededWidth) {
            ++i;
            clearedY = -1;
            continue;
        }
        slot.x = column.x;
        slot.y = y;
        slot.width = bandWidth;
        slot.height = remaining;
        slot.columnIndex = i;
        slot.leftInset = slot.rightInset = 0;
        slot.spaceBefore = slot.spaceAfter = 0;
        slot.narrowed = 0;
        slot.isFootnote = 0;
        slot.exclusions.clear();
        // A block that floats itself leaves the current column alone. Any other block moves it as
        // soon as a column is tried, even if that column is then rejected.
        if (!FloatLayout::isFloat(ownFlags)) current_ = i;
        // The edges lie in the content's margin box; the band in its content box.
        text::FloatExtents extents;
        // The shift into margin-box coordinates is undone right after the call, whether or not the
        // band was narrowed. The extents stay in margin-box coordinates, which is why inner.y is
        // subtracted from their bottoms later.
        slot.x += inner.x;
        slot.y += inner.y;
        const bool narrowed =
            text::narrowBandWithFloatExtents(slot, lineHeight, edges, owners, extents);
        slot.x -= inner.x;
        slot.y -= inner.y;
        if (!narrowed || !style) {
            found = true;
            break;
        }
        const auto [clearRight, clearLeft] = FloatLayout::getClearance(
            slot, *style, extents, widthGiven ? &neededWidth : nullptr, ignoreContinued, edges,
            owners);
        if (clearLeft || clearRight) {
            float below = 0;
            if (clearLeft) below = std::max(below, extents.leftBottom);
            if (clearRight) below = std::max(below, extents.rightBottom);
            below -= inner.y;
            // Only a move down tries the column again; otherwise the search goes on.
            if (below > y + kBlockSpaceTolerance) {
                clearedY = below;
                continue;
            }
            ++i;
            clearedY = -1;
            continue;
        }
        // The narrowed band is checked again, this time without tolerance and only for the
        // dimensions the caller gave.
        if ((heightGiven && slot.height < lineHeight) || (widthGiven && slot.width < neededWidth)) {
            ++i;
            clearedY = -1;
            continue;
        }
        found = true;
    }
    if (!found) clearBand(slot);
    if (getColumnCount() >= 2 && style) {
        // Half the gap goes on the side facing the neighbouring column: a gap of 20 gives 10px on
        // the right in column 0 and 10px on the left in later ones. This reads current_, so it has
        // to follow the search.
        const uint32_t side =
            current_ == 0 ? RendererProperty::pageMarginRight : RendererProperty::pageMarginLeft;
        if (side != 0) {
            style->setProperty(side,
                               qzsdk::PropertyValue::fromFloat(
                                   params_.gap / 2, qzsdk::PropertyValue::eValueUnits::px),
                               true);
        }
    }
    return found;
}

// The pointer refers into the column's vector, so adding or removing children can invalidate it.
const ColumnEntry* TextFlowRegions::lastOfCurrent() const {
    if (current_ < 0 || current_ >= getColumnCount()) return nullptr;
    const ColumnBox& column = columns_[static_cast<size_t>(current_)];
    return column.children.empty() ? nullptr : &column.children.back();
}

// With fewer than two children in the current column, the answer is the last child of the nearest
// earlier column that has any, or null.
const ColumnEntry* TextFlowRegions::beforeLastOfCurrent() const {
    if (current_ < 0 || current_ >= getColumnCount()) return nullptr;
    const ColumnBox& column = columns_[static_cast<size_t>(current_)];
    if (column.children.size() >= 2) return &column.children[column.children.size() - 2];
    for (int32_t i = current_ - 1; i >= 0; --i) {
        const ColumnBox& earlier = columns_[static_cast<size_t>(i)];
        if (!earlier.children.empty()) return &earlier.children.back();
    }
    return nullptr;
}

void TextFlowRegions::addBlock(Container& block, int32_t index) {
    if (columns_.empty()) return;
    ColumnBox& column =
        columns_[static_cast<size_t>(std::clamp(current_, 0, getColumnCount() - 1))];
    const float top = block.getPositionOffsets().getNumber(BoxEdges::kTop);
    column.children.push_back({&block, top, index});
    // The maximum keeps a block placed higher up from shrinking the column: with 40 used, a block
    // at 30 of height 20 gives 50, while one of height 5 leaves 40.
    column.usedHeight = std::max(column.usedHeight, top + block.getMarginRect().height);
}

// On entry count is the number of lines wanted, on return the number really removed. The result is
// their characters, which can be 0 although empty lines were removed, so count tells whether
// anything happened. A heightLimit of 0 or less turns the height check off.
uint32_t TextFlowRegions::removeTrailingLines(int32_t& count, float heightLimit,
                                              PageLayoutState* pageState) {
    int32_t removed = 0;
    uint32_t characters = 0;
    if (columns_.empty()) {
        count = 0;
        return 0;
    }
    const ColumnBox& last = columns_.back();
    // A float that comes after the last line in index order, or stands in a last column without
    // lines, blocks the whole operation.
    if (!last.floats.empty() &&
        (last.children.empty() || last.floats.back().index > last.children.back().index)) {
        count = 0;
        return 0;
    }
    // The characters of the first line taken back, and its column.
    int32_t firstColumn = -1;
    uint32_t firstElement = 0;
    uint32_t firstChar = 0;
    uint32_t lastChar = 0;
    int32_t i = getColumnCount() - 1;
    while (count > 0 && i >= 0) {
        ColumnBox& column = columns_[static_cast<size_t>(i)];
        if (column.children.empty()) {
            --i;
            continue;
        }
        const ColumnEntry entry = column.children.back();
        Container* child = entry.container;
        // This check guards the cast to TextLine below; the first child of another kind ends the
        // removal, even if count is not used up.
        if (child == nullptr || child->getContentType() != 19) break;
        if (heightLimit > 0 && child->getMarginRect().height > heightLimit) break;
        const auto* line = static_cast<const TextLine*>(child);
        // Has to run before the line is discarded, since it reads the line's paragraph and
        // character range.
        renumberAnchoredFloats(column, entry);
        const uint32_t element = line->paragraph ? line->paragraph->elementId() : 0;
        const uint32_t from = line->firstChar;
        const uint32_t to = std::max(line->lastChar, line->firstChar);
        if (firstColumn < 0) {
            firstColumn = i;
            firstElement = element;
            firstChar = from;
            lastChar = to;
        } else if (element == firstElement) {
            // Lines are taken back from the end: each one lies before the lines before it.
            firstChar = std::min(firstChar, from);
        }
        // Character ranges are inclusive, and an empty line may end one before its start: first 5
        // and last 4 add 0.
        characters += line->lastChar - line->firstChar + 1;
        takeBackLastChild(i);
        content_.discardChild(child);
        --count;
        ++removed;
        // Stepping back at once keeps current_ from staying on a column that has just been emptied
        // when count reaches 0.
        if (column.children.empty() && i > 0) --i;
    }
    // Running out of lines in column 0 leaves i at -1, which the clamp turns back into 0.
    current_ = std::clamp(i, 0, getColumnCount() - 1);
    count = removed;
    if (characters > 0 && firstColumn >= 0 && firstElement != 0) {
        dropAnchoredFloats(columns_[static_cast<size_t>(firstColumn)], firstElement, firstChar,
                           lastChar);
    }
    if (characters > 0 && pageState != nullptr) pageState->noteTakenBack(characters, removed);
    return characters;
}

// Gives the floats anchored in a line the indices directly before that line, keeping their order.
// For a line at index 10 with two floats, they become 8 and 9.
void TextFlowRegions::renumberAnchoredFloats(ColumnBox& column, const ColumnEntry& lineEntry) {
    const auto* line = static_cast<const TextLine*>(lineEntry.container);
    const uint32_t element = line->paragraph ? line->paragraph->elementId() : 0;
    if (element == 0) return;
    const auto anchoredHere = [&](const ColumnEntry& f) {
        return f.anchorElement == element && f.anchorChar >= line->firstChar &&
               f.anchorChar <= line->lastChar;
    };
    // The anchored floats are the last of the column.
    size_t first = column.floats.size();
    while (first > 0 && anchoredHere(column.floats[first - 1])) --first;
    const size_t n = column.floats.size() - first;
    if (n == 0) return;
    const int32_t end = column.floats.back().index;
    // Floats already ending at the line's index or just before it keep their numbers.
    if (end == lineEntry.index || end == lineEntry.index - 1) return;
    for (size_t k = 0; k < n; ++k) {
        ColumnEntry& f = column.floats[first + k];
        const int32_t renumbered = lineEntry.index - static_cast<int32_t>(n - k);
        // floats_ holds its own record of each float, matched by container, and both copies must
        // carry the same index.
        for (ColumnEntry& record : floats_) {
            if (record.container == f.container) record.index = renumbered;
        }
        f.index = renumbered;
    }
}

// The character range is inclusive at both ends. Containers are collected first and their entries
// erased from the column and from floats_ before they are discarded, so neither list is left
// pointing at a destroyed float. Returns how many were dropped.
int32_t TextFlowRegions::dropAnchoredFloats(ColumnBox& column, uint32_t element, uint32_t first,
                                            uint32_t last) {
    std::vector<Container*> gone;
    for (const ColumnEntry& f : column.floats) {
        if (f.anchorElement == element && f.anchorChar >= first && f.anchorChar <= last)
            gone.push_back(f.container);
    }
    const auto isGone = [&gone](const ColumnEntry& e) {
        return std::find(gone.begin(), gone.end(), e.container) != gone.end();
    };
    column.floats.erase(std::remove_if(column.floats.begin(), column.floats.end(), isGone),
                        column.floats.end());
    floats_.erase(std::remove_if(floats_.begin(), floats_.end(), isGone), floats_.end());
    // Destroying a float takes it out of the page's knockout region as well.
    for (Container* f : gone) content_.discardChild(f);
    return static_cast<int32_t>(gone.size());
}

}  // namespace qz
