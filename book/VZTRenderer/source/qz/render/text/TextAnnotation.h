// A ruby or emphasis-mark annotation as a text line holds it: the base characters it stands
// beside, the part of its text it shows, its side, where its own laid-out line goes and that
// line's colour test.
#pragma once

#include <cstdint>
#include <memory>

#include "qz/graphics/Geometry.h"

namespace qz {

class TextLine;

class TextAnnotation {
  public:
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

    int32_t getBaseStart() const { return baseStart; }
    int32_t getBaseEnd() const { return baseEnd; }
    int32_t getTextStart() const { return textStart; }
    int32_t getTextEnd() const { return textEnd; }
    bool isUnder() const { return under != 0; }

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
    // y is the base line's edge on the annotation's side: under the text the line starts
    // there, over it the line ends there.
    void setBlockOffset(float y);
    float getBlockOffset() const { return blockOffset; }
    Placement getPlacement() const;
    // Whether the annotation line, or a container inside it, shows any colour that is not a
    // gray.
    bool showsColour() const;

    // Cutting the annotation where its base is broken across lines.
    void setBaseStart(int32_t index) { baseStart = index; }
    void setTextEnd(int32_t index) { textEnd = index; }
    // A new annotation for base characters baseIndex..baseEnd and text textIndex..textEnd, on
    // the same side; this one keeps what comes before both.
    virtual std::shared_ptr<TextAnnotation> splitAt(int32_t baseIndex, int32_t textIndex);
    // The last character of text [first, last] that fits the width (first - 1 when none
    // does); with holdBackLastCluster some text is always left over. Without a laid-out text
    // of its own nothing fits.
    virtual int32_t measureRange(int32_t first, int32_t last, float width,
                                 bool holdBackLastCluster);

  protected:
    std::shared_ptr<TextLine> line;
    int32_t baseStart = 0;
    int32_t baseEnd = 0;
    int32_t textStart = 0;
    int32_t textEnd = 0;
    float blockOffset = 0;
    float inlineOffset = 0;
    uint8_t under = 0;
};

}  // namespace qz
