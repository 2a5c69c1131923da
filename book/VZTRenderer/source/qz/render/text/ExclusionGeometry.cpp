// Free rectangles beside the exclusions of a text content, over the polygon library.
#include "qz/render/text/ExclusionGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <set>

#include <boost/geometry/algorithms/area.hpp>
#include <boost/geometry/algorithms/difference.hpp>
#include <boost/geometry/algorithms/intersection.hpp>

namespace qz {

namespace {

namespace bg = boost::geometry;

// The trapezoid that a piece of the region spans between its top and bottom: the x range of
// its outer ring at its smallest and at its largest y.
ShapeEdge pieceTrapezoid(const ExclusionPolygon& piece) {
    // The ring must not be empty. Vertices strictly between top and bottom are ignored, which
    // suits slices cut at successive vertex heights, where the sides run straight. The ring (0,0),
    // (10,0), (8,5), (2,5) gives 0 to 10 at the top and 2 to 8 at the bottom.
    const auto& ring = piece.outer();
    float top = ring.front().y();
    float bottom = top;
    for (const ExclusionPoint& p : ring) {
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    ShapeEdge band;
    band.y = top;
    band.height = bottom - top;
    bool seenTop = false;
    bool seenBottom = false;
    for (const ExclusionPoint& p : ring) {
        // Exact comparison is sound because top and bottom are copies of ring coordinates. The
        // seen flags let the first match set both ends, so no initial value widens the range; a
        // lone vertex gives width zero.
        if (p.y() == top) {
            band.leftTop = seenTop ? std::min(band.leftTop, p.x()) : p.x();
            band.rightTop = seenTop ? std::max(band.rightTop, p.x()) : p.x();
            seenTop = true;
        }
        if (p.y() == bottom) {
            band.leftBottom = seenBottom ? std::min(band.leftBottom, p.x()) : p.x();
            band.rightBottom = seenBottom ? std::max(band.rightBottom, p.x()) : p.x();
            seenBottom = true;
        }
    }
    return band;
}

// Subtracts the exclusions one after another from the target, which toPolygon rounds outwards like
// them. Once nothing is left, the region stays empty and freeBands returns no bands.
ExclusionRegion freeRegion(const Rectangle& target, std::span<const ShapeEdge> exclusions) {
    ShapeEdge whole;
    whole.y = target.top();
    whole.height = target.bottom() - target.top();
    whole.leftTop = whole.leftBottom = target.left();
    whole.rightTop = whole.rightBottom = target.right();
    ExclusionRegion region{toPolygon(whole)};
    for (const ShapeEdge& edge : exclusions) {
        ExclusionRegion rest;
        bg::difference(region, toPolygon(edge), rest);
        region = std::move(rest);
    }
    return region;
}

// The box's width when its bottom reaches the band's bottom.
float neededWidthAt(const ShapeEdge& band, float top, std::pair<float, float> aspect,
                    std::pair<float, float> insets) {
    // Without an aspect height the width does not depend on the band. Otherwise insets (10, 20),
    // aspect 4 to 2 and a bottom 120 below top need 10 + 100 / 2 * 4 = 210.
    if (aspect.second == 0) return insets.first;
    return insets.first +
           (band.y + band.height - top - insets.second) / aspect.second * aspect.first;
}

}  // namespace

ExclusionPolygon toPolygon(const ShapeEdge& edge) {
    ExclusionPolygon polygon;
    auto& ring = polygon.outer();
    ring.reserve(5);
    const float top = std::floor(edge.y);
    const float bottom = std::ceil(edge.y + edge.height);
    // The order of the corners gives the ring the orientation ExclusionPolygon declares, and the
    // repeated first corner closes it; the set operations and the sign of the area depend on both.
    ring.emplace_back(std::floor(edge.leftTop), top);
    ring.emplace_back(std::ceil(edge.rightTop), top);
    ring.emplace_back(std::ceil(edge.rightBottom), bottom);
    ring.emplace_back(std::floor(edge.leftBottom), bottom);
    ring.emplace_back(std::floor(edge.leftTop), top);
    return polygon;
}

std::vector<ShapeEdge> freeBands(const Rectangle& target, std::span<const ShapeEdge> exclusions,
                                 float leastTopWidth) {
    const ExclusionRegion region = freeRegion(target, exclusions);
    // Ascending and without duplicates, so each slice starts where the last one ended. Holes count
    // too, since an exclusion standing clear of the target's sides leaves its corners only in an
    // inner ring.
    std::set<float> heights;
    for (const ExclusionPolygon& polygon : region) {
        for (const ExclusionPoint& p : polygon.outer()) heights.insert(p.y());
        for (const auto& inner : polygon.inners()) {
            for (const ExclusionPoint& p : inner) heights.insert(p.y());
        }
    }
    std::vector<ShapeEdge> bands;
    float previous = target.top();
    float left = target.left();
    float right = target.right();
    for (const float y : heights) {
        ShapeEdge slice;
        slice.y = previous;
        slice.height = y - previous;
        slice.leftTop = slice.leftBottom = left;
        slice.rightTop = slice.rightBottom = right;
        ExclusionRegion pieces;
        bg::intersection(toPolygon(slice), region, pieces);
        const ShapeEdge* kept = nullptr;
        ShapeEdge best;
        double bestArea = 0;
        for (const ExclusionPolygon& piece : pieces) {
            const ShapeEdge band = pieceTrapezoid(piece);
            // Tested before the area, so that a large piece with too narrow a top cannot displace
            // a smaller usable one.
            if (band.rightTop - band.leftTop < leastTopWidth) continue;
            const double area = bg::area(piece);
            if (area > bestArea) {
                bestArea = area;
                best = band;
                kept = &best;
            }
        }
        if (kept != nullptr) {
            bands.push_back(best);
            // The next slice is confined to this opening, even if more is free further down. In a
            // 100 by 100 target with x 60 to 100 taken from y 40 to 60, the bands span 0 to 100, 0
            // to 60 and again 0 to 60. A slice without a usable piece leaves the opening as it
            // was.
            left = best.leftBottom;
            right = best.rightBottom;
        }
        previous = y;
    }
    return bands;
}

Rectangle findFreeRectangle(const Rectangle& target, std::span<const ShapeEdge> exclusions,
                            float leastTopWidth, std::pair<float, float> aspect,
                            std::pair<float, float> insets) {
    const std::vector<ShapeEdge> bands = freeBands(target, exclusions, leastTopWidth);
    if (bands.empty()) return Rectangle{};
    // The box starts at the first usable band, which may lie below the target's top.
    const float top = bands.front().y;
    // The first band the box no longer fits beside; the last one when it fits them all.
    const auto past = std::partition_point(bands.begin(), bands.end(), [&](const ShapeEdge& b) {
        // The search needs the true answers to come first: the needed width does not shrink
        // further down, while each band is confined to the opening above it.
        return neededWidthAt(b, top, aspect, insets) < b.bottomWidth();
    });
    const ShapeEdge& band = past == bands.end() ? bands.back() : *past;
    const auto [iw, ih] = insets;
    if (aspect.first == 0 || aspect.second == 0) {
        const float x1 = band.leftXAt(top + ih, true);
        const float x2 = band.rightXAt(top + ih, true);
        return iw <= x2 - x1 ? Rectangle{x1, top, iw, ih} : Rectangle{};
    }
    const float r = aspect.first / aspect.second;
    const float w0 = band.rightXAt(top, false) - band.leftXAt(top, false);
    const float sl = band.height > 0 ? std::fabs(band.leftTop - band.leftBottom) / band.height : 0;
    const float sr =
        band.height > 0 ? std::fabs(band.rightTop - band.rightBottom) / band.height : 0;
    // Solves w0 - (sl + sr) * h = iw + r * (h - ih), the height at which the narrowing opening
    // equals the growing box. With w0 300, insets 20 and 10, r 2 and both slopes 0.5, h is 300 / 3
    // = 100 and both widths are 200. The minimum stops the box at the band's bottom.
    const float h = std::min(band.y + band.height - top, (w0 - iw + r * ih) / (r + sl + sr));
    const float x1 = band.leftXAt(top + h, true);
    const float x2 = band.rightXAt(top + h, true);
    return Rectangle{x1, top, x2 - x1, h};
}

}  // namespace qz
