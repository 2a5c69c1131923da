// The union of rectangles, swept column by column: each strip between two vertical edges is
// cut into bands, neighbouring strips form groups, and the groups' edges are traced into
// closed loops.
#include "qz/render/decorations/DecorationOutline.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace qz {

namespace {

// Merges rectangles into non-overlapping pieces and traces the border of their union as closed
// paths. mergeRectangles turns the input into boxes, swapping the axes when most are wide, and
// sweepGroups cuts them into strips from left to right. collectOutlineEdges then gives the border
// edges a fixed direction, with the covered area on one side, and traceLoop uses them up while
// chaining end points into loops. Coordinates closer than kOutlineTolerance count as equal
// throughout, which lets edges from slightly different floats still meet.
bool outlineSame(float a, float b) {
    return std::fabs(a - b) < kOutlineTolerance;
}

// Held in sweep coordinates: after a transposition, left and right are the rectangle's top and
// bottom on the page.
struct OutlineBox {
    float left, top, right, bottom;
};

struct OutlineBand {
    float top, bottom;
};

// One strip of the sweep that held at least one band.
struct OutlineGroup {
    float left, right;
    std::vector<OutlineBand> bands;
    const Container* container;
    // Always false for the first group, so the group before it may be read whenever this is true.
    bool touchesPrevious;
};

// Points within the tolerance compare as equal keys, so a lookup finds the next edge even if its
// start differs slightly from the last end.
struct OutlinePointLess {
    bool operator()(const Point& a, const Point& b) const {
        if (!outlineSame(a.x, b.x)) return a.x < b.x;
        if (!outlineSame(a.y, b.y)) return a.y < b.y;
        return false;
    }
};

using OutlineEdges = std::multimap<Point, Point, OutlinePointLess>;

OutlineBox normalisedBox(const Rectangle& r, bool transposed) {
    const OutlineBox box{r.left(), r.top(), r.right(), r.bottom()};
    return transposed ? OutlineBox{box.top, box.left, box.bottom, box.right} : box;
}

// The bands of one strip: where the active boxes cover it, touching bands joined.
std::vector<OutlineBand> stripBands(const std::vector<OutlineBox>& boxes,
                                    const std::vector<size_t>& active) {
    std::vector<std::pair<float, int>> marks;  // y, +1 top / -1 bottom
    for (size_t i : active) {
        marks.emplace_back(boxes[i].top, 1);
        marks.emplace_back(boxes[i].bottom, -1);
    }
    // At the same y, tops sort before bottoms, so depth does not fall to zero between touching
    // boxes: 0 to 10 and 10 to 20 run through depths 1, 2, 1, 0 and give one band from 0 to 20.
    std::sort(marks.begin(), marks.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    std::vector<OutlineBand> bands;
    int depth = 0;
    float start = 0.0f;
    for (const auto& [y, step] : marks) {
        if (depth == 0 && step > 0) start = y;
        depth += step;
        // A band ends only when the last open box closes, and one thinner than the tolerance is
        // dropped.
        if (depth != 0 || step > 0 || y - start < kOutlineTolerance) continue;
        // Joins boxes whose edges miss each other by less than the tolerance, which the sort order
        // alone would leave apart.
        if (!bands.empty() && outlineSame(bands.back().bottom, start)) {
            bands.back().bottom = std::max(y, bands.back().top);
        } else {
            bands.push_back({start, y});
        }
    }
    return bands;
}

const Container* containerAt(const std::map<float, const Container*>& byX, float left,
                             float right) {
    // The exact float lookup works because the strip's edges are copies of the very values used as
    // keys.
    auto found = byX.find(left);
    if (found == byX.end()) found = byX.find(right);
    return found == byX.end() ? nullptr : found->second;
}

std::vector<OutlineGroup> sweepGroups(const std::vector<OutlineBox>& boxes,
                                      const std::vector<const Container*>& owners) {
    struct Edge {
        float x;
        size_t box;
        bool left;
    };
    std::vector<Edge> edges;
    std::map<float, const Container*> byX;
    for (size_t i = 0; i < boxes.size(); ++i) {
        edges.push_back({boxes[i].left, i, true});
        edges.push_back({boxes[i].right, i, false});
        // When several boxes have an edge at the same x, the last one in input order supplies the
        // container, whether it starts or ends there.
        byX[boxes[i].left] = owners[i];
        byX[boxes[i].right] = owners[i];
    }
    // At one x a box is added before it is removed, so a box without width leaves at once.
    std::stable_sort(edges.begin(), edges.end(),
                     [](const Edge& a, const Edge& b) { return a.x < b.x; });
    std::vector<OutlineGroup> groups;
    std::vector<size_t> active;
    const Edge* previous = nullptr;
    for (const Edge& e : edges) {
        // The strip between two edges is evaluated before the current edge changes the active
        // list, so it sees exactly the boxes that cover it. Strips narrower than the tolerance are
        // skipped.
        if (previous != nullptr && e.x - previous->x >= kOutlineTolerance && !active.empty()) {
            std::vector<OutlineBand> bands = stripBands(boxes, active);
            if (!bands.empty()) {
                // False after a gap in the coverage. The tolerance lets two groups count as
                // touching across a skipped sliver.
                const bool touches =
                    !groups.empty() && outlineSame(groups.back().right, previous->x);
                groups.push_back({previous->x, e.x, std::move(bands),
                                  containerAt(byX, previous->x, e.x), touches});
            }
        }
        if (e.left) {
            active.push_back(e.box);
        } else {
            // Relies on the box being active already, which holds as long as its left does not
            // exceed its right.
            active.erase(std::find(active.begin(), active.end(), e.box));
        }
        previous = &e;
    }
    return groups;
}

void addOutlineEdge(OutlineEdges& edges, float x1, float y1, float x2, float y2) {
    edges.emplace(Point{x1, y1}, Point{x2, y2});
}

// The vertical pieces of a group's left side: where only it or only the previous group
// covers the line x = left.
void addLeftSide(OutlineEdges& edges, const OutlineGroup& group, const OutlineGroup* previous) {
    struct Mark {
        float y;
        bool mine;
        int step;
    };
    std::vector<Mark> marks;
    for (const OutlineBand& b : group.bands) {
        marks.push_back({b.top, true, 1});
        marks.push_back({b.bottom, true, -1});
    }
    if (previous != nullptr) {
        for (const OutlineBand& b : previous->bands) {
            marks.push_back({b.top, false, 1});
            marks.push_back({b.bottom, false, -1});
        }
    }
    std::stable_sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) {
        if (a.y != b.y) return a.y < b.y;
        return a.mine && !b.mine;
    });
    int mine = 0;
    int theirs = 0;
    for (size_t i = 0; i < marks.size(); ++i) {
        (marks[i].mine ? mine : theirs) += marks[i].step;
        // The last mark closes everything and has no interval after it.
        if (i + 1 == marks.size()) break;
        const float from = marks[i].y;
        const float to = marks[i + 1].y;
        // Where both groups cover the line, it lies inside the union and gets no edge; where
        // neither does, there is nothing to border.
        if (to - from <= kOutlineTolerance || (mine > 0) == (theirs > 0)) continue;
        // This group's side runs upwards and the previous group's right side downwards. With this
        // group at 0 to 10 and the previous at 5 to 20, the edges are 5 up to 0 and 10 down to 20.
        if (mine > 0) {
            addOutlineEdge(edges, group.left, to, group.left, from);
        } else {
            addOutlineEdge(edges, group.left, from, group.left, to);
        }
    }
}

