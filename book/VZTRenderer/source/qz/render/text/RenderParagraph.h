// The render-side state of one paragraph: its block-level settings resolved once from its
// style, its inline objects and style spans collected from its style events, and the adapter
// through which the line layout reads it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "qz/render/content/BoxEdges.h"
#include "qz/render/text/InputParagraph.h"
#include "qzsdk/Position.h"
#include "qzsdk/PropertyValue.h"

namespace qzsdk {
class IDigitalBook;
}

namespace qz {

class RenderParagraph;
class TextLayout;

// Answers the input-paragraph questions from its render paragraph.
class InputParagraphAdapter final : public text::InputParagraph {
  public:
    explicit InputParagraphAdapter(RenderParagraph& paragraph) : p_(paragraph) {}
    const qzsdk::__Paragraph& getParagraph() const override;
    int getWordBoundaryList(std::vector<std::pair<uint32_t, uint32_t>>& out) const override;
    std::shared_ptr<qzsdk::__PropertyList> lookupStyle(
        const qzsdk::PropertyValue& style) const override;
    const float* getMinLineGap() const override;
    uint32_t getParagraphStartOffset() const override;
    uint32_t getStartOffset() const override;
    float getThirdOfContentExtent(int columns) const override;
    float getContentHeight() const override;
    bool isTitle() const override;
    qzsdk::SymbolID getTextAlignmentLast() const override;
    qzsdk::SymbolID getTextAlignment() const override;
    float getTextIndent() const override;
    float getLeftIndent() const override;
    float getRightIndent() const override;
    float getLineGridUnit() const override;
    float getSpaceBefore() const override;
    float getBoxEdge(qzsdk::PropertyName name) const override;
    bool hasSection() const override;
    uint32_t getParagraphId() const override;
    std::shared_ptr<RenderPropertyList> createBookPropertyList(
        const text::TextFrame* frame) const override;
    std::shared_ptr<RenderPropertyList> createRenderPropertyList(
        std::shared_ptr<qzsdk::__PropertyList> properties) const override;
    void setDropCapLines(uint32_t count) override;
    uint32_t getDropCapLines() const override;
    uint32_t getDropCapChars() const override;
    bool usesModelWordIteration() const override;
    float queryFrame() const override;
    bool hasAnnotatedInlineObjects() const override;
    Container* initializeInlineObject(ILayoutState* layoutState, uint32_t key, float baselineOffset,
                                      const std::shared_ptr<RenderPropertyList>& runStyle,
                                      bool& annotated) override;
    std::vector<InlineObjectRecord>& getInlineObjects() override;
    std::vector<InlineObjectRecord>& getInlineObjectsForLayout() override;
    InlineObjectRecord* findInlineObject(uint32_t key) override;
    const std::vector<StyleSpan>& getStyleSpans() const override;
    std::unique_ptr<TextLine> createTextLine(const std::shared_ptr<RenderPropertyList>& style,
                                             int32_t lineCount, float baselineOffset,
                                             qzsdk::SymbolID alignment, bool vertical) override;

  private:
    RenderParagraph& p_;
};

// Makes the lines of a paragraph; the line keeps the shared paragraph it is bound to.
using TextLineFactory = std::function<std::unique_ptr<TextLine>(
    std::shared_ptr<RenderParagraph> paragraph, const std::shared_ptr<RenderPropertyList>& style,
    int32_t lineCount, float baselineOffset, qzsdk::SymbolID alignment, bool vertical)>;

class RenderParagraph : public std::enable_shared_from_this<RenderParagraph> {
  public:
    // The text layout installs the maker of its lines; without one a paragraph makes plain
    // line containers of the style.
    static void setTextLineFactory(TextLineFactory factory);
    static const TextLineFactory& textLineFactory();

    // At most this many lines take a drop cap: the line count shares four bits of the layout
    // flags with the orphan count.
    static constexpr uint32_t kMaxDropCapLines = 15;

    // The properties are a copy of the paragraph's own, in a render list of the section.
    RenderParagraph(std::shared_ptr<qzsdk::__Paragraph> paragraph,
                    std::shared_ptr<RenderDocSection> section);
    RenderParagraph(std::shared_ptr<qzsdk::__Paragraph> paragraph,
                    std::shared_ptr<RenderDocSection> section,
                    std::shared_ptr<RenderPropertyList> properties);
    RenderParagraph(const RenderParagraph&) = delete;
    RenderParagraph& operator=(const RenderParagraph&) = delete;
    ~RenderParagraph();

    text::InputParagraph& input() { return adapter_; }
    const qzsdk::__Paragraph& paragraph() const { return *paragraph_; }
    // The element id of the paragraph's model object; 0 without one.
    qzsdk::ElementID elementId() const { return paragraph_ ? paragraph_->getElementId() : 0; }
    const std::shared_ptr<RenderDocSection>& section() const { return section_; }
    const std::shared_ptr<RenderPropertyList>& properties() const { return properties_; }
    text::TextFrame* frame() const { return frame_; }

    // The book whose style table resolves style names, and the settings of the reader that
    // apply to this paragraph.
    void setBook(qzsdk::IDigitalBook* book) { book_ = book; }
    qzsdk::IDigitalBook* book() const { return book_; }
    void setLayoutOptions(const ParagraphLayoutOptions& options) { options_ = options; }
    const ParagraphLayoutOptions& layoutOptions() const { return options_; }

