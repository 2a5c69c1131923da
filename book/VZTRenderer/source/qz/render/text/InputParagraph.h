// The paragraph as the line layout reads it: its text and model object, its block-level
// settings (indents, spacing, alignment, drop cap, title treatment), its inline objects and
// its style spans. The render-side paragraph answers through this interface.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "model/Paragraph.h"
#include "qz/render/content/BoxEdges.h"
#include "qz/render/text/TextFrame.h"
#include "qzsdk/PropertyValue.h"

namespace qzsdk {
class __PropertyList;
class EventsData;
class IStructure;
}  // namespace qzsdk

namespace qz {

class Container;
class RenderDocSection;

// A style span of the paragraph: its properties, the event it comes from, and whether it can
// change the layout (anything beyond colours and lines).
struct StyleSpan {
    std::shared_ptr<qzsdk::__PropertyList> properties;
    std::shared_ptr<qzsdk::EventsData> event;
    int32_t affectsLayout = 0;
};

// An object shown inline in the paragraph's text, keyed by its character offset.
struct InlineObjectRecord {
    std::unique_ptr<Container> container;  // created once initialised
    Container* attachedTo = nullptr;       // the frame's content it is attached to
    std::shared_ptr<qzsdk::IStructure> structure;
    bool annotated = false;
    uint32_t key = 0;
    // The style of the run that holds the object's character, once the run styles are done.
    std::shared_ptr<const RenderPropertyList> style;
};

// The reader's layout settings of the section that paragraph settings depend on, and the
// overflow answers of the frame's layout policy.
struct ParagraphLayoutOptions {
    bool justificationOff = false;
    bool narrowColumnControl = false;
    bool extraParagraphSpacing = false;
    float extraParagraphSpacingAmount = 0;
    bool autoKeepLines = false;
    bool allowsHorizontalOverflow = false;
    bool allowsVerticalOverflow = false;
    // The section's line-grid property; 0 when the section has none.
    qzsdk::PropertyName lineGridProperty = 0;
};

namespace text {

class InputParagraph {
  public:
    virtual ~InputParagraph() = default;
    virtual const qzsdk::__Paragraph& getParagraph() const = 0;
    // The (start, length) pairs of the words the book gives; 13 when it gives none. Words
    // stored with a negative start are left out.
    virtual int getWordBoundaryList(std::vector<std::pair<uint32_t, uint32_t>>& out) const = 0;
    virtual std::shared_ptr<qzsdk::__PropertyList> lookupStyle(
        const qzsdk::PropertyValue& style) const = 0;
    // Null when min_line_gap is unset or not a number.
    virtual const float* getMinLineGap() const = 0;
    virtual uint32_t getParagraphStartOffset() const = 0;
    virtual uint32_t getStartOffset() const = 0;
    virtual float getThirdOfContentExtent(int columns) const = 0;
    virtual float getContentHeight() const = 0;
    virtual bool isTitle() const = 0;
    virtual qzsdk::SymbolID getTextAlignmentLast() const = 0;
    virtual qzsdk::SymbolID getTextAlignment() const = 0;
    virtual float getTextIndent() const = 0;
    virtual float getLeftIndent() const = 0;
    virtual float getRightIndent() const = 0;
    virtual float getLineGridUnit() const = 0;
    virtual float getSpaceBefore() const = 0;
    virtual float getBoxEdge(qzsdk::PropertyName name) const = 0;
    virtual bool hasSection() const = 0;
    virtual uint32_t getParagraphId() const = 0;
    virtual std::shared_ptr<RenderPropertyList> createBookPropertyList(
        const TextFrame* frame) const = 0;
    virtual std::shared_ptr<RenderPropertyList> createRenderPropertyList(
        std::shared_ptr<qzsdk::__PropertyList> properties) const = 0;
    virtual void setDropCapLines(uint32_t count) = 0;
    virtual uint32_t getDropCapLines() const = 0;
    virtual uint32_t getDropCapChars() const = 0;
    virtual bool usesModelWordIteration() const = 0;
    virtual float queryFrame() const = 0;
    virtual bool hasAnnotatedInlineObjects() const = 0;
    virtual Container* initializeInlineObject(ILayoutState* layoutState, uint32_t key,
                                              float baselineOffset,
                                              const std::shared_ptr<RenderPropertyList>& runStyle,
                                              bool& annotated) = 0;
    virtual std::vector<InlineObjectRecord>& getInlineObjects() = 0;
    virtual std::vector<InlineObjectRecord>& getInlineObjectsForLayout() = 0;
    virtual InlineObjectRecord* findInlineObject(uint32_t key) = 0;
    virtual const std::vector<StyleSpan>& getStyleSpans() const = 0;
    // A new line of this paragraph, owned by the caller: with the paragraph style, the lines
    // laid out so far, the baseline offset, the line's alignment and the vertical flag.
    // Throws std::bad_weak_ptr when the paragraph is no longer shared.
    virtual std::unique_ptr<TextLine> createTextLine(
        const std::shared_ptr<RenderPropertyList>& style, int32_t lineCount, float baselineOffset,
        qzsdk::SymbolID alignment, bool vertical) = 0;
};

}  // namespace text
}  // namespace qz