OutlineEdges collectOutlineEdges(const std::vector<OutlineGroup>& groups) {
    OutlineEdges edges;
    for (size_t g = 0; g < groups.size(); ++g) {
        const OutlineGroup& group = groups[g];
        const bool nextTouches = g + 1 < groups.size() && groups[g + 1].touchesPrevious;
        for (const OutlineBand& b : group.bands) {
            // Tops run right and bottoms run left, so with y growing downwards the covered area is
            // on the right of every edge. All edges must keep this direction or the loops would
            // not chain.
            addOutlineEdge(edges, group.left, b.top, group.right, b.top);
            addOutlineEdge(edges, group.right, b.bottom, group.left, b.bottom);
            // When the next group touches, its addLeftSide handles the shared line; adding the
            // right side here as well would draw borders inside the union.
            if (!nextTouches) addOutlineEdge(edges, group.right, b.top, group.right, b.bottom);
        }
        addLeftSide(edges, group, group.touchesPrevious ? &groups[g - 1] : nullptr);
    }
    return edges;
}

// Follows the edges from start until the loop closes or no edge goes on; collinear steps are
// joined into one segment.
void traceLoop(OutlineEdges& edges, Point start, std::vector<PathSegment>& path) {
    // The move is absolute, while the lines after it are offsets from the point before.
    path.push_back({start.x, start.y, PathSegment::kMoveTo});
    const size_t moveAt = path.size() - 1;
    Point at = start;
    while (true) {
        const auto next = edges.find(at);
        if (next == edges.end()) break;
        const Point to = next->second;
        // Each edge is used once, so the trace must end, and what remains belongs to other loops.
        edges.erase(next);
        const float dx = to.x - at.x;
        const float dy = to.y - at.y;
        PathSegment& last = path.back();
        // The index test keeps the first line from being folded into the move. Steps of (10, 0)
        // and (5, 0) across two strips become a single (15, 0).
        if (path.size() - 1 > moveAt && (last.y == dy || last.x == dx)) {
            last.x += dx;
            last.y += dy;
        } else {
            path.push_back({dx, dy, PathSegment::kLineBy});
        }
        at = to;
        if (outlineSame(at.x, start.x) && outlineSame(at.y, start.y)) break;
    }
    // A start from which no edge leaves would leave a lone move, so it is taken back.
    if (path.size() - 1 == moveAt) path.pop_back();
}

}  // namespace

