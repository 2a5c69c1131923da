// A ruby or emphasis-mark annotation: the small paragraph that lays out its text, the line
// builder that measures it, the base characters it stands beside, the part of its text it
// shows, its side, where its own laid-out line goes and that line's colour test.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qz/render/text/LineBuilder.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {
class __Paragraph;
}

namespace qz {

class __AbstractCanvas;
class ILayoutState;
class RenderDocSection;
class RenderParagraph;
class RenderPropertyList;
class TextLayout;
class TextLine;

// The text of an annotation as a paragraph of its own: its style, the model paragraph that
// holds the text and, once prepared, the render paragraph (and text layout) over them.
class TextAnnotationPara {
  public:
    // Emphasis-mark paragraphs by mark text, shared between the marks of one paragraph.
    using Cache = std::map<std::string, std::vector<std::shared_ptr<TextAnnotationPara>>>;

    TextAnnotationPara(std::shared_ptr<RenderPropertyList> style,
                       std::shared_ptr<qzsdk::__Paragraph> paragraph);

    // Makes the render paragraph and its text layout, picks the annotation justifier and
    // formats the text; nothing when already prepared. position is the layout state the
    // preparation starts from (may stay empty).
    void prepare(std::shared_ptr<ILayoutState>& position);
    bool isPrepared() const { return renderParagraph != nullptr; }
    // The prepared text layout; null before prepare.
    TextLayout* layout() const;

    // The cached paragraph of the mark text whose style has the same font size (within 1e-4)
    // and equal properties; else a new one (added to the cache when there is one).
    static std::shared_ptr<TextAnnotationPara> getEmphasisParagraph(
        Cache* cache, const std::shared_ptr<RenderPropertyList>& style,
        const std::string& markText);
    // A paragraph over the UTF-8 text with the style's properties.
    static std::shared_ptr<TextAnnotationPara> make(
        const std::shared_ptr<RenderPropertyList>& style, const std::string& text);
    static std::shared_ptr<RenderParagraph> makeRenderParagraph(
        std::shared_ptr<qzsdk::__Paragraph> paragraph, std::shared_ptr<RenderDocSection> section,
        std::shared_ptr<RenderPropertyList> style);

    std::shared_ptr<RenderPropertyList> style;
    std::shared_ptr<qzsdk::__Paragraph> paragraph;
    std::shared_ptr<RenderParagraph> renderParagraph;
    // The laid-out text, kept for the annotations that share this paragraph.
    std::shared_ptr<TextLine> line;
};

class TextAnnotation {
  public:
    // Builds the one unbroken line of a measured annotation text from its paragraph's layout
    // and the filled builder. Without one set, the layout's own unbroken line is built; tests
    // set one to watch the calls.
    using LineMaker = std::function<std::shared_ptr<TextLine>(TextLayout&, LineBuilder&)>;
    static void setLineMaker(LineMaker maker);

    // Where the annotation line goes relative to its base line, and its size.
    struct Placement {
        float inlineOffset = 0;
        float blockOffset = 0;
        float width = 0;
        float height = 0;
    };

    TextAnnotation(int32_t baseStart, int32_t baseEnd, int32_t textStart, int32_t textEnd,
                   bool under);
    virtual ~TextAnnotation() = default;
    // A copy shares the paragraph and the line and copies the builder and the offsets.
    TextAnnotation(const TextAnnotation&) = default;
    TextAnnotation& operator=(const TextAnnotation&) = default;

    // An annotation over the base characters [baseStart, baseEnd] showing the characters
    // [textStart, textEnd] of the UTF-8 text, set in the properties; its side follows the
    // ruby or emphasis position properties of the properties.
    static std::shared_ptr<TextAnnotation> create(const std::string& text,
                                                  std::shared_ptr<RenderPropertyList> properties,
                                                  bool vertical, int32_t baseStart, int32_t baseEnd,
                                                  int32_t textStart, int32_t textEnd,
                                                  bool isEmphasis);
    // The same over a paragraph shared with other annotations.
    static std::shared_ptr<TextAnnotation> create(std::shared_ptr<TextAnnotationPara> para,
                                                  bool vertical, int32_t baseStart, int32_t baseEnd,
                                                  int32_t textStart, int32_t textEnd,
                                                  bool isEmphasis);
    // Whether the properties put the annotation under (left of vertical) its base.
    static bool isUnderSide(const RenderPropertyList& properties, bool vertical, bool isEmphasis);
    // The annotation text style set on the annotation's own list: for emphasis marks the base's
    // text_emphasis_size and text_emphasis_color, then half the font size, a one-em line
    // height and neutral defaults for the rest.
    static void applyAnnotationTextStyle(RenderPropertyList& list, bool isEmphasis);
    // A one-em line height when the list has none or auto, and neutral defaults for the
    // decorations, indent, alignment, spacing, orientation and background; shared with the
    // text contents of tate-chu-yoko boxes.
    static void applyLineHeightAndTextDefaults(RenderPropertyList& list);

