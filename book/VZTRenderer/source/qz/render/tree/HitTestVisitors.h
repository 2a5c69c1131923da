// Hit testing a container tree: the visitor that takes a location event from a container down
// to the nearest, top-most container that handles it, and the visitors of the selection and
// hit-test bounding boxes.
#pragma once

#include "qz/graphics/Geometry.h"
#include "qz/render/layout/ContainerVisitor.h"
#include "qz/render/layout/EventResult.h"

namespace qz {

class LocationEvent;

class ContainerVisitorHitTest : public ContainerVisitorRedirectToSuper {
  public:
    // The point is in the coordinates of the visited container's parent.
    ContainerVisitorHitTest(const LocationEvent& event, const Point& point)
        : event_(event), point_(point) {}

    const EventResult& getResult() const { return result_; }

    using ContainerVisitorRedirectToSuper::visit;
    void visit(const Container& c) override;
    void visit(const TextContent& c) override;
    void visit(const ButtonContainer& c) override;
    void visit(const RenderDocPage& c) override;

  private:
    EventResult hitTestDefault(const Container& c, const Point& point) const;

    const LocationEvent& event_;
    const Point& point_;
    EventResult result_;
};

class ContainerVisitorGetSelectionBoundingBox : public ContainerVisitorRedirectToSuper {
  public:
    const Rectangle& getResult() const { return result_; }
    using ContainerVisitorRedirectToSuper::visit;
    void visit(const Container& c) override;
    void visit(const TextLine& c) override;

  private:
    Rectangle result_;
};

class ContainerVisitorGetHitTestBoundingBox : public ContainerVisitorRedirectToSuper {
  public:
    const Rectangle& getResult() const { return result_; }
    using ContainerVisitorRedirectToSuper::visit;
    void visit(const Container& c) override;
    void visit(const TextLine& c) override;

  private:
    Rectangle result_;
};

// Runs the hit-test visitor on the container; the point is in its parent's coordinates.
EventResult hitTestContainer(const Container& container, const LocationEvent& event,
                             const Point& point);

// The distance around a point within which a tap reaches a container: from the experience
// settings of the container's document renderer and the dpi of its section's layout settings.
float hitToleranceFor(const Container& container);

}  // namespace qz
