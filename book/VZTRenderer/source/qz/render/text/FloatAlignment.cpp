// Floats aligned to the text of the line they stand beside: a float whose qz.float_align is
// not top moves down so that its visible top meets the top of the line's text, pushing the
// floats it comes to overlap down with it.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextLine.h"
#include "model/Structure.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

constexpr float kAlignTolerance = 1e-4f;

// A property that draws the float's border box, so that its border box is what shows.
bool alignShowsBorderBox(const RenderPropertyList& style) {
    static const qzsdk::SymbolID kDrawn[] = {
        qzsdk::qzSymbol("fill_color"),    qzsdk::qzSymbol("background_image"),
        qzsdk::qzSymbol("border_color"),  qzsdk::qzSymbol("border_color_top"),
        qzsdk::qzSymbol("border_style"),  qzsdk::qzSymbol("border_style_top"),
        qzsdk::qzSymbol("border_weight"), qzsdk::qzSymbol("border_weight_top")};
    for (const qzsdk::SymbolID name : kDrawn) {
        if (!style.getProperty(name).isUnset()) return true;
    }
    return false;
}

float alignBorderTop(const Container& c) {
    return c.getPositionOffsets().getNumber(BoxEdges::kTop) + c.getMarginTop();
}

// The top of the float that shows, in its parent's coordinates.
float alignVisibleTop(const Container& c) {
    const float border = alignBorderTop(c);
    const auto& style = c.getPropertyList();
    if (style && alignShowsBorderBox(*style)) return border;
    return border + c.getBorderTop() + c.getPaddingTop();
}

// The top of the line's text: its ink top when centred on its baseline, else its baseline
// less the cap height.
float alignTextTop(const TextLine& line) {
    const float offset = line.baselineMode == 1
                             ? line.getInkTop()
                             : line.getBaselinePosition(0) - line.getCapHeight();
    return alignBorderTop(line) + offset;
}

// The float's qz.float_align: its style's, else what its structure states.
qzsdk::SymbolID alignValueOf(const Container& c) {
    const qzsdk::SymbolID name = qzsdk::qzSymbol("qz.float_align");
    const auto& style = c.getPropertyList();
    qzsdk::PropertyValue v = style ? style->getProperty(name) : qzsdk::PropertyValue();
    if (!v.isSymbol()) {
        const std::shared_ptr<qzsdk::IStructure> structure = c.getStructure();
        if (structure && structure->getPropertyList()) {
            v = structure->getPropertyList()->getProperty(name);
        }
    }
    return v.isSymbol() && v.getPayload() != 0 ? v.getPayload() : qzsdk::qzSymbol("text_top");
}

}  // namespace

void FloatLayout::alignFloatsToLine(TextLine& line, TextContent& content,
                                    const std::vector<const ShapeEdge*>& slotEdges,
                                    bool skipContinued) {
    const std::vector<ShapeEdge>& all = content.getExclusionEdges().edges();
    // The floats of the slot, found before anything moves (moving sorts the list again).
    std::vector<Container*> candidates;
    for (const ShapeEdge* edge : slotEdges) {
        if (edge == nullptr || edge->extra == 0 || all.empty() || edge < all.data() ||
            edge >= all.data() + all.size()) {
            continue;
        }
        const size_t index = static_cast<size_t>(edge - all.data());
        const auto& owners = content.getEdgeOwners();
        auto* owner = index < owners.size() ? const_cast<Container*>(owners[index]) : nullptr;
        if (owner == nullptr || content.isFloatAligned(owner)) continue;
        if (std::find(candidates.begin(), candidates.end(), owner) != candidates.end()) continue;
        candidates.push_back(owner);
    }
    const float lineTop = alignBorderTop(line);
    const float textTop = alignTextTop(line);
    for (Container* box : candidates) {
        if (skipContinued && box->isBlockStartSideSplit()) continue;
        if (alignValueOf(*box) == qzsdk::qzSymbol("top")) continue;
        const float visibleTop = alignVisibleTop(*box);
        const float reach =
            visibleTop + line.getBorderBoxHeight() + line.getMarginTop() - lineTop;
        if (reach < kAlignTolerance || textTop + kAlignTolerance < alignBorderTop(*box)) continue;
        const float dy = textTop - visibleTop;
        // The floats as records with their owners, pushed down together from the float's
        // first record.
        std::vector<FloatEdge> records;
        std::map<Container*, float> before;
        size_t first = SIZE_MAX;
        const std::vector<ShapeEdge>& edges = content.getExclusionEdges().edges();
        const std::vector<const Container*>& owners = content.getEdgeOwners();
        for (size_t i = 0; i < edges.size(); ++i) {
            auto* owner = i < owners.size() ? const_cast<Container*>(owners[i]) : nullptr;
            records.push_back({edges[i], owner});
            if (owner == box && first == SIZE_MAX) first = i;
            if (owner != nullptr) {
                before.emplace(owner, owner->getPositionOffsets().getNumber(BoxEdges::kTop));
            }
        }
        if (first != SIZE_MAX && dy != 0) {
            std::set<const Container*> visited;
            pushFloatDown(records, first, first, visited, dy, content.getHeight());
            // The containers moved; their records in the content follow them (and the list is
            // sorted again).
            for (const auto& [owner, top] : before) {
                const float moved = owner->getPositionOffsets().getNumber(BoxEdges::kTop) - top;
                if (moved != 0) content.moveEdgesOf(*owner, 0, moved);
            }
        }
        if (box->isBlockStartSideSplit() || !box->isSideSplit(BoxEdges::kBottom)) {
            content.markFloatAligned(box);
        }
    }
}

}  // namespace qz
