// The reading position of a text content over a content flow iterator: the flow's paragraphs
// and blocks as the text layout walks them, its moves by characters and back, and its end,
// pending loads and pending floats.
#pragma once

#include <cstdint>
#include <memory>

#include "qz/render/text/TextFlow.h"

namespace qzsdk {
class __Paragraph;
}

namespace qz {

class ContentFlowIterator;
class LayoutContext;

class ContentFlowTextAdapter : public TextFlow {
  public:
    // Over the flow for one layout pass; the floats-pending flag starts as the flow's pending
    // content. The context (may be null) answers pending loads.
    ContentFlowTextAdapter(std::shared_ptr<ContentFlowIterator> flow,
                           std::shared_ptr<LayoutContext> context);
    ~ContentFlowTextAdapter() override;
    ContentFlowTextAdapter(const ContentFlowTextAdapter&) = delete;
    ContentFlowTextAdapter& operator=(const ContentFlowTextAdapter&) = delete;

    std::shared_ptr<ILayoutState> getLayoutState() const override;
    // The flow's own end, with its end position, whatever content it has pending.
    bool isExhausted() const override;
    // A load the layout waits for, or a cancelled layout state: either stops the pass.
    bool hasPendingLoad() const override;
    std::shared_ptr<RenderParagraph> currentParagraph(uint32_t& charIndex) override;
    std::shared_ptr<qzsdk::IStructure> currentStructure() const override;
    void advance(uint32_t characters) override;
    // A paragraph is passed to its end (an empty one too), any other item as one element.
    void skipItem() override;
    void moveBack(uint32_t characters, const std::shared_ptr<RenderParagraph>& paragraph) override;
    void stepBack() override;
    // The paragraph stands for the flow's current paragraph until the flow leaves it.
    void replaceParagraph(std::shared_ptr<RenderParagraph> paragraph) override;
    bool isPastStoryStart() const override;
    uint32_t getSectionId() const override;
    void recordContinuation(uint32_t elementId) override;

    // Hands the floats-pending flag back to the flow as its pending content, so that the flow
    // is not at its end while floats wait for the next page.
    void settle();
    void clearFloatsPending() override;
    const std::shared_ptr<ContentFlowIterator>& getFlow() const { return flow_; }

  private:
    // The flow's model paragraph and the character index in it (never negative).
    std::shared_ptr<qzsdk::__Paragraph> modelParagraph(uint32_t& offset) const;

    std::shared_ptr<ContentFlowIterator> flow_;
    std::shared_ptr<LayoutContext> context_;
    std::shared_ptr<RenderParagraph> replaced_;
    std::shared_ptr<qzsdk::__Paragraph> replacedFor_;
};

}  // namespace qz
