// The container kinds of the content subsystem: lists, fixed frames (icons, images, vector
// content, plug-ins) and tables with their affordances and buttons.
#pragma once

#include "qz/render/content/FixedFrameContent.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

#define QZ_CONTAINER_KIND(Name, Base, type)                                 \
    class Name : public Base {                                              \
      public:                                                               \
        using Base::Base;                                                   \
        ~Name() override = default;                                         \
        int getContentType() const override { return type; }                \
        void accept(ContainerVisitor& v) const override { v.visit(*this); } \
    }

QZ_CONTAINER_KIND(ListContent, Container, 6);
QZ_CONTAINER_KIND(ListItem, TextContent, 7);
QZ_CONTAINER_KIND(IconContent, FixedFrameContent, 3);
QZ_CONTAINER_KIND(ImageContent, FixedFrameContent, 2);
QZ_CONTAINER_KIND(PluginContent, FixedFrameContent, 5);
QZ_CONTAINER_KIND(TableContainer, Container, 9);
QZ_CONTAINER_KIND(TableCell, Container, 11);
QZ_CONTAINER_KIND(TableRow, Container, 12);
QZ_CONTAINER_KIND(TableAffordanceTop, Container, 13);
QZ_CONTAINER_KIND(TableAffordanceBottom, Container, 14);
QZ_CONTAINER_KIND(TableViewerButton, ButtonContainer, 16);
QZ_CONTAINER_KIND(TableAffordancePageButton, ButtonContainer, 17);

#undef QZ_CONTAINER_KIND

// List decorators keep their subtree out of position searches and selection.
class ListDecorator : public Container {
  public:
    using Container::Container;
    ~ListDecorator() override = default;
    int getContentType() const override { return 8; }
    bool allowsSelection() const override { return false; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
};

// The vector-content part of a vector-content container.
class ZRVObject {
  public:
    virtual ~ZRVObject() = default;
};

class ZRVContent : public FixedFrameContent, public ZRVObject {
  public:
    using FixedFrameContent::FixedFrameContent;
    ~ZRVContent() override = default;
    int getContentType() const override { return 4; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
};

class TableContent : public Scale2FitContainer {
  public:
    using Scale2FitContainer::Scale2FitContainer;
    ~TableContent() override = default;
    int getContentType() const override { return 10; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
};

}  // namespace qz
