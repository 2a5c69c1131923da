// The container kinds of the content subsystem: lists, fixed frames (icons, images, vector
// content, plug-ins) and tables with their affordances and buttons.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qz/graphics/ZRVObjects.h"
#include "qz/render/content/FixedFrameContent.h"
#include "qz/render/content/ImageContent.h"
#include "qz/render/content/ListContainers.h"
#include "qz/render/content/PluginContent.h"
#include "qz/render/content/TableContent.h"
#include "qz/render/content/VectorContent.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/Position.h"

namespace qz {

#define QZ_CONTAINER_KIND(Name, Base, type)                                 \
    class Name : public Base {                                              \
      public:                                                               \
        using Base::Base;                                                   \
        ~Name() override = default;                                         \
        int getContentType() const override { return type; }                \
        void accept(ContainerVisitor& v) const override { v.visit(*this); } \
    }

QZ_CONTAINER_KIND(TableContainer, Container, 9);
QZ_CONTAINER_KIND(TableRow, Container, 12);
QZ_CONTAINER_KIND(TableAffordanceTop, Container, 13);
QZ_CONTAINER_KIND(TableAffordanceBottom, Container, 14);

#undef QZ_CONTAINER_KIND

// One collapsed border segment of a table cell: where it starts, its direction and length,
// and how it is drawn.
struct CollapsedBorderSegment {
    float x = 0.0f;
    float y = 0.0f;
    bool horizontal = true;
    float length = 0.0f;
    float width = 0.0f;
    uint32_t color = 0;
    qzsdk::SymbolID style = 0;
};

class TableCell : public Container {
  public:
    using Container::Container;
    ~TableCell() override = default;
    int getContentType() const override { return 11; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }

    // The cell's row and column in its table's grid.
    std::pair<uint32_t, uint32_t> getGridIndex() const { return gridIndex_; }
    void setGridIndex(uint32_t row, uint32_t column) { gridIndex_ = {row, column}; }
    // The segments of the collapsed borders the cell draws; empty for separate borders.
    const std::vector<CollapsedBorderSegment>& getCollapsedBorderSegments() const {
        return collapsedBorders_;
    }
    void setCollapsedBorderSegments(std::vector<CollapsedBorderSegment> segments) {
        collapsedBorders_ = std::move(segments);
    }

  private:
    std::pair<uint32_t, uint32_t> gridIndex_{0, 0};
    std::vector<CollapsedBorderSegment> collapsedBorders_;
};

// The button that opens a table viewer; it knows the table it belongs to (not owned).
class TableViewerButton : public ButtonContainer {
  public:
    using ButtonContainer::ButtonContainer;
    ~TableViewerButton() override = default;
    int getContentType() const override { return 16; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
    int getButtonKind() const override { return 1; }

    void setTable(const Container* table) { table_ = table; }
    // The element id of the button's table; 0 when it has none.
    qzsdk::ElementID getTableElementId() const { return table_ ? table_->getElementId() : 0; }

  private:
    const Container* table_ = nullptr;
};

// The page button of a table affordance: it leads to a position of the book.
class TableAffordancePageButton : public ButtonContainer {
  public:
    using ButtonContainer::ButtonContainer;
    ~TableAffordancePageButton() override = default;
    int getContentType() const override { return 17; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
    int getButtonKind() const override { return 2; }

    const qzsdk::Position& getTargetPosition() const { return target_; }
    void setTargetPosition(const qzsdk::Position& position) { target_ = position; }

  private:
    qzsdk::Position target_;
};

}  // namespace qz
