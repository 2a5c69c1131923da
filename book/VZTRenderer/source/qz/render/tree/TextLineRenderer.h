// The renderer of one laid-out text line: its inline backgrounds and borders, the glyphs of its
// runs with decorations, colour ranges, text shadows and an inserted hyphen, its nested inline
// containers and its annotation lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qz/render/tree/ContainerRenderers.h"
#include "qzsdk/Position.h"

namespace qz {

namespace fontaccess {
class FontInstance;
}

class TextLine;
class TextRun;
struct GlyphEntry;
struct TextDecorationKind;
struct TextPaint;

class InlineStyleNode;

// The root of the paragraph's inline element tree, reached from the first of the line's runs
// that has an element; null when none has.
InlineStyleNode* inlineRootOf(const TextLine& line);

class TextLineRenderer : public ContainerRenderer {
  public:
    // The most glyphs sent to the canvas at once.
    static constexpr size_t kGlyphBatch = 96;

    // Positions [first, last] drawn in one colour; kept in the order they were added.
    struct ColorRange {
        qzsdk::Position first;
        qzsdk::Position last;
        uint32_t color = 0;
    };

    // The decorations a run carries itself (without nested spans).
    enum class RunDecorationKind { kUnderline, kOverline, kStrikethrough };

    explicit TextLineRenderer(const TextLine& line);

    // Inline backgrounds of the line's elements, when the line paints something.
    void drawBackground(__AbstractCanvas& canvas, bool imageFlag) override;
    // A line has no border of its own; its elements' borders are drawn with its content.
    void drawBorders(__AbstractCanvas&, bool) override {}
    int drawContent(__AbstractCanvas& canvas, const RenderOptions& options,
                    const RenderPassContext& context) override;

    void drawInlineBackgrounds(__AbstractCanvas& canvas);
    // The text_background_image of every run that has one, over the run's rectangle.
    void drawRunBackgroundImages(__AbstractCanvas& canvas, bool imageFlag);
    void drawInlineBorders(__AbstractCanvas& canvas);
    // The segments of one decoration kind of the paragraph's inline element tree on this line.
    void drawInlineDecorationLines(__AbstractCanvas& canvas, const TextDecorationKind& kind,
                                   bool skipLinked);
    void drawRunDecoration(__AbstractCanvas& canvas, size_t runIndex, RunDecorationKind kind,
                           uint32_t textColor);
    void drawRunGlyphs(__AbstractCanvas& canvas, const TextRun& run, const TextPaint& paint,
                       uint32_t glyphColor, const std::vector<ColorRange>& ranges);
    // Sends the records as batches of at most kGlyphBatch entries at (x, baseline - y); records
    // without a glyph (kNoGlyph) are left out. Nothing without a canvas, records or a font.
    static void drawGlyphs(__AbstractCanvas* canvas, const GlyphEntry* records, size_t count,
                           fontaccess::FontInstance* font, uint32_t color, float baseline,
                           const TextPaint& paint);

  private:
    // The glyph index of a position of this line, clamped into the run's glyph range; the
    // clamp also covers characters inside a ligature, whose glyph lies before the run's own.
    int32_t glyphIndexIn(const TextRun& run, const qzsdk::Position& position, bool last) const;
    void drawRun(__AbstractCanvas& canvas, size_t runIndex, bool nestedSpans,
                 std::vector<ColorRange>& ranges);
    // A pending back link whose return position lies in the link run: the whole link (the
    // following runs with the same link_to) is drawn white over the back link's highlight, and
    // the back link's icon beside it (TextLineBackLink.cpp).
    void addBackLinkRange(__AbstractCanvas& canvas, size_t runIndex,
                          std::vector<ColorRange>& ranges);
    void drawNestedChildren(__AbstractCanvas& canvas, const RenderOptions& options,
                            const RenderPassContext& context,
                            const std::vector<ColorRange>& ranges);
    void drawAnnotationLines(__AbstractCanvas& canvas);
    void drawHyphen(__AbstractCanvas& canvas, const TextRun& run, const TextPaint& paint,
                    uint32_t color, float baseline);

    const TextLine& line_;
    // Set when the backgrounds found no inline box on the line: the borders then look for none.
    bool noInlineBoxes_ = false;
};

}  // namespace qz
