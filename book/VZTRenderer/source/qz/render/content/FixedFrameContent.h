// The base of the fixed-frame kinds (icons, images, vector content, plug-ins, buttons).
#pragma once

#include <utility>

#include "qz/render/tree/Container.h"
#include "qz/render/tree/ContainerVisitor.h"

namespace qz {

class FixedFrameContent : public Container {
  public:
    using Container::Container;
    ~FixedFrameContent() override = default;
    void accept(ContainerVisitor& v) const override { v.visit(*this); }

    // The content's scale pair (x, y); 1 x 1 until layout scales the content.
    std::pair<float, float> getSizePair() const { return sizePair_; }
    void setSizePair(float x, float y) { sizePair_ = {x, y}; }

  private:
    std::pair<float, float> sizePair_{1.0f, 1.0f};
};

}  // namespace qz
