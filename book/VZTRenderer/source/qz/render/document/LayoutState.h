// The pagination state of a section as the text layout asks it so far: the content size of the
// section's pages, once known, and the making of an embedded object's container when the
// paragraph holding it is laid out without a text frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "qz/render/text/TextFrame.h"
#include "qz/render/tree/Container.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {
class IStructure;
}

namespace qz {

class Container;
class RenderDocSection;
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

    // What book conditions ask of the pagination (the render condition context reads them).
    // The section being paginated; empty while none is.
    std::weak_ptr<RenderDocSection> section;
    // The position index where the page being laid out begins.
    int32_t pageStartIndex = 0;
    // The paragraph mark of the text content laid out last; -1 once pagination has finished.
    int32_t lastParagraphMark = 0;
    // 2 once pagination has finished.
    int32_t status = 0;
    static constexpr int32_t kStatusFinished = 2;
    // Whether a flow of the section has been started or content continues from an earlier
    // page.
    virtual bool hasStartedFlows() const { return false; }
    // Whether the flow kept under the story name (created on first use) still has content
    // ahead; false without such a flow.
    virtual bool flowHasContent(qzsdk::SymbolID flow) {
        (void)flow;
        return false;
    }

  private:
    InlineObjectBuilder builder_;
    float contentWidth_ = 0;
    float contentHeight_ = 0;
    bool knowsContentSize_ = false;
};

}  // namespace qz
