// The base of the fixed-frame kinds (icons, images, vector content, plug-ins, buttons): the
// scale pair, the crop record and the resource the frame shows.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "qz/graphics/Geometry.h"
#include "qz/render/tree/Container.h"
#include "qz/render/tree/ContainerVisitor.h"

namespace qzsdk {
class IResource;
}

namespace qz {

class FixedFrameContent : public Container {
  public:
    using Container::Container;
    ~FixedFrameContent() override = default;
    void accept(ContainerVisitor& v) const override { v.visit(*this); }

    // The content's scale pair (x, y); 1 x 1 until layout scales the content.
    std::pair<float, float> getSizePair() const { return sizePair_; }
    void setSizePair(float x, float y) { sizePair_ = {x, y}; }

    // The crop rectangle (x, y, width, height) when the frame has one, else four zeros; a
    // width of 0 means no crop.
    Rectangle getEdgeOffsets() const { return crop_ ? *crop_ : Rectangle{}; }
    void setCrop(const Rectangle& crop) { crop_ = crop; }

    // The resource_name symbol (a symbol or string value), looked up once; 0 when none.
    qzsdk::SymbolID getResourceName() const;
    // The resource shown: set by layout, else the resource name.
    qzsdk::SymbolID getActiveResourceName() const;
    void setActiveResourceName(qzsdk::SymbolID name) { activeResourceName_ = name; }
    // The book's resource object for the active name, looked up once; null when the book has
    // none.
    std::shared_ptr<qzsdk::IResource> getResolvedResource() const;

  private:
    std::pair<float, float> sizePair_{1.0f, 1.0f};
    std::optional<Rectangle> crop_;
    mutable qzsdk::SymbolID resourceName_ = 0;
    mutable qzsdk::SymbolID activeResourceName_ = 0;
    mutable bool noResourceName_ = false;
    mutable bool resourceResolved_ = false;
    mutable std::shared_ptr<qzsdk::IResource> resolvedResource_;
};

}  // namespace qz
