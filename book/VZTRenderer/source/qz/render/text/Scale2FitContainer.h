// The scale-to-fit container: lays its content out at a design size and scales it uniformly
// into the space its parent offers.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qz/render/text/FlexContainer.h"
#include "qzsdk/Position.h"

namespace qz {

class PaginationLayoutPolicy;

// Lays its content out at a design size and scales it uniformly into the space its parent
// offers.
class Scale2FitContainer : public FlexContainer {
  public:
    using FlexContainer::FlexContainer;
    ~Scale2FitContainer() override = default;
    bool acceptsCoordinatePositions() const override { return true; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }

    void applyProperties(Container* parent,
                         const std::shared_ptr<RenderPropertyList>& style) override;
    LayoutResult layoutContent(const std::shared_ptr<LayoutContext>& context) override;
    LayoutResult doLayout(const std::shared_ptr<LayoutContext>& context,
                          const std::shared_ptr<ContentFlowIterator>& flow) override;
    // The natural size; the container shows it scaled into the offered size. An axis with no
    // offered size yet (before the first layout) keeps its natural extent.
    void setSize(float width, float height) override;
    double getTotalScale() const override;
    GenericMatrix33<double> getTransformToParent(bool withPanZoom, bool flag) const override;
    void registerOrdinal(std::vector<OrdinalEntry>& table) const override;
    using Container::shareScaleGroup;
    // Every scale-to-fit sibling (this one included) takes a copy of the list as its group.
    void shareScaleGroup(const std::vector<OrdinalEntry>& list);
    std::shared_ptr<PaginationLayoutPolicy> getPaginationLayoutPolicy() const override;
    // A point as a coordinate position in percent of the natural size.
    bool getPositionForPoint(const Point& point, qzsdk::Position& position) const override;

    double getScale() const { return scale_; }
    bool isPanZoomEnabled() const { return panZoomEnabled_; }
    bool isRefitLocked() const { return refitLocked_; }
    // Layout then never widens the design size.
    void setRefitLocked(bool locked) { refitLocked_ = locked; }
    std::vector<OrdinalEntry> getScaleGroup() const;

  private:
    // One design-size layout of the flow; it ends with setSize, which computes the scale.
    LayoutResult layoutAtDesignSize(const std::shared_ptr<LayoutContext>& context,
                                    const std::shared_ptr<ContentFlowIterator>& flow, bool loose);
    // Each full-page decoration of the fixed-format content becomes a child over the container.
    void decorateFixedFormatContent(const std::shared_ptr<LayoutContext>& context);

    double scale_ = 1.0;
    mutable std::vector<OrdinalEntry> scaleGroup_;
    bool panZoomEnabled_ = false;
    bool refitLocked_ = false;
    mutable std::mutex scaleGroupMutex_;
};

}  // namespace qz