    // The paragraph's text layout: made by the first preparation, dropped with a new model
    // object.
    TextLayout* layout() const { return layout_.get(); }
    // The text layout's text_overflow; normal before there is a layout.
    qzsdk::SymbolID getTextOverflow() const;
    // Moves the text layout, when there is one, back by that many characters and lines (never
    // before the paragraph's start).
    void rewindLayout(int32_t characters, int32_t lines);

    // Stores the start offset and the frame; the first call makes the text layout, reads the
    // paragraph's settings and sets the layout up; later calls give the glyphs their natural
    // advances back and restyle the layout from a start offset after 0. Either way the layout
    // then starts at the offset.
    void prepare(uint32_t startOffset, text::TextFrame* frame,
                 const std::shared_ptr<ILayoutState>& state = nullptr);
    // Reads the settings, spans and inline objects as a first preparation from offset a does.
    void readSettings(uint32_t a);

    qzsdk::Position getFirstCharacterPosition() const;
    qzsdk::Position getLastCharacterPosition() const;

    // The paragraph's next line, owned by the caller: by the drop-cap path for a paragraph's
    // first line under a drop cap, else by the text layout. Null when none was made
    // (outOfSpace: the frame has no room for it).
    std::unique_ptr<TextLine> layoutNextLine(bool& outOfSpace, bool breakAnywhere);
    // Gives the line the created containers of the inline objects in its character range, each
    // placed at its character on the baseline unless it floats.
    void attachNestedElements(TextLine* line);

    void attachInlineObjects(text::TextFrame* frame);
    void detachInlineObjects() { attachInlineObjects(nullptr); }
    // Moves the created container of the record with the key into out; false without one.
    bool releaseInlineObject(uint32_t key, std::unique_ptr<Container>& out);
    // Attaches the records whose character lies in the container's range to it.
    void attachInlineObjectsInRange(Container* container);
    // Detaches the record whose created container sits in the container.
    void detachInlineObjectContainer(const Container* container);
    InlineObjectRecord* findInlineObjectFor(const Container* container);

    // Takes a new model object and drops the text layout; the settings are read again by the
    // next preparation.
    void replaceParagraph(std::shared_ptr<qzsdk::__Paragraph> paragraph);
    // Makes parent the parent of the properties (cloning them first when they already have a
    // different parent) and stores the quarter turns.
    void setParentProperties(const std::shared_ptr<RenderPropertyList>& parent, int orientation);
    int estimateMemoryUse() const;

    // Resolved settings.
    uint32_t startOffset = 0;
    float availableInlineSize = 0;
    float availableBlockSize = 0;
    float textIndent = 0;
    float leftIndent = 0;
    float rightIndent = 0;
    float spaceBefore = 0;
    float spaceAfter = 0;
    float lineGridUnit = 0;
    // In a list item: how far the marker reaches into the start side, set by the item.
    float listMarkerExtent = 0;
    uint32_t dropCapChars = 0;
    uint32_t dropCapLines = 0;
    qzsdk::SymbolID textAlignment = 0;
    qzsdk::SymbolID textAlignmentLast = 0;
    qzsdk::PropertyValue paragraphMark;
    uint32_t layoutFlags = 0xF0000;
    bool isTitle = false;
    int orientation = 0;
    BoxEdges padding;
    BoxEdges margins;
    std::vector<StyleSpan> styleSpans;
    std::vector<InlineObjectRecord> inlineObjects;

    // Whether a span's own properties, or those of the style it names, can change the layout.
    bool spanAffectsLayout(const qzsdk::__PropertyList& span) const;
    std::shared_ptr<qzsdk::__PropertyList> lookupStyle(const qzsdk::PropertyValue& style) const;
    // The paragraph's min_line_gap; null when it is unset or no number.
    const float* minLineGap() const { return minLineGap_ == minLineGap_ ? &minLineGap_ : nullptr; }
    // Creates the container of the inline object with the key through the frame.
    Container* initializeInlineObject(ILayoutState* layoutState, uint32_t key, float baselineOffset,
                                      const std::shared_ptr<RenderPropertyList>& runStyle,
                                      bool& annotated);

    // The keep and break flags of a style: orphans and widows (two each unless the style
    // says otherwise; none in Chinese and Japanese), then its break_inside, break_after and
    // break_before.
    static uint32_t computeKeepFlags(const RenderPropertyList& style);
    // keep_lines_together 0x22 on the style, and with keepWithNext a break_after avoid unless
    // the style already has a break_after.
    static void applyKeepTogetherDefaults(RenderPropertyList& style, bool keepWithNext);

  private:
    // The reader's settings of the section that the paragraph settings depend on.
    void takeReaderSettings();
    void collectEvents(uint32_t a);
    void computeBlockMetrics();
    bool titleTest() const;
    // The font size of the section's base style, the reference size without one.
    float bodyFontSize() const;
    void resolveAlignment();

    std::shared_ptr<qzsdk::__Paragraph> paragraph_;
    std::unique_ptr<TextLayout> layout_;
    std::shared_ptr<RenderDocSection> section_;
    std::shared_ptr<RenderPropertyList> properties_;
    InputParagraphAdapter adapter_;
    text::TextFrame* frame_ = nullptr;
    qzsdk::IDigitalBook* book_ = nullptr;
    ParagraphLayoutOptions options_;
    float minLineGap_ = __builtin_nanf("");
};

}  // namespace qz
