// Hit testing a laid-out page at a point, and the nodes that lie in a band of the page.
#include <algorithm>
#include <cmath>

#include "qz/render/content/BoxPainting.h"
#include "qz/render/tree/LayoutTreeQueries.h"

namespace qzlayout {

using qz::GenericMatrix33;
using qz::Point;
using qz::Rectangle;

namespace {

// Slack added to the grown box on each side, so a point exactly on an edge still hits when the
// tolerance is zero and the mapping has rounded it slightly outward. The same value decides when a
// scale is too small to divide by.
constexpr double kHitEpsilon = 1e-4;

// Whether the node is text (a line or a run), and then whether it runs horizontally.
struct HitTextKind {
    bool text = false;
    bool horizontal = true;
};

HitTextKind hitTextKindOf(const IContent& node) {
    LayoutNodeInfoVisitor info;
    node.accept(info);
    HitTextKind k;
    k.text = info.isRun != 0 || info.isTextLine != 0;
    if (k.text) {
        // A value that is missing or not a symbol counts as horizontal; text is vertical only when
        // the symbol is something other than horizontal_tb.
        const qzsdk::PropertyValue v = node.getProperty(qzsdk::qzSymbol("writing_mode"));
        k.horizontal = !v.isSymbol() || v.getPayload() == qzsdk::qzSymbol("horizontal_tb");
    }
    return k;
}

// Squared distance from the point to the box, in the node's own units. For text the offset across
// the line is doubled before squaring, so a point 3 units below a horizontal line scores 36 while
// one 3 units past its end scores 9. This favours text on the same line over text on a
// neighbouring one.
float hitDistance(const Rectangle& bounds, const Point& p, const HitTextKind& kind) {
    if (!kind.text) return bounds.distanceSquared(p);
    const Point c = bounds.clampPoint(p);
    float dx = p.x - c.x;
    float dy = p.y - c.y;
    if (kind.horizontal) {
        dy *= 2.0f;
    } else {
        dx *= 2.0f;
    }
    return dx * dx + dy * dy;
}

}  // namespace

// Adds the node's own record first, then the records of its children's subtrees, farthest child
// first, so the best match ends up at the back of results. A node that is missed does not end the
// search, since its children may reach outside its bounds.
void LayoutTreeUtils::hitTest(const Point& point, const IContent* node,
                              std::vector<HitRecord>& results, const Point& tolerance) {
    if (node == nullptr) return;
    const GenericMatrix33<double> m = node->getTransform();
    const auto mapped = m.inverted().transformPoint(point.x, point.y, 1.0);
    const Point p{static_cast<float>(mapped.x), static_cast<float>(mapped.y)};
    Point tol = tolerance;
    // The tolerance arrives in the parent's units and is rescaled to the node's: with a scale of
    // 2, a tolerance of 10 becomes 5. When either diagonal term is near zero, as in a quarter
    // turn, dividing would blow up, so the tolerance is kept as it came.
    if (std::fabs(m.m00) >= kHitEpsilon && std::fabs(m.m11) >= kHitEpsilon) {
        tol.x = static_cast<float>(tol.x / m.m00);
        tol.y = static_cast<float>(tol.y / m.m11);
    }
    const HitTextKind kind = hitTextKindOf(*node);
    // A mirrored node has a negative scale and so a negative tolerance; without the absolute value
    // the box would shrink instead of grow.
    float gx = std::fabs(tol.x);
    float gy = std::fabs(tol.y);
    // Text gets half the tolerance across its line, which keeps closely set lines from claiming
    // each other's hits.
    if (kind.text) (kind.horizontal ? gy : gx) *= 0.5f;
    const Rectangle b = node->getBounds();
    const Rectangle grown{b.left() - gx, b.top() - gy, b.right() - b.left() + 2 * gx,
                          b.bottom() - b.top() + 2 * gy};
    if (p.x >= grown.left() - kHitEpsilon && p.x <= grown.right() + kHitEpsilon &&
        p.y >= grown.top() - kHitEpsilon && p.y <= grown.bottom() + kHitEpsilon) {
        // The distance is measured to the original bounds, not the grown ones, so a hit that
        // needed the tolerance ranks behind a direct one.
        results.push_back({node, p, hitDistance(b, p, kind)});
    }
    std::vector<std::vector<HitRecord>> lists;
    const auto& children = node->getChildren();
    for (uint32_t i = 0; i < children.size(); ++i) {
        if (children.at(i) == nullptr) continue;
        lists.emplace_back();
        hitTest(p, children.at(i), lists.back(), tol);
    }
    // A child is ranked by the first record of its list: its own if it was hit, otherwise that of
    // a descendant. Larger distances go first and empty lists last, which lets the loop below stop
    // at the first empty one. The sort is stable, so of two equally near children the later one
    // stays later and wins in hitTestNearest.
    std::stable_sort(lists.begin(), lists.end(), [](const auto& a, const auto& b2) {
        if (a.empty() || b2.empty()) return !a.empty() && b2.empty();
        return a.front().distance > b2.front().distance;
    });
    for (const auto& list : lists) {
        if (list.empty()) break;
        results.insert(results.end(), list.begin(), list.end());
    }
}

LayoutTreeUtils::HitRecord LayoutTreeUtils::hitTestNearest(const Point& point,
                                                           const IContent* node) {
    std::vector<HitRecord> results;
    hitTest(point, node, results, {0.0f, 0.0f});
    // The back is the last record of the nearest child's list, followed down level by level, or
    // the node itself when no descendant was hit.
    return results.empty() ? HitRecord{} : results.back();
}

namespace {

struct BandExtent {
    float fraction = 0.0f;
    float startOffset = 0.0f;
    float endOffset = 0.0f;
};

// Compares the band lo..hi with a node's span start..end. For a node at 0..100 and a band of
// 50..200 the fraction is 0.5, the start offset 0 and the end offset 100. A band that begins
// before the node gives a negative start offset. When the two don't overlap, both offsets are
// taken from the node edge nearest the band: a band of 150..250 gives 50 and 150.
BandExtent bandExtentOf(float lo, float hi, float start, float end) {
    const float size = end - start;
    // An empty span would divide by zero below, so it reports a zero fraction with plain offsets.
    if (size <= 0.0f) return {0.0f, lo - start, hi - end};
    if (hi < start) return {0.0f, lo - start, hi - start};
    if (lo > end) return {0.0f, lo - end, hi - end};
    const float shown = std::min(hi, end) - std::max(lo, start);
    return {std::clamp(shown / size, 0.0f, 1.0f), lo < start ? lo - start : 0.0f,
            hi > end ? hi - end : 0.0f};
}

bool isFloatValueSet(const IContent& node) {
    const qzsdk::PropertyValue v = node.getProperty(qzsdk::qzSymbol("float"));
    // A symbol with payload 0 counts as not set.
    return !v.isUnset() && !(v.isSymbol() && v.getPayload() == 0);
}

// Kinds the runs-only band query never enters, and kinds it enters only when they show.
struct BandKind {
    bool run = false;
    bool never = false;
    bool whenShown = false;
};

BandKind bandKindOf(const IContent& node) {
    BandKind k;
    LambdaVisitor v;
    v.onRun = [&](const IRun&) { k.run = true; };
    const auto never = [&](const IContent&) { k.never = true; };
    v.onExternalResource = never;
    v.onPluginResource = never;
    v.onZRVResource = never;
    v.onTable = never;
    v.onIcon = never;
    const auto shown = [&](const IContent&) { k.whenShown = true; };
    v.onText = shown;
    v.onColumn = shown;
    v.onTextLine = shown;
    node.accept(v);
    return k;
}

}  // namespace

std::vector<LayoutTreeUtils::NodeRelativeToBounds> LayoutTreeUtils::getNodesRelativeToBounds(
    const IContent* root, float lo, float hi, const GetNodeRelativeToBoundsOptions& options) {
    std::vector<NodeRelativeToBounds> out;
    if (root == nullptr) return out;
    if (lo > hi) std::swap(lo, hi);
    std::vector<GenericMatrix33<double>> stack{GenericMatrix33<double>()};
    // Zero outside floats. It becomes 1 at a float and goes up by one for each level entered below
    // it, so it returns to zero only when the float itself is left. A nested float just adds a
    // level.
    int floatDepth = 0;
    const uint32_t flags = options.flags;

    const auto measure = [&](const IContent& node) {
        const GenericMatrix33<double>& m = stack.back();
        const int degrees = qz::rotationDegrees(m);
        const bool across = degrees == 90 || degrees == 270;
        // A quarter turn swaps the axes, so a vertical band is then compared with the node's left
        // and right edges.
        const bool alongY = options.vertical != across;
        const auto a = options.vertical ? m.transformPoint(0, lo, 1) : m.transformPoint(lo, 0, 1);
        const auto b = options.vertical ? m.transformPoint(0, hi, 1) : m.transformPoint(hi, 0, 1);
        const Rectangle r = node.getBounds();
        const float l2 = static_cast<float>(alongY ? a.y : a.x);
        const float h2 = static_cast<float>(alongY ? b.y : b.x);
        // The mapping can reverse the band's direction, hence the min and max.
        return bandExtentOf(std::min(l2, h2), std::max(l2, h2), alongY ? r.top() : r.left(),
                            alongY ? r.bottom() : r.right());
    };
    const auto report = [&](const IContent& node, const BandExtent& e) {
        NodeRelativeToBounds rec;
        rec.node = &node;
        rec.startOffset = e.startOffset;
        rec.endOffset = e.endOffset;
        rec.visibleFraction = e.fraction;
        rec.insideFloat = floatDepth != 0 ? 1u : 0u;
        rec.root = root;
        rec.rect = transformRectToParent(&node, root, node.getBounds(), true, false);
        out.push_back(rec);
    };

    ContentVisitor none;
    TraversalCallbacks steer;
    steer.enter = [&](const IContent* n) {
        GenericMatrix33<double> next;
        GenericMatrix33<double>::multiply(next, stack.back(), n->getTransform().inverted());
        stack.push_back(next);
        if (floatDepth != 0) {
            ++floatDepth;
        } else if (isFloatValueSet(*n)) {
            floatDepth = 1;
        }
    };
    steer.leave = [&](const IContent*) {
        stack.pop_back();
        if (floatDepth != 0) --floatDepth;
    };
    steer.skipChildren = [&](const IContent* n) {
        const BandExtent e = measure(*n);
        if ((flags & GetNodeRelativeToBoundsOptions::kRunsOnly) != 0) {
            const BandKind k = bandKindOf(*n);
            if (k.run) {
                // A run that is reached gets reported even when its fraction is zero; callers must
                // look at visibleFraction.
                report(*n, e);
                return true;
            }
            if (k.never) return true;
            return k.whenShown && e.fraction <= 0.0f;
        }
        const bool hasChildren = n->getChildren().size() != 0;
        if (n->isPrimaryContent() && hasChildren &&
            (flags & GetNodeRelativeToBoundsOptions::kLeavesOnly) != 0) {
            // With kLeavesOnly, a primary node that has children is entered without being reported
            // or tested against the band.
            return false;
        }
        // With kStartAtZero a node must also begin at or before the band's start: for a band of
        // 50..150, a node at 100..200 has a start offset of -50 and is left out.
        const bool shown = e.fraction > 0.0f &&
                           ((flags & GetNodeRelativeToBoundsOptions::kStartAtZero) == 0 ||
                            e.startOffset == 0.0f);
        const bool reported =
            (flags & GetNodeRelativeToBoundsOptions::kEveryNode) != 0 || shown;
        if (reported) report(*n, e);
        // Children are visited only below a primary node that was itself reported, so a node
        // outside the band hides its whole subtree unless kEveryNode is set.
        return !n->isPrimaryContent() || !reported;
    };
    walkTree(root, none, false, true, steer);
    return out;
}

}  // namespace qzlayout
