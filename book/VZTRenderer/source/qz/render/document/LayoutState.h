// The pagination state of a section as the text layout asks it so far: the content size of the
// section's pages, once known, and the making of an embedded object's container when the
// paragraph holding it is laid out without a text frame.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "qz/render/resources/ShapeEdgeList.h"
#include "qz/render/text/TextFrame.h"
#include "qz/render/tree/Container.h"

namespace qzsdk {
class IStructure;
}

namespace qz {

class Container;
class RenderPropertyList;
struct InlineObjectRecord;

class LayoutState {
  public:
    // Makes the container of an embedded structure for the run style, size limits and baseline
    // offset given; null when it makes none.
    using InlineObjectBuilder = std::function<std::unique_ptr<Container>(
        LayoutState& state, const std::shared_ptr<qzsdk::IStructure>& structure,
        const std::shared_ptr<RenderPropertyList>& runStyle, const text::SizeLimits& limits,
        float baselineOffset, InlineObjectRecord* record)>;

    LayoutState() = default;
    LayoutState(const LayoutState&) = delete;
    LayoutState& operator=(const LayoutState&) = delete;
    virtual ~LayoutState() = default;

    void setContentSize(float width, float height) {
        contentWidth_ = width;
        contentHeight_ = height;
        knowsContentSize_ = true;
    }
    bool knowsContentSize() const { return knowsContentSize_; }
    float getContentWidth() const { return contentWidth_; }
    float getContentHeight() const { return contentHeight_; }

    void setInlineObjectBuilder(InlineObjectBuilder builder) { builder_ = std::move(builder); }
    // The container of an embedded structure laid out without a frame; null when no builder
    // is set or it makes none.
    std::unique_ptr<Container> buildInlineObjectContainer(
        const std::shared_ptr<qzsdk::IStructure>& structure,
        const std::shared_ptr<RenderPropertyList>& runStyle, const text::SizeLimits& limits,
        float baselineOffset, InlineObjectRecord* record) {
        if (!builder_ || !structure) return nullptr;
        return builder_(*this, structure, runStyle, limits, baselineOffset, record);
    }

    // Text contents' page switches: floats broken across pages keep to the page edge; the keep
    // rules and the suppression of space before at the top of a page apply.
    bool pinSplitFloats = false;
    bool keepRulesEnabled = false;
    // The position at which layout must end; element 0 when none.
    qzsdk::Position stopPosition;
    // The exclusion edges that apply to every text content of the page, in page coordinates.
    ShapeEdgeList pageEdges;

  private:
    InlineObjectBuilder builder_;
    float contentWidth_ = 0;
    float contentHeight_ = 0;
    bool knowsContentSize_ = false;
};

}  // namespace qz
