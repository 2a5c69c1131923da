// The reading position over one structure anchored in a paragraph's text (a float): the
// structure is the flow's only item, laid out as a block of the text content that holds the
// paragraph; it is done once the content moves past it.
#pragma once

#include <cstdint>
#include <memory>

#include "qz/render/text/TextFlow.h"

namespace qz {

class AnchoredStructureFlow final : public TextFlow {
  public:
    // Neither the state nor the structure may be null; the section id is the content's.
    AnchoredStructureFlow(std::shared_ptr<ILayoutState> state,
                          std::shared_ptr<qzsdk::IStructure> structure, uint32_t sectionId);

    std::shared_ptr<ILayoutState> getLayoutState() const override { return state_; }
    bool isExhausted() const override { return done_; }
    bool hasPendingLoad() const override { return false; }
    // The item is a block: never a paragraph.
    std::shared_ptr<RenderParagraph> currentParagraph(uint32_t& charIndex) override;
    std::shared_ptr<qzsdk::IStructure> currentStructure() const override;
    void advance(uint32_t characters) override;
    void skipItem() override { done_ = true; }
    void moveBack(uint32_t characters, const std::shared_ptr<RenderParagraph>& paragraph) override;
    void stepBack() override { done_ = false; }
    void replaceParagraph(std::shared_ptr<RenderParagraph>) override {}
    // The structure stands inside a paragraph, past the start of its story.
    bool isPastStoryStart() const override { return true; }
    uint32_t getSectionId() const override { return sectionId_; }

    // Whether the content moved past the structure (laid out, left pending or left out).
    bool isDone() const { return done_; }

  private:
    std::shared_ptr<ILayoutState> state_;
    std::shared_ptr<qzsdk::IStructure> structure_;
    uint32_t sectionId_ = 0;
    bool done_ = false;
};

}  // namespace qz
