// Float groups centred in their column when they leave no readable strip of text.
#include "qz/render/text/FloatGroupCentring.h"

#include <algorithm>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/render/layout/Container.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// Boxes that merely touch, or overlap by no more than this, are not taken as standing beside each
// other.
constexpr float kGroupTolerance = 1e-4f;
// The strip text needs beside floats: this share of a line of 11.93 reference sizes.
constexpr float kGroupStripShare = 0.9230769f;
constexpr float kGroupLineLength = 11.93f;

// Gives 0 for a container without a style or properties, which can never equal the flags of a left
// or right float.
uint32_t groupFloatValue(const Container& c) {
    const auto& style = c.getPropertyList();
    return style && style->getProperties() ? FloatLayout::floatFlags(*style->getProperties()) : 0;
}

void shiftGroupMember(Container& c, float dx) {
    const BoxEdges& at = c.getPositionOffsets();
    c.setPositionOffset(at.getNumber(BoxEdges::kLeft) + dx, at.getNumber(BoxEdges::kTop));
}

}  // namespace

// Returns the group's lowest member, which may be newFloat itself, or null when the group stays
// where it is. Each null return comes before the first change, so placed and the offsets are then
// untouched.
Container* centerSideFloatGroup(std::vector<PlacedFloatRecord>& placed, float referenceFontSize,
                                Container& newFloat, float columnLeft, float columnWidth,
                                const GenericMatrix33<double>& transform) {
    const uint32_t flags = groupFloatValue(newFloat);
    if ((flags & (FloatLayout::kLeft | FloatLayout::kRight)) == 0) return nullptr;
    const BoxEdges& at = newFloat.getPositionOffsets();
    const Rectangle margin = newFloat.getMarginRect();
    const Rectangle own{at.getNumber(BoxEdges::kLeft), at.getNumber(BoxEdges::kTop), margin.width,
                        margin.height};
    float groupLeft = own.left();
    float groupRight = own.right();
    const float newTop = own.top();
    const float newBottom = own.bottom();
    float lowestBottom = newBottom;
    Container* lowest = &newFloat;
    std::vector<size_t> group;
    for (size_t i = 0; i < placed.size(); ++i) {
        const PlacedFloatRecord& r = placed[i];
        const Rectangle box = Rectangle::transform(
            Rectangle::fromCorners(r.x, std::min(r.top, r.otherTop), r.x + r.width,
                                   std::max(r.bottom, r.otherBottom)),
            transform);
        if (box.bottom() <= newTop + kGroupTolerance) continue;
        if (box.right() <= columnLeft + kGroupTolerance) continue;
        // A foreign parent or a different float side calls the whole centring off. The test
        // precedes the one for boxes below, so even a box starting under the new float can do so.
        if (r.container == nullptr || r.container->getParent() != newFloat.getParent() ||
            groupFloatValue(*r.container) != flags) {
            return nullptr;
        }
        // The scan stops at the first box that starts below the new float, so the result depends
        // on the order of placed.
        if (box.top() >= newBottom - kGroupTolerance) break;
        group.push_back(i);
        groupLeft = std::min(groupLeft, box.left() + r.container->getMarginLeft());
        groupRight = std::max(groupRight, box.right() - r.container->getMarginRight());
        if (box.bottom() > lowestBottom + kGroupTolerance) {
            lowestBottom = box.bottom();
            lowest = r.container;
        }
    }
    const float free = columnWidth - (groupRight - groupLeft);
    // At a reference size of 16 the strip needed is about 176.2. A group 250 wide in a column of
    // 400 leaves 150, so it is centred.
    if (free - kGroupStripShare * kGroupLineLength * referenceFontSize >= kGroupTolerance) {
        return nullptr;
    }
    const float roomLeft = groupLeft - columnLeft;
    const float roomRight = columnLeft + columnWidth - groupRight;
    // A group against the left edge, from 0 to 250 in a column of 400, moves right by 75; one from
    // 150 to 400 moves left by 75.
    const float shift = roomRight < roomLeft ? -free / 2 : free / 2;
    for (const size_t i : group) shiftGroupMember(*placed[i].container, shift);
    shiftGroupMember(newFloat, shift);
    // The indices were gathered in rising order, so erasing from the back keeps the remaining ones
    // valid.
    for (auto it = group.rbegin(); it != group.rend(); ++it) {
        placed.erase(placed.begin() + static_cast<std::ptrdiff_t>(*it));
    }
    if (const auto style =
            std::const_pointer_cast<RenderPropertyList>(newFloat.getPropertyList())) {
        style->setProperty(qzsdk::qzSymbol("float"), qzsdk::PropertyValue::fromSymbol(0), true);
    }
    return lowest;
}

}  // namespace qz
