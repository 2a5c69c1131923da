// Delivering a location event to the one container a hit test landed on: its navigation
// action, its link, its virtual panel (or the panel's sub-page), the page's tap zones, its
// pan-and-zoom viewer, links in text lines and the page's fuzzy candidate.
#pragma once

#include <cstdint>
#include <memory>

#include "qz/graphics/Geometry.h"
#include "qz/render/layout/ContainerVisitor.h"
#include "qz/render/layout/EventResult.h"
#include "qzsdk/Position.h"
#include "qzsdk/PropertyValue.h"

namespace qz {

class DocumentRender;
class LocationEvent;
class RenderDocPage;

// What a page does with the events its containers take; the document page that shows the
// page answers it.
class PageEventTarget {
  public:
    virtual ~PageEventTarget() = default;
    // Performs the actions that the property a navigation action names holds.
    virtual EventResult performAction(const qzsdk::PropertyValue& action, int32_t ordinal) = 0;
    // Follows a link_to value, as a note or not, from a position (empty when none).
    virtual EventResult followLink(const qzsdk::PropertyValue& linkTo, bool asNote,
                                   const qzsdk::Position& from) = 0;
    // Opens the content view of a container whose virtual panel is enabled.
    virtual void openContentView(const Container& container) = 0;
};

class ContainerVisitorHandleEvent : public ContainerVisitorRedirectToSuper {
  public:
    // The point is in the visited container's coordinates.
    ContainerVisitorHandleEvent(const LocationEvent& event, const Point& point)
        : event_(event), point_(point) {}

    const EventResult& getResult() const { return result_; }

    using ContainerVisitorRedirectToSuper::visit;
    void visit(const Container& c) override;
    void visit(const FixedFrameContent& c) override;
    void visit(const TextLine& c) override;
    void visit(const ImageContent& c) override;
    void visit(const RenderDocPage& c) override;
    void visit(const TableAffordancePageButton& c) override;
    void visit(const TableViewerButton& c) override;
    void visit(const ContentView& c) override;

  private:
    // A picture with a resource takes taps; a double tap or a pinch opens its image viewer.
    void openImageViewerOf(const ImageContent& c);
    void handleVirtualPanel(const Container& c, PageEventTarget& target, bool activates);
    void handlePanZoomViewer(const Container& c);
    // A tap in the middle zone of the page stays with the page for periodicals, books read
    // panel by panel and fixed-layout renderers.
    static bool allowsTapZones(const DocumentRender& renderer);
    // The sub-page the page's set keeps for a virtual panel's element; null when none.
    static std::shared_ptr<RenderDocPage> subPageOf(const Container& c, qzsdk::ElementID element);

    const LocationEvent& event_;
    const Point& point_;
    EventResult result_;
};

// Runs the event visitor on the container; the point is in its own coordinates.
EventResult handleContainerEvent(const Container& container, const LocationEvent& event,
                                 const Point& point);

}  // namespace qz
