// A gloss item's collision rectangles, made from where its gloss and connectors were placed.
#include "qz/render/decorations/GlossItems.h"

#include <algorithm>

namespace qz {

// Builds the collision rectangles of a gloss: one joint rectangle when it is not split, otherwise
// one over each connector and one over the gloss itself. The placement's gloss index must be valid
// for the rectangles passed in, as the gloss rectangle is read through it.
DecorationMapTalvenItem::DecorationMapTalvenItem(std::vector<RectInfo> rects,
                                                 const PositionSpan* span,
                                                 std::shared_ptr<__TextWrapper> wrapper,
                                                 GlossPlacement placement)
    : DecorationMapTextWrapperItem(std::move(rects), span, std::move(wrapper)),
      placement_(std::move(placement)) {
    const Rectangle& a = getGlossRect();
    const Rectangle& g = placement_.glossBox;
    const float h = (g.y + g.height) - a.y;
    if (!placement_.split) {
        // An unsplit placement must have at least one connector.
        const Rectangle& k = placement_.connectors.front();
        collisionRects_.emplace_back(
            Rectangle{std::min(k.x, a.x), a.y, std::max(k.width + g.width, a.width), h});
        return;
    }
    for (const Rectangle& k : placement_.connectors) {
        // Keeps the connector's bottom and extends upward: y 200, height 6 and h 18 give 188 to
        // 206.
        collisionRects_.emplace_back(Rectangle{k.x, k.y + k.height - h, k.width, h});
    }
    collisionRects_.emplace_back(Rectangle{g.x, a.y, std::max(a.width, g.width), h});
}

}  // namespace qz
