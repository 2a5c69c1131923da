// The table's outer box: it takes the table's placement properties, makes the table content of
// the page, places the table's caption before or after it, and frames a table that opens in
// the table viewer with its affordances: a dashed line above a continued table and a bar
// below it with the viewer button and page buttons.
#pragma once

#include <cstdint>
#include <memory>

#include "qz/render/layout/LayoutResult.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerVisitor.h"

namespace qz {

class ContentFlowIterator;
class LayoutSettings;
class TableContent;

// Where the affordances of a table are drawn and how large they are, in pixels.
struct AffordanceGeometry {
    float buttonHeight = 0.0f;
    float barHeight = 0.0f;
    float sideMargin = 0.0f;
    float gap = 0.0f;
    float lineWidth = 0.0f;
    uint32_t lineColour = 0;
};

// The dashed line above a table continued from an earlier page.
class TableAffordanceTop : public Container {
  public:
    using Container::Container;
    ~TableAffordanceTop() override = default;
    int getContentType() const override { return 13; }
    bool isStorylineContent() const override { return false; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
};

// The bar below a table: a separator line, the table-viewer button and, when the table goes on
// on a later page, three page buttons.
class TableAffordanceBottom : public Container {
  public:
    explicit TableAffordanceBottom(std::shared_ptr<const RenderPropertyList> style,
                                   TableContent* tableContent = nullptr, bool continues = false);
    ~TableAffordanceBottom() override;
    int getContentType() const override { return 14; }
    bool isStorylineContent() const override { return false; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
    LayoutResult doLayout(const std::shared_ptr<LayoutContext>& context,
                          const std::shared_ptr<ContentFlowIterator>& flow) override;

    // A button of kind 25 (viewer) or 26 (page) laid out in the bar's width and the share of
    // its height; null when it has no icon, is of another kind or does not fit.
    std::unique_ptr<Container> makeButton(int kind, float heightFactor);
    // Where page button index (0-2) of the given width stands in the bar.
    float pageButtonX(float buttonWidth, int index) const;
    bool continues() const { return continues_; }

  private:
    TableContent* tableContent_ = nullptr;
    bool continues_ = false;
};

class TableContainer : public Container {
  public:
    // Affordance flags: a top line may be shown, the bar draws its separator, a bar is wanted
    // for a table that ends on the page, the bar's height is reserved below the table.
    static constexpr uint32_t kTopLine = 1;
    static constexpr uint32_t kSeparator = 2;
    static constexpr uint32_t kClosingBar = 4;
    static constexpr uint32_t kReservedBar = 8;

    explicit TableContainer(std::shared_ptr<const RenderPropertyList> tableProperties);
    ~TableContainer() override;
    static Container* create(const std::shared_ptr<const RenderPropertyList>& tableProperties);
    int getContentType() const override { return 9; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
    LayoutResult doLayout(const std::shared_ptr<LayoutContext>& context,
                          const std::shared_ptr<ContentFlowIterator>& flow) override;
    bool onChildLayoutStarted(Container* child) override;

    // Dashed (or solid) right and bottom borders for a table cut to the page by
    // truncated_bounds.
    void applyTruncatedBounds();
    void initAffordanceGeometry(const LayoutSettings& settings);
    const AffordanceGeometry& getAffordanceGeometry() const { return geometry_; }
    // The affordance flags for a table laid out with the settings, its features, the layout
    // mode, whether the renderer offers the viewer and the layout state's third state byte.
    static uint32_t affordanceFlags(bool enabled, uint32_t features, int layoutMode,
                                    bool viewerAvailable, bool stateByte);
    void createTopAffordance(const TableContent& content);
    std::unique_ptr<TableAffordanceBottom> createBottomAffordance(TableContent& content,
                                                                  bool continues,
                                                                  bool hasBottomBorder,
                                                                  uint32_t flags);
    const std::shared_ptr<RenderPropertyList>& getTableProperties() const {
        return tableProperties_;
    }

  private:
    std::unique_ptr<TableContent> createTableContent(
        const std::shared_ptr<LayoutContext>& context,
        const std::shared_ptr<ContentFlowIterator>& flow, int layoutMode, uint32_t& flags);
    LayoutResult placeCaption(const std::shared_ptr<LayoutContext>& context,
                              const std::shared_ptr<ContentFlowIterator>& flow,
                              TableContent& content, const Container* bottom, int layoutMode);
    void sizeToLastChild();
    // The table's layout on the page (doLayout records its positions under key 4 as well when
    // the table opens in the viewer and the layout feature is on).
    LayoutResult layoutTable(const std::shared_ptr<LayoutContext>& context,
                             const std::shared_ptr<ContentFlowIterator>& flow, bool keyed);

    std::shared_ptr<RenderPropertyList> tableProperties_;
    TableAffordanceTop* topAffordance_ = nullptr;
    TableAffordanceBottom* bottomAffordance_ = nullptr;
    AffordanceGeometry geometry_;
    // The side margin as made from the settings; every notification scales this one.
    float baseSideMargin_ = 0.0f;
};

}  // namespace qz
