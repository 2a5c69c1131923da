// The base of the fixed-frame kinds (icons, images, vector content, plug-ins, buttons).
#pragma once

#include "qz/render/tree/Container.h"
#include "qz/render/tree/ContainerVisitor.h"

namespace qz {

class FixedFrameContent : public Container {
  public:
    using Container::Container;
    ~FixedFrameContent() override = default;
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
};

}  // namespace qz
