// The text frame of a text content: page and container geometry answered from the content's
// container, the band of the next line found over the content's columns and exclusions, and
// floats and inline objects handed to the content's services.
#pragma once

#include "qz/render/text/TextFrame.h"

namespace qz {

// What the frame needs of a text content beyond its container: its columns, exclusions,
// floats and the layout of structures anchored in its text.
class TextContentServices : public text::LineSlotPlacement {
  public:
    virtual bool continueFloatsFromPreviousPage(ILayoutState* layoutState) = 0;
    virtual bool hasExclusionBelow(ILayoutState* layoutState, float y) const = 0;
    virtual float getColumnsTotalWidth() const = 0;
    virtual int getColumnCount() const = 0;
    virtual float getAvailableWidth(const Container* child) const = 0;
    virtual bool layoutNestedStructure(ILayoutState* layoutState,
                                       const std::shared_ptr<qzsdk::IStructure>& structure,
                                       text::LineSlot& lineSlot, LayoutResult& result) = 0;
    virtual Container* createInlineObjectContainer(
        ILayoutState* layoutState, const std::shared_ptr<qzsdk::IStructure>& structure,
        InlineObjectRecord* inlineObject, const text::SizeLimits& sizeLimits, uint32_t flags,
        LayoutResult& result) = 0;
};

class TextFrameAdapter final : public text::TextFrame {
  public:
    // Neither is owned; both outlive the adapter.
    TextFrameAdapter(Container& content, TextContentServices& services)
        : content_(content), services_(services) {}

    bool isListMarkerText() const override;
    bool isOnPage() const override;
    bool usesModelWordIteration() const override;
    bool continueFloatsFromPreviousPage(ILayoutState* layoutState) override;
    bool hasExclusionBelow(ILayoutState* layoutState, float y) const override;
    float getPageMarginHeight() const override;
    float getPageMarginWidth() const override;
    float getPageContentHeight() const override;
    float getPageContentWidth() const override;
    float getScale() const override;
    float getColumnsTotalWidth() const override;
    int getColumnCount() const override;
    int getQuarterTurns() const override;
    uint32_t getElementId() const override;
    std::shared_ptr<PaginationLayoutPolicy> getPaginationLayoutPolicy() const override;
    Rectangle getContentRect() const override;
    float getAvailableWidth(const Container* child) const override;
    float getTextIndentValue() const override;
    int getContentType() const override;
    void attachLine(TextLine* line, const std::shared_ptr<RenderPropertyList>& style) override;
    text::LineSlot getNextLineSlot(const text::LineSlot& previous, const text::LineMeasure& measure,
                                   const std::shared_ptr<RenderPropertyList>& style, float minWidth,
                                   bool force) override;
    Rectangle getChildMarginRect(const Container* child) const override;
    bool layoutNestedStructure(ILayoutState* layoutState,
                               const std::shared_ptr<qzsdk::IStructure>& structure,
                               text::LineSlot& lineSlot, LayoutResult& result) override;
    Container* createInlineObjectContainer(ILayoutState* layoutState,
                                           const std::shared_ptr<qzsdk::IStructure>& structure,
                                           InlineObjectRecord* inlineObject,
                                           const text::SizeLimits& sizeLimits, uint32_t flags,
                                           LayoutResult& result) override;

  private:
    Container& content_;
    TextContentServices& services_;
};

}  // namespace qz