    int32_t getBaseStart() const { return baseStart; }
    int32_t getBaseEnd() const { return baseEnd; }
    int32_t getTextStart() const { return textStart; }
    int32_t getTextEnd() const { return textEnd; }
    bool isUnder() const { return under != 0; }
    void setBaseStart(int32_t index) { baseStart = index; }
    // Shows the text up to the index; measured again.
    void setTextEnd(int32_t index);

    const std::shared_ptr<TextAnnotationPara>& getPara() const { return para; }
    // The annotation's style; null without a paragraph.
    std::shared_ptr<RenderPropertyList> getStyle() const;
    // The size of the annotation's font (0 without a style).
    float getFontSize() const;
    // The annotation's text as code points (empty before the paragraph is prepared).
    std::u32string getText() const;

    // Gives the paragraph its base properties when it has none and prepares it.
    void attachTo(const std::shared_ptr<RenderPropertyList>& properties);
    // Fills the builder with the shown characters once.
    void ensureMeasured();
    bool isMeasured() const { return measured; }
    // Measures the characters [first, last] of the text into out.
    void measureInto(int32_t first, int32_t last, LineBuilder& out);
    // The last character of text [first, last] whose clusters fit the width (at least the
    // first cluster's; first - 1 when there is no text); with holdBackLastCluster an answer
    // that takes the whole text steps back one cluster, so that some text is left over.
    virtual int32_t measureRange(int32_t first, int32_t last, float width,
                                 bool holdBackLastCluster);
    // The measured width as a function of the adjustment ratio.
    void getWidth(Width& out) const;
    void setBuilderRatio(float ratio) { builder.setRatio(ratio); }
    const LineBuilder& getBuilder() const { return builder; }
    // A new annotation for the base baseIndex..baseEnd showing textIndex..textEnd; this one
    // keeps what comes before both and is measured again.
    virtual std::shared_ptr<TextAnnotation> splitAt(int32_t baseIndex, int32_t textIndex);

    // Lays the measured text out as one line and lets the line finish its runs; every run of
    // the line and of the text lines nested in it takes the base's link_to, so that an
    // annotation over a link is part of it.
    void layoutLine();
    // Stores the value as the annotation line's marker; nothing without a line.
    void setLineFlag(int32_t value);
    // Draws the line at (inlineOffset, blockOffset) of the canvas's space with a text-line
    // renderer and default render settings; the canvas is left as it was found. The drawing
    // result code (done without a line).
    int draw(__AbstractCanvas& canvas, const Rectangle* clip) const;
    // Takes the line its paragraph already holds; otherwise attaches the properties,
    // measures, lays the line out and leaves it with the paragraph for the annotations that
    // share it.
    void prepare(const std::shared_ptr<RenderPropertyList>& properties);

    // The laid-out annotation text; empty until laid out.
    const std::shared_ptr<TextLine>& getLine() const { return line; }
    void setLine(std::shared_ptr<TextLine> laidOut) { line = std::move(laidOut); }
    // Width and height of the annotation line's content box; 0 without a line.
    float getLineWidth() const;
    float getLineHeight() const;
    // The annotation line's highest point (its text top or its bounding box top, whichever is
    // higher) moved by the block offset.
    float getTop() const;
    void setInlineOffset(float x) { inlineOffset = x; }
    float getInlineOffset() const { return inlineOffset; }
    // y is the base line's edge on the annotation's side: under the text the line starts
    // there, over it the line ends there.
    void setBlockOffset(float y);
    float getBlockOffset() const { return blockOffset; }
    Placement getPlacement() const;
    // Whether the annotation line, or a container inside it, shows any colour that is not a
    // gray.
    bool showsColour() const;

  protected:
    std::shared_ptr<TextAnnotationPara> para;
    LineBuilder builder;
    bool measured = false;
    std::shared_ptr<TextLine> line;
    int32_t baseStart = 0;
    int32_t baseEnd = 0;
    int32_t textStart = 0;
    int32_t textEnd = 0;
    float blockOffset = 0;
    float inlineOffset = 0;
    uint8_t under = 0;
};

// Fills the builder with the clusters of the characters [first, last] of a prepared layout,
// as one unbroken line: no hanging punctuation, annotation segments measured, fixed
// annotation width and gap 0.
void measureClusters(TextLayout& layout, LineBuilder& builder, int32_t first, int32_t last);

}  // namespace qz
