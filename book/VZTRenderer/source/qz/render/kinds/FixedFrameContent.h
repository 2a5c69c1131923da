// The base of the fixed-frame kinds (icons, images, vector content, plug-ins, buttons): the
// intrinsic size of the content, the scale pair that layout chooses, the crop record and the
// resource the frame shows.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qz/render/resources/ShapeEdgeList.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerVisitor.h"

namespace qzsdk {
class IResource;
class __PropertyList;
class IStructure;
}  // namespace qzsdk

namespace qz {

class MeasureContext;
class RenderPropertyList;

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
    bool hasCrop() const { return crop_.has_value(); }
    void setCrop(const Rectangle& crop) { crop_ = crop; }

    // The resource_name symbol (a symbol or string value), looked up once; 0 when none.
    qzsdk::SymbolID getResourceName() const;
    // The resource shown: set by layout, else the resource name.
    qzsdk::SymbolID getActiveResourceName() const;
    void setActiveResourceName(qzsdk::SymbolID name) { activeResourceName_ = name; }
    // The book's resource object for the active name, looked up once; null when the book has
    // none.
    std::shared_ptr<qzsdk::IResource> getResolvedResource() const;

    // The intrinsic size (width, height), resolved first when it is not known yet.
    std::pair<float, float> getIntrinsicSize() const override;
    // Fills the size from the stored values, else `fixed_width` / `fixed_height`, else
    // `resource_width` / `resource_height`; true when both are known.
    virtual bool resolveIntrinsicSize(float& width, float& height) const;
    // Learns the intrinsic size from the resource; true when it can now be resolved.
    virtual bool loadResource() { return false; }
    virtual bool isPdf() const { return false; }
    // `max_auto_grow`, 1 when absent.
    virtual float getMaxAutoGrow() const;
    // Resolves the intrinsic size, loading the resource when the style does not give it, and
    // falls back to the current content size.
    void ensureIntrinsicSize() const;
    void setIntrinsicSize(float width, float height) const {
        intrinsicWidth_ = width;
        intrinsicHeight_ = height;
    }

    // The narrowest and widest the frame can be for table and float sizing.
    IntrinsicWidths computeIntrinsicWidths(Container* parent, const MeasureContext& measure,
                                           int mode) override;
    float getMinHeight(int orientation, const MeasureContext* measure) const override;
    float getMinWidth(int orientation, const MeasureContext* measure) const override;
    float getMaxHeight(int orientation, const MeasureContext* measure) const override;
    float getMaxWidth(int orientation, const MeasureContext* measure) const override;
    float getInheritedScale() const override;
    void performLayout(BoxLayoutOutcome& outcome, float width, float height, int mode) override;
    LayoutResult doLayout(const std::shared_ptr<LayoutContext>& context,
                          const std::shared_ptr<ContentFlowIterator>& flow) override;

    // The container's properties, then the style of the resource the frame shows: the
    // resource's properties under the content's own.
    void applyProperties(Container* parent,
                         const std::shared_ptr<RenderPropertyList>& style) override;
    // With a border path: its outline as laid out, moved to the content box in the parent's
    // coordinates; true. Without: a box, as any container.
    bool addKnockoutRegion(ShapeEdgeList& edges) override;
    // The box split, then a cover page's frame takes the whole of its parent.
    void applyBoxSplit(const std::shared_ptr<LayoutContext>& context,
                       const ContentFlowIterator* flow = nullptr) override;
    // The outline of qz.border_path as bands over fractions of the intrinsic size; empty
    // without one.
    const std::vector<ShapeEdge>& getBorderPath() const { return borderPath_; }
    // The border path as laid out, in the content box; rebuilt by every layout request.
    const ShapeEdgeList& getKnockoutEdges() const { return knockoutEdges_; }

    // The size of the enclosing frame (the parent's content box, or the page), once known.
    const std::optional<std::pair<float, float>>& getFrameSize() const { return frameSize_; }
    void setFrameSize(float width, float height) { frameSize_ = std::make_pair(width, height); }

    // A clickable part of the content: its corners at the content's scale and the
    // properties of the element range that defines it.
    struct ActiveRegion {
        float left = 0.0f;
        float top = 0.0f;
        float right = 0.0f;
        float bottom = 0.0f;
        std::shared_ptr<qzsdk::__PropertyList> properties;
    };
    // The regions, in the order of the element's ranges, built on first use from the ranges
    // whose two offsets are both points (the region's corners, in either order).
    const std::vector<ActiveRegion>& getActiveRegions() const;
    // Content with regions is read panel by panel.
    bool isVirtualPanelEnabled(int key) const override;
    // The container's ordinal, then those its regions carry, each for the content's properties.
    void registerOrdinal(std::vector<OrdinalEntry>& table) const override;
    // Records the frame size a layout passes with the available size.
    void setAvailableSize(const AvailableSize& size, float stateHint) override;

  protected:
    // Shrinks both scales to fit the available width and height; never enlarges. True when
    // the scales were changed.
    bool shrinkToAvailable(float availableWidth, float availableHeight);
    // The crop's size when a crop record exists, else the intrinsic size.
    std::pair<float, float> shownSize() const;

  private:
    void applyResourceStyle();
    void readBorderPath();
    // The border path reaches above the frame (and no crop cuts it off).
    bool hasRisingBorderPath() const;
    // A target height that leaves room above the frame for a rising border path.
    float borderPathTargetHeight(float targetHeight) const;
    // After scaling: the top margin grows to hold the part of a rising path above the frame.
    void applyBorderPathTop();
    void rebuildKnockoutEdges();
    // Adds the text of the drawn resource's name to the result's names, when the book has it.
    void addResourceNameText(LayoutResult& result) const;
    // The scale choice of layout for the target size; updates the fit flags.
    void chooseScales(BoxLayoutOutcome& outcome, float targetWidth, float targetHeight);
    bool hasSizeLimitsFromContent() const;

    std::pair<float, float> sizePair_{1.0f, 1.0f};
    std::optional<Rectangle> crop_;
    mutable std::optional<float> intrinsicWidth_;
    mutable std::optional<float> intrinsicHeight_;
    std::optional<std::pair<float, float>> frameSize_;
    mutable qzsdk::SymbolID resourceName_ = 0;
    mutable qzsdk::SymbolID activeResourceName_ = 0;
    mutable bool noResourceName_ = false;
    mutable bool resourceResolved_ = false;
    mutable std::shared_ptr<qzsdk::IResource> resolvedResource_;
    // The property list the resource's style was last put under (not owned).
    const void* resourceStyled_ = nullptr;
    std::vector<ShapeEdge> borderPath_;
    float borderPathTop_ = 0.0f;
    ShapeEdgeList knockoutEdges_;
    mutable std::vector<ActiveRegion> regions_;
    mutable bool regionsBuilt_ = false;
};

}  // namespace qz
