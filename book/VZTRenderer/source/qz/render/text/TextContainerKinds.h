// The container kinds of text layout: text content, text lines and drop caps.
#pragma once

#include <vector>

#include "qz/render/text/TextLine.h"
#include "qz/render/tree/Container.h"
#include "qz/render/tree/ContainerVisitor.h"

namespace qz {

class TextContent : public Container {
  public:
    using Container::Container;
    ~TextContent() override = default;
    int getContentType() const override { return 18; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }

    // Children by their place in the content's flow (null where a place is empty); the
    // children themselves are owned by the container's child list.
    std::vector<Container*> indexedChildren;
};

class DropcapContainer : public Container {
  public:
    using Container::Container;
    ~DropcapContainer() override = default;
    int getContentType() const override { return 21; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
};

}  // namespace qz
