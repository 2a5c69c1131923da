// A path sink that turns one closed polygonal outline into horizontal trapezoid bands, the
// records text wrapping uses for exclusions. A shaped frame draws its wrap outline into it as
// it would onto a canvas, closes the path once, then reads the bands and the outline's top.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "qz/graphics/Canvas.h"
#include "qz/graphics/Geometry.h"

namespace qz {

class PolygonSplitter : public AbstractPath {
  public:
    PolygonSplitter() = default;
    PolygonSplitter(const PolygonSplitter&) = delete;
    PolygonSplitter& operator=(const PolygonSplitter&) = delete;
    ~PolygonSplitter() override = default;

    // Keeps the start point; no vertex is added until a line leaves it.
    void moveTo(float x, float y) override;
    // Adds the start point first when the outline is empty, then the point.
    void lineTo(float x, float y) override;
    void newPath() override {}
    // Cuts the outline into bands (even-odd rule) once; later calls add nothing.
    void closePath() override;
    // Curves add no vertex.
    void quadTo(float, float, float, float) override {}
    void curveTo(float, float, float, float, float, float) override {}
    AbstractGC::GCType gcType() const override { return 0; }

    // The smallest y of any vertex added; +infinity while none was.
    float getTopY() const { return topY_; }
    // The bands from the top down, left to right within one height; their extra field is 0.
    const std::vector<ShapeEdge>& getBands() const { return bands_; }

  private:
    struct Vertex {
        float x;
        float y;
        bool visited;
    };
    void addVertex(float x, float y);

    std::vector<ShapeEdge> bands_;
    float startX_ = 0;
    float startY_ = 0;
    // The outline's vertices in drawing order; each is joined to its neighbours, the last to
    // the first.
    std::vector<Vertex> vertices_;
    float topY_ = std::numeric_limits<float>::infinity();
};

}  // namespace qz
