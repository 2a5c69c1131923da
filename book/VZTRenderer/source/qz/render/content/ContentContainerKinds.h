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
#include "qz/render/content/ListContainers.h"
#include "qz/render/content/TableContent.h"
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

QZ_CONTAINER_KIND(IconContent, FixedFrameContent, 3);
QZ_CONTAINER_KIND(TableContainer, Container, 9);
QZ_CONTAINER_KIND(TableRow, Container, 12);
QZ_CONTAINER_KIND(TableAffordanceTop, Container, 13);
QZ_CONTAINER_KIND(TableAffordanceBottom, Container, 14);

#undef QZ_CONTAINER_KIND

// Vector content: a fixed frame that owns the vector surface holding its shapes, and is itself
// a vector object whose every question is answered by that surface.
class ZRVContent : public FixedFrameContent, public ZRVObject {
  public:
    using FixedFrameContent::FixedFrameContent;
    ~ZRVContent() override = default;
    int getContentType() const override { return 4; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }

    int childCount() const override { return surface_->childCount(); }
    ZRVShape* childAt(unsigned index) const override { return surface_->childAt(index); }
    float scaleFactor() const override { return surface_->scaleFactor(); }
    float width() const override { return surface_->width(); }
    float height() const override { return surface_->height(); }

    ZRVSurface& getSurface() const { return *surface_; }
    // The natural size of the content's vector surface; 0 x 0 until a surface is loaded.
    uint32_t getSurfaceWidth() const { return static_cast<uint32_t>(surface_->width()); }
    uint32_t getSurfaceHeight() const { return static_cast<uint32_t>(surface_->height()); }
    // Starts a new, empty surface of the given size.
    void setSurfaceSize(uint32_t width, uint32_t height) {
        surface_ = std::make_unique<ZRVSurface>(static_cast<float>(width),
                                                static_cast<float>(height));
    }

  private:
    std::unique_ptr<ZRVSurface> surface_ = std::make_unique<ZRVSurface>();
};

// A picture: a fixed frame that shows an image resource.
class ImageContent : public FixedFrameContent {
  public:
    using FixedFrameContent::FixedFrameContent;
    ~ImageContent() override = default;
    int getContentType() const override { return 2; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }

    // The picture's scale on the page: the larger of its two axis scales, its laid-out size
    // carried through its transforms to the root over its natural size; 1 without a positive
    // natural size.
    float getDisplayScale() const;
    // Writes the larger axis scale to scale and answers 1, or 0 when that scale is 0; answers 1
    // (and writes nothing) for a picture without a positive natural size.
    float getLimitedScale(float& scale) const;

  private:
    // The larger axis scale; nothing without a positive natural size.
    std::optional<float> largerAxisScale() const;
};

// Where and how the host shows its own component over a plug-in box: the plug-in's texts and
// ids, its page rectangle, ordinal and scale, and the crop of the frame.
class PluginPlacement {
  public:
    const char* getMimeText() const { return mime_.c_str(); }
    const char* getTargetText() const { return target_.c_str(); }
    qzsdk::SymbolID getPrimaryId() const { return primaryId_; }
    qzsdk::SymbolID getSecondaryId() const { return secondaryId_; }
    const Rectangle* getPageRect() const { return &pageRect_; }
    int getOrdinal() const { return ordinal_; }
    double getScale() const { return scale_; }
    // The crop (x, y, width, height); zeros without one.
    Rectangle getCrop() const { return crop_ ? *crop_ : Rectangle{}; }
    void setCrop(const Rectangle& crop) { crop_ = crop; }

    void setTexts(std::string mime, std::string target) {
        mime_ = std::move(mime);
        target_ = std::move(target);
    }
    void setIds(qzsdk::SymbolID primary, qzsdk::SymbolID secondary) {
        primaryId_ = primary;
        secondaryId_ = secondary;
    }
    void setPageRect(const Rectangle& rect) { pageRect_ = rect; }
    void setOrdinal(int ordinal) { ordinal_ = ordinal; }
    void setScale(double scale) { scale_ = scale; }

  private:
    std::string mime_;
    std::string target_;
    qzsdk::SymbolID primaryId_ = 0;
    qzsdk::SymbolID secondaryId_ = 0;
    Rectangle pageRect_;
    int ordinal_ = 0;
    double scale_ = 1.0;
    std::optional<Rectangle> crop_;
};

// A box the host fills with its own component; the tree draws only a placeholder.
class PluginContent : public FixedFrameContent {
  public:
    using FixedFrameContent::FixedFrameContent;
    ~PluginContent() override = default;
    int getContentType() const override { return 5; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }

    const PluginPlacement& getPlacement() const { return placement_; }
    PluginPlacement& getPlacement() { return placement_; }

  private:
    PluginPlacement placement_;
};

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
