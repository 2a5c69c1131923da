// Columns of a text content: the band a block takes below the floats it must clear, and the
// lines taken back from the end of the columns when the keep rules move them on.
#include <algorithm>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/session/RendererProperties.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextExclusions.h"
#include "qz/render/text/TextFlowRegions.h"
#include "qz/render/text/TextLine.h"

namespace qz {

namespace {

constexpr float kBlockSpaceTolerance = 0.0001f;

void clearBand(text::LineSlot& slot) {
    slot.width = 0;
    slot.height = 0;
}

}  // namespace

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
        if (!FloatLayout::isFloat(ownFlags)) current_ = i;
        // The edges lie in the content's margin box; the band in its content box.
        text::FloatExtents extents;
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
        if ((heightGiven && slot.height < lineHeight) || (widthGiven && slot.width < neededWidth)) {
            ++i;
            clearedY = -1;
            continue;
        }
        found = true;
    }
    if (!found) clearBand(slot);
    if (getColumnCount() >= 2 && style) {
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

const ColumnEntry* TextFlowRegions::lastOfCurrent() const {
    if (current_ < 0 || current_ >= getColumnCount()) return nullptr;
    const ColumnBox& column = columns_[static_cast<size_t>(current_)];
    return column.children.empty() ? nullptr : &column.children.back();
}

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
    column.usedHeight = std::max(column.usedHeight, top + block.getMarginRect().height);
}

uint32_t TextFlowRegions::removeTrailingLines(int32_t& count, float heightLimit) {
    int32_t removed = 0;
    uint32_t characters = 0;
    if (columns_.empty()) {
        count = 0;
        return 0;
    }
    const ColumnBox& last = columns_.back();
    if (!last.floats.empty() &&
        (last.children.empty() || last.floats.back().index > last.children.back().index)) {
        count = 0;
        return 0;
    }
    int32_t i = getColumnCount() - 1;
    while (count > 0 && i >= 0) {
        ColumnBox& column = columns_[static_cast<size_t>(i)];
        if (column.children.empty()) {
            --i;
            continue;
        }
        Container* child = column.children.back().container;
        if (child == nullptr || child->getContentType() != 19) break;
        if (heightLimit > 0 && child->getMarginRect().height > heightLimit) break;
        const auto* line = static_cast<const TextLine*>(child);
        characters += line->lastChar - line->firstChar + 1;
        takeBackLastChild(i);
        content_.discardChild(child);
        --count;
        ++removed;
        if (column.children.empty() && i > 0) --i;
    }
    current_ = std::clamp(i, 0, getColumnCount() - 1);
    count = removed;
    return characters;
}

}  // namespace qz
