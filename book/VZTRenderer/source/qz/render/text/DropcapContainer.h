// The knockout box of a drop cap: an empty container of the drop cap's size that the first
// line carries where the large characters stand, so that the following lines wrap around it.
#pragma once

#include <cstdint>
#include <memory>

#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerVisitor.h"

namespace qz {

class DropcapContainer : public Container {
  public:
    // The box of characterCount drop-cap characters of a paragraph whose first character has
    // the offset firstOffset in its element; a knockout container from the start.
    explicit DropcapContainer(std::shared_ptr<const RenderPropertyList> style,
                              int32_t characterCount = 0, uint32_t firstOffset = 0);
    ~DropcapContainer() override = default;
    int getContentType() const override { return 21; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
    // The base's, then the box's own style takes the knockout float mode (0x1000).
    void applyProperties(Container* parent,
                         const std::shared_ptr<RenderPropertyList>& style) override;
    // The drop-cap characters in the paragraph's element.
    qzsdk::Position getStartPosition() const override;
    qzsdk::Position getEndPosition() const override;
    // Hit tests go to the line that carries the box.
    bool getPositionForPoint(const Point& point, qzsdk::Position& position) const override;
    bool getPositionsForPoint(const Point& point, qzsdk::Position& position,
                              qzsdk::Position& second) const override;

    int32_t characterCount = 0;
    uint32_t firstOffset = 0;

  private:
    qzsdk::ElementID contentElement() const;
};

}  // namespace qz
