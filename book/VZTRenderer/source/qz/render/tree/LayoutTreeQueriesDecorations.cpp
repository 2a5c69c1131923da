// Decorations under a point: by rectangle for icons and frames, by position for the others.
#include "qz/render/tree/LayoutTreeQueriesDecorations.h"

#include <algorithm>

#include "model/IBookPositionInfo.h"
#include "qz/render/resources/ContentDecorationProvider.h"
#include "qz/render/resources/StyleStorage.h"
#include "qz/render/tree/ContentVisitor.h"

namespace qzlayout {

namespace {

// Slack added outside each edge of the box in findDecorationItemAtPoint, so that float rounding in
// the centre and half-size arithmetic does not lose a point lying exactly on an edge.
constexpr float kDecorationHitTolerance = 1e-4f;

// Both searches use this test on the resolved kind, one to keep an item and the other to skip it,
// so a change here moves a kind from one search to the other.
bool hitByRectangle(uint32_t kind) {
    return kind == 1 || kind == qz::StyleStorage::kGraphicalHighlightKind;
}

// With translation set, only the offset of the inverse is added and its scale or rotation is left
// out. For a page transform that scales by 2 and moves x by 100, the inverse offset is -50: x =
// 130 becomes 80 with translation set, and 130 * 0.5 - 50 = 15 without it.
qz::Point applyInverse(const qz::GenericMatrix33<double>& m, const qz::Point& p, bool translation) {
    const qz::GenericMatrix33<double> inverse = m.inverted();
    if (translation) {
        return {static_cast<float>(p.x + inverse.m02), static_cast<float>(p.y + inverse.m12)};
    }
    return {static_cast<float>(inverse.m00 * p.x + inverse.m01 * p.y + inverse.m02),
            static_cast<float>(inverse.m10 * p.x + inverse.m11 * p.y + inverse.m12)};
}

}  // namespace

const qz::DecorationInfoMap::Item* findDecorationItemAtPoint(
    const qz::DecorationInfoMap& map, const qz::StyleStorage& storage, const qz::Point& point,
    const qz::GenericMatrix33<double>& pageTransform, float halfWidth, float halfHeight,
    const qz::GenericMatrix33<double>* itemTransform) {
    const qz::Point p = applyInverse(pageTransform, point, true);
    for (const auto& item : map.getItemList()) {
        const qz::PositionSpan* record = item->getDecoration();
        // The empty test has to come before the call to back() below.
        if (record == nullptr || item->getRectInfos().empty()) continue;
        const uint32_t kind = qz::StyleStorage::resolveStyleId(storage, record->styleId);
        if (record->styleId != 1 && !hitByRectangle(kind)) continue;
        qz::Rectangle r = item->getRectInfos().back().rect;
        // Mapping comes before growing, so the minimum size holds in the transformed coordinates
        // and is not itself scaled.
        if (itemTransform != nullptr) r = item->transformRect(r, *itemTransform);
        // A rectangle from 45 to 55 with halfWidth 12 gets w = 24 around its centre 50, so it is
        // hit from 38 to 62. One already wider than 24 keeps its own width.
        const float w = std::max(r.right() - r.left(), 2.0f * halfWidth);
        const float h = std::max(r.bottom() - r.top(), 2.0f * halfHeight);
        const float cx = (r.left() + r.right()) / 2.0f;
        const float cy = (r.top() + r.bottom()) / 2.0f;
        if (p.x >= cx - w / 2.0f - kDecorationHitTolerance &&
            p.x <= cx + w / 2.0f + kDecorationHitTolerance &&
            p.y >= cy - h / 2.0f - kDecorationHitTolerance &&
            p.y <= cy + h / 2.0f + kDecorationHitTolerance) {
            return item.get();
        }
    }
    return nullptr;
}

size_t findDecorationItemsAtPositionOfPoint(const qz::DecorationInfoMap& map,
                                            const qz::StyleStorage& storage, const IContent* root,
                                            qzsdk::IBookPositionInfo& info, const qz::Point& point,
                                            const qz::GenericMatrix33<double>& pageTransform,
                                            size_t max,
                                            std::vector<const qz::DecorationInfoMap::Item*>& out) {
    out.clear();
    // The limit below is tested after an item is added, so a max of 0 would never match and must
    // be turned away here.
    if (root == nullptr || max == 0) return 0;
    const qz::Point p = applyInverse(pageTransform, point, false);
    const qzsdk::Position at = LayoutTreeUtils::getGlyphPositionFromNode(root, p);
    unsigned pid = 0;
    // A nonzero result means the position has no usable number, and nothing can be compared with
    // it.
    if (info.getPIDForPosition(at, pid) != 0) return 0;
    for (const auto& item : map.getItemList()) {
        const qz::PositionSpan* record = item->getDecoration();
        if (record == nullptr) continue;
        const uint32_t kind = qz::StyleStorage::resolveStyleId(storage, record->styleId);
        if (record->styleId == 1 || hitByRectangle(kind)) continue;
        unsigned first = 0;
        unsigned last = 0;
        // Both ends count as inside: with a range of 100 to 120, pid 120 hits and 121 does not. An
        // item whose ends cannot be resolved is passed over without ending the search.
        if (info.getPIDForPosition(record->first, first) != 0 ||
            info.getPIDForPosition(record->last, last) != 0 || pid < first || pid > last) {
            continue;
        }
        out.push_back(item.get());
        if (out.size() == max) break;
    }
    return out.size();
}

const qz::DecorationInfoMap::Item* findDecorationItemAtPositionOfPoint(
    const qz::DecorationInfoMap& map, const qz::StyleStorage& storage, const IContent* root,
    qzsdk::IBookPositionInfo& info, const qz::Point& point,
    const qz::GenericMatrix33<double>& pageTransform) {
    // A limit of 1 ends the scan at the first match, and front() is read only when the count is
    // not zero.
    std::vector<const qz::DecorationInfoMap::Item*> found;
    return findDecorationItemsAtPositionOfPoint(map, storage, root, info, point, pageTransform, 1,
                                                found) != 0
               ? found.front()
               : nullptr;
}

}  // namespace qzlayout
