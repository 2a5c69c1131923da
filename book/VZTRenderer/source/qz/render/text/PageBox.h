// Boxes placed on a page rather than in the text flow: a box waiting for the next text content
// that has room for it, held in the layout state's queue until then, and the box of an
// embedded component anchored in a line of text.
#pragma once

#include <memory>

#include "qz/graphics/Geometry.h"

namespace qzsdk {
class IComponent;
}  // namespace qzsdk

namespace qz {

class Container;
class LayoutResult;
class ILayoutState;
class EmbeddedComponent;
class RenderPropertyList;
class TextContent;

class PageBox {
  public:
    // What place answers: not placed, no room here (try elsewhere), no room in this column.
    static constexpr int kNotPlaced = 0;
    static constexpr int kNoRoom = 1;
    static constexpr int kNoRoomHere = 2;

    virtual ~PageBox() = default;
    // Readies the box for the content it is offered to.
    virtual void prepare(TextContent& content) = 0;
    // The style the content reads the box's place from; null when it has none.
    virtual const RenderPropertyList* getStyle() const = 0;
    // Lays the box out into the area; a code above, or any other value when it was placed.
    virtual int place(const Rectangle& area, LayoutResult& result) = 0;
    // The placed box's container, positioned in the content; the caller owns it. The box no
    // longer holds it.
    virtual std::unique_ptr<Container> takeContainer() = 0;

    // The state's queue of boxes waiting for a page: added at the back, taken from the front.
    static void queue(ILayoutState& state, std::shared_ptr<PageBox> box);
    static std::shared_ptr<PageBox> takeNext(ILayoutState& state);
};

// The box of a component of the book laid out as a unit of its own.
class ComponentPageBox : public PageBox {
  public:
    explicit ComponentPageBox(std::shared_ptr<EmbeddedComponent> component)
        : component_(std::move(component)) {}
    void prepare(TextContent& content) override;
    const RenderPropertyList* getStyle() const override;
    int place(const Rectangle& area, LayoutResult& result) override;
    std::unique_ptr<Container> takeContainer() override;

  private:
    std::shared_ptr<EmbeddedComponent> component_;
    std::unique_ptr<Container> placed_;
};

}  // namespace qz
