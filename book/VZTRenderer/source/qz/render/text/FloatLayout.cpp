// The float queries of the paragraph layout: float flags, floating structures and breakable
// floats.
#include "qz/render/text/FloatLayout.h"

#include "model/Structure.h"
#include <cmath>
#include <vector>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/LineSlot.h"
#include "qz/render/text/TextExclusions.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

uint32_t FloatLayout::floatFlags(const qzsdk::__PropertyList& list) {
    const qzsdk::PropertyValue v = list.getProperty(qzsdk::qzSymbol("float"));
    if (!v.isInteger()) return 0;
    return v.asUnsignedInt();
}

bool FloatLayout::isFloatStructure(qzsdk::IStructure& structure) {
    const std::shared_ptr<qzsdk::__PropertyList>& list = structure.getPropertyList();
    return list && isFloat(floatFlags(*list));
}

bool FloatLayout::isBreakableFloat(const qzsdk::__PropertyList& list) {
    if (floatFlags(list) == 0) return false;
    const qzsdk::PropertyValue inside = list.getProperty(qzsdk::qzSymbol("break_inside"));
    return inside.isSymbol() && inside.getPayload() == qzsdk::qzSymbol("auto");
}

bool FloatLayout::isBreakableFloat(const RenderPropertyList& style) {
    for (const RenderPropertyList* list = &style; list != nullptr; list = list->getParent().get()) {
        if (list->getProperties() && isBreakableFloat(*list->getProperties())) return true;
    }
    return false;
}

std::pair<bool, bool> FloatLayout::getClearance(const text::LineSlot& slot,
                                                const RenderPropertyList& style,
                                                const text::FloatExtents& extents,
                                                const float* leastWidth, bool) {
    bool clearLeft = false;
    bool clearRight = false;
    const qzsdk::PropertyValue clear = style.getProperty(qzsdk::qzSymbol("qz.float_clear"));
    const qzsdk::SymbolID side = clear.isSymbol() ? clear.getPayload() : qzsdk::qzSymbol("none");
    const bool namesLeft = side == qzsdk::qzSymbol("left") || side == qzsdk::qzSymbol("both");
    const bool namesRight = side == qzsdk::qzSymbol("right") || side == qzsdk::qzSymbol("both");
    if (slot.narrowed != 0 && (namesLeft || namesRight)) {
        std::vector<uint32_t> flags;
        for (const ShapeEdge* edge : slot.exclusions) flags.push_back(edge->extra);
        if (text::hasFloatOnSide(flags, side) &&
            ((namesLeft && slot.leftInset > 0.001f) || (namesRight && slot.rightInset > 0.001f))) {
            clearLeft = namesLeft;
            clearRight = namesRight;
        }
    }
    const uint32_t own = style.getProperties() ? floatFlags(*style.getProperties()) : 0;
    const bool leftFloats = extents.leftBottom != 0;
    const bool rightFloats = extents.rightBottom != 0;
    if (leftFloats && (own & kLeft) != 0) {
        if (std::fabs(slot.y - extents.leftTop) >= 1e-4f) clearLeft = true;
    } else if (rightFloats && (own & kRight) != 0) {
        if (std::fabs(slot.y - extents.rightTop) >= 1e-4f) clearRight = true;
    }
    if (leastWidth != nullptr && slot.width < *leastWidth) {
        if (leftFloats) {
            if (!rightFloats || extents.leftBottom - extents.rightBottom < 1e-4f) {
                clearLeft = true;
            } else {
                clearRight = true;
            }
        } else if (rightFloats) {
            clearRight = true;
        }
    }
    return {clearRight, clearLeft};
}

}  // namespace qz
