// The polygon splitter: a closed outline cut into trapezoid bands between its vertex heights.
#include "qz/render/text/PolygonSplitter.h"

#include <algorithm>
#include <utility>

namespace qz {

namespace {

// The x of the edge from a to b at height y.
float splitterEdgeXAt(float ax, float ay, float bx, float by, float y) {
    // A horizontal edge has no single x at its height, and the division below would be by zero, so
    // the first end's x is returned.
    if (by == ay) return ax;
    // An edge from (0, 0) to (10, 20) taken at y 5 gives 0 + 5 * 10 / 20 = 2.5.
    return ax + (y - ay) * (bx - ax) / (by - ay);
}

}  // namespace

void PolygonSplitter::moveTo(float x, float y) {
    startX_ = x;
    startY_ = y;
}

void PolygonSplitter::lineTo(float x, float y) {
    if (vertices_.empty()) addVertex(startX_, startY_);
    addVertex(x, y);
}

void PolygonSplitter::addVertex(float x, float y) {
    topY_ = std::min(topY_, y);
    vertices_.push_back({x, y, false});
}

void PolygonSplitter::closePath() {
    const size_t n = vertices_.size();
    // Fewer than three vertices enclose no area, so the bands stay empty.
    if (n < 3) return;
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    // Only indexes are sorted: vertices_ keeps its drawing order, from which the neighbours of a
    // vertex are found below.
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        const Vertex& va = vertices_[a];
        const Vertex& vb = vertices_[b];
        return va.y != vb.y ? va.y < vb.y : va.x < vb.x;
    });
    // Active edges as pairs of vertex indexes, in the order they were met.
    std::vector<std::pair<size_t, size_t>> active;
    std::vector<float> xTop;
    std::vector<float> xBottom;
    size_t i = 0;
    while (i < n) {
        const float yTop = vertices_[order[i]].y;
        size_t end = i;
        while (end < n && vertices_[order[end]].y == yTop) ++end;
        for (size_t k = i; k < end; ++k) {
            const size_t v = order[k];
            const size_t next = (v + 1) % n;
            const size_t prev = (v + n - 1) % n;
            // The mark is never cleared, so a second pass over the same vertices finds no
            // unvisited neighbour and makes no band.
            vertices_[v].visited = true;
            // An edge becomes active at whichever of its ends is reached first; the other end is
            // then still unvisited.
            if (!vertices_[next].visited) active.emplace_back(v, next);
            if (!vertices_[prev].visited) active.emplace_back(prev, v);
        }
        // Edges that end at this height leave, among them horizontal ones that entered a moment
        // ago within the same group.
        std::erase_if(active, [this](const std::pair<size_t, size_t>& e) {
            return vertices_[e.first].visited && vertices_[e.second].visited;
        });
        if (end >= n) break;
        const float yBottom = vertices_[order[end]].y;
        xTop.clear();
        xBottom.clear();
        for (const auto& [a, b] : active) {
            const Vertex& va = vertices_[a];
            const Vertex& vb = vertices_[b];
            xTop.push_back(splitterEdgeXAt(va.x, va.y, vb.x, vb.y, yTop));
            xBottom.push_back(splitterEdgeXAt(va.x, va.y, vb.x, vb.y, yBottom));
        }
        std::sort(xTop.begin(), xTop.end());
        std::sort(xBottom.begin(), xBottom.end());
        // Even-odd pairs; an odd crossing left over is dropped.
        for (size_t k = 1; k < xTop.size(); k += 2) {
            // The triangle (0, 0), (10, 20), (-10, 20) gives one band at y 0 with height 20: both
            // top corners at 0, the bottom ones at -10 and 10.
            ShapeEdge band;
            band.y = yTop;
            band.height = yBottom - yTop;
            band.leftTop = xTop[k - 1];
            band.leftBottom = xBottom[k - 1];
            band.rightTop = xTop[k];
            band.rightBottom = xBottom[k];
            bands_.push_back(band);
        }
        i = end;
    }
}

}  // namespace qz
