// The table viewer handed to the host: a container viewer showing one table, laid out for the
// viewer's canvas, with its geometry for the host and drawn at the host's offset and scale.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "qz/graphics/Geometry.h"

namespace qz {

class __AbstractCanvas;
class ContainerIterator;
class ContainerViewer;

class ITableRenderer {
  public:
    virtual ~ITableRenderer() = default;
    // Lays the table out for the viewer's canvas; 1.
    virtual int layout() = 0;
    // The table's size at the zoom level.
    virtual std::pair<float, float> getContentSize(double level) const = 0;
    virtual const std::array<float, 8>& getGeometry() const = 0;
    virtual std::pair<float, float> getViewerPair() const = 0;
    virtual std::shared_ptr<ContainerIterator> getContainerIterator() const = 0;
    // Draws the table at the offset and scale into the canvas; 1001 fills out with the area
    // drawn.
    virtual int render(const std::shared_ptr<__AbstractCanvas>& canvas, const Point& offset,
                       double scale, uint8_t flag, Rectangle& out) = 0;
};

class TableRenderer : public ITableRenderer {
  public:
    // Words of the geometry: the first view's offset (0, 1), its scale (2), the largest zoom
    // (3), the scale that fits the table into the canvas (4), 0 (5) and the laid-out size (6, 7).
    static constexpr int kOffsetX = 0;
    static constexpr int kOffsetY = 1;
    static constexpr int kLevel = 2;
    static constexpr int kMaxZoom = 3;
    static constexpr int kFitScale = 4;
    static constexpr int kWidth = 6;
    static constexpr int kHeight = 7;

    explicit TableRenderer(std::unique_ptr<ContainerViewer> viewer);
    ~TableRenderer() override;
    TableRenderer(const TableRenderer&) = delete;
    TableRenderer& operator=(const TableRenderer&) = delete;

    int layout() override;
    std::pair<float, float> getContentSize(double level) const override;
    const std::array<float, 8>& getGeometry() const override { return geometry_; }
    std::pair<float, float> getViewerPair() const override;
    std::shared_ptr<ContainerIterator> getContainerIterator() const override;
    int render(const std::shared_ptr<__AbstractCanvas>& canvas, const Point& offset, double scale,
               uint8_t flag, Rectangle& out) override;

    ContainerViewer& getViewer() const { return *viewer_; }

  private:
    void refreshGeometry();
    // The table's area on the canvas at the offset, in the kept canvas's proportion.
    Rectangle drawnArea(const Point& offset, const std::shared_ptr<__AbstractCanvas>& canvas) const;

    std::unique_ptr<ContainerViewer> viewer_;
    std::array<float, 8> geometry_{};
    std::shared_ptr<__AbstractCanvas> canvas_;
};

}  // namespace qz