// Appends to merged and outline without clearing them. Either may be null to skip that result, and
// surplus entries in the longer input list are ignored.
void mergeRectangles(const std::vector<RectInfo>& items,
                     const std::vector<const Container*>& containers, std::vector<RectInfo>* merged,
                     std::vector<PathSegment>* outline) {
    if (merged == nullptr && outline == nullptr) return;
    const size_t n = std::min(items.size(), containers.size());
    size_t wide = 0;
    for (size_t i = 0; i < n; ++i) {
        if (std::fabs(items[i].rect.width) > std::fabs(items[i].rect.height)) ++wide;
    }
    // Sweeps down the page when more than half are wider than high, as with lines of horizontal
    // text: two wide out of three gives 2 > 1. A tie keeps the axes.
    const bool transposed = wide > n - wide;
    std::vector<OutlineBox> boxes;
    std::vector<const Container*> owners;
    for (size_t i = 0; i < n; ++i) {
        boxes.push_back(normalisedBox(items[i].rect, transposed));
        owners.push_back(containers[i]);
    }
    const std::vector<OutlineGroup> groups = sweepGroups(boxes, owners);
    if (merged != nullptr) {
        for (const OutlineGroup& g : groups) {
            for (const OutlineBand& b : g.bands) {
                Rectangle r{g.left, b.top, g.right - g.left, b.bottom - b.top};
                if (transposed) r = {r.y, r.x, r.height, r.width};
                merged->push_back(RectInfo::fromContainer(r, g.container));
            }
        }
    }
    // The empty check protects the front() calls below.
    if (outline == nullptr || groups.empty()) return;
    OutlineEdges edges = collectOutlineEdges(groups);
    std::vector<PathSegment> path;
    Point start{groups.front().left, groups.front().bands.front().top};
    while (!edges.empty()) {
        traceLoop(edges, start, path);
        // Starting from an edge that is still there means each pass removes at least one, so the
        // loop ends. Further loops are separate areas or holes.
        if (!edges.empty()) start = edges.begin()->first;
    }
    if (transposed) {
        // Swapping works for the absolute moves and the relative lines alike, but it mirrors the
        // path, so its turning direction is reversed.
        for (PathSegment& s : path) std::swap(s.x, s.y);
    }
    outline->insert(outline->end(), path.begin(), path.end());
}

}  // namespace qz
