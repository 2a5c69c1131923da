// The reading position in a story as a text content walks it: the paragraph or block at the
// position, the character inside the paragraph, moving on by characters, and the flags a text
// content sets on it. The content-flow iterator of the layout tree answers it.
#pragma once

#include <cstdint>
#include <memory>

namespace qzsdk {
class IStructure;
}

namespace qz {

class ILayoutState;
class RenderParagraph;

class TextFlow {
  public:
    virtual ~TextFlow() = default;

    // The pagination state the flow belongs to; null when it is gone.
    virtual std::shared_ptr<ILayoutState> getLayoutState() const = 0;
    // No more content follows (the flow's floats-pending flag is not honoured here).
    virtual bool isExhausted() const = 0;
    // A resource the flow needs (an image) is still loading.
    virtual bool hasPendingLoad() const = 0;
    // The paragraph at the position and the character index inside it; null when the item at
    // the position is a block (any structure that is not a paragraph).
    virtual std::shared_ptr<RenderParagraph> currentParagraph(uint32_t& charIndex) = 0;
    // The structure at the position: a block, or the paragraph's own.
    virtual std::shared_ptr<qzsdk::IStructure> currentStructure() const = 0;
    // Moves on by that many characters of the current paragraph; past its last character the
    // flow stands at the next item.
    virtual void advance(uint32_t characters) = 0;
    // Moves past the current item whole (a block laid out, or left out).
    virtual void skipItem() = 0;
    // Moves back by that many characters of the paragraph: inside the current one when it is
    // that paragraph, else back onto it with that many of its last characters still to come.
    virtual void moveBack(uint32_t characters, const std::shared_ptr<RenderParagraph>& paragraph) = 0;
    // Steps back onto the item before the current one (a block laid out last), at its start.
    virtual void stepBack() = 0;
    // Replaces the paragraph at the position (a slice cut at the stop position).
    virtual void replaceParagraph(std::shared_ptr<RenderParagraph> paragraph) = 0;
    // Whether the position lies after the first character of the story.
    virtual bool isPastStoryStart() const = 0;
    virtual uint32_t getSectionId() const { return 0; }
    // Records the flow, shared, with its pagination state under the element of the content
    // that continues on the next page, so that the continuation takes it up there.
    virtual void recordContinuation(uint32_t elementId) { (void)elementId; }
    // Clears the floats-pending flag, on the underlying flow too, so that the pagination state
    // sees it cleared at once.
    virtual void clearFloatsPending() { floatsPending = false; }

    // The flow is at its end: no more content and no floats waiting for room.
    bool isAtEnd() const { return !floatsPending && isExhausted(); }

    // Set by a text content that leaves floats to be laid out on the next page.
    bool floatsPending = false;
};

}  // namespace qz
