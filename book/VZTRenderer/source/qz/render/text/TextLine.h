// One laid-out line of a paragraph: a container of the render tree that keeps copies of the
// paragraph's runs cut to its character range, shares the paragraph's character and glyph
// arrays, holds its nested elements and annotations, and answers its placement in a line slot,
// baselines, run positions, extents, range rectangles and the colour test.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qz/render/resources/BackgroundImageFill.h"
#include "qz/render/resources/ImageLoader.h"
#include "qz/render/resources/ImageManager.h"
#include "qz/render/text/LineMetrics.h"
#include "qz/render/text/TextRun.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerVisitor.h"

namespace qz {

class DocumentRender;
class RenderParagraph;
class TextAnnotation;
class TextContent;
namespace text {
struct LineSlot;
}

// The background image of one run: the loader of the image its text_background_image names
// and where the image goes.
struct RunBackground {
    std::shared_ptr<VariableQualityImage> image;
    BackgroundImageFill fill;
};

class TextLine : public Container {
  public:
    explicit TextLine(std::shared_ptr<const RenderPropertyList> style = nullptr);
    TextLine(std::shared_ptr<RenderParagraph> paragraph,
             std::shared_ptr<const RenderPropertyList> style, int32_t lineIndex, float baseline,
             qzsdk::SymbolID alignment, int32_t baselineMode);
    ~TextLine() override;

    int getContentType() const override { return 19; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
    void removeAllChildren(bool deleteThem) override;
    std::pair<qzsdk::Position, qzsdk::Position> getPositionRange() const override;
    bool isStorylineContent() const override;
    qzsdk::Position getStartPosition() const override;
    qzsdk::Position getEndPosition() const override;
    bool isVirtualPanelEnabled(int) const override { return false; }
    bool isSelectionEnabled() const override;
    int64_t estimateMemoryUsage() const override;
    int getDirectionAt(const qzsdk::Position& position) const override;
    // The rectangles of the element offsets of first to last that lie on this line.
    void collectRectsInRange(const qzsdk::Position& first, const qzsdk::Position& last,
                             std::vector<Rectangle>& rects) const override;
    // The line's background fill from the paragraph's style, and the run backgrounds rebuilt:
    // one entry per run, in run order, on every call.
    void prepareBackground() override;
    // The run background images are told first, then the line's own and its children's.
    void detachImageLoaders() override;
    void updateImageLoaders(int a, int b, int c) override;
    // Like the base, once per parent: the line's own list (made for the parent's book when it
    // has none) under the parent's, the visibility bit, and the writing mode. Margins, offsets
    // and width come from placeInSlot instead.
    void applyProperties(Container* parent,
                         const std::shared_ptr<RenderPropertyList>& style) override;
    // The colour test: whether any visible run, its lines and boxes, or an annotation of the
    // line shows a colour that is not a gray.
    bool usesColor() const override;
    // The base test, and false when a visible run draws a dashed or dotted underline,
    // overline or strikethrough.
    bool hasPlainBorders() const override;
    // A line is laid out by its paragraph: its own layout does nothing.
    LayoutResult layoutContent(const std::shared_ptr<LayoutContext>& context) override;
    // Releasing resources never empties a line's nested children.
    bool canReleaseChildren() const override { return false; }

    // Ruby and emphasis annotations placed on the line, in order.
    void addAnnotation(std::shared_ptr<TextAnnotation> annotation);
    const std::vector<std::shared_ptr<TextAnnotation>>* getAnnotations() const {
        return annotations.get();
    }
    // One rectangle list per annotation: where its line goes, relative to this line.
    std::vector<std::vector<Rectangle>> getAnnotationRects() const;
    // Puts the line into slot index of the content's indexed children (growing them) and adds
    // it as the content's child; the line's nested elements stay with it from then on.
    void addToContentAt(TextContent& content, size_t index);
    // Whether the container's parent is a text content whose words come from the book model.
    static bool usesModelWordIteration(const Container* container);
    // The line's background rectangle for the background_origin of its style.
    Rectangle getBackgroundRect() const;

    // Places the line in the band the frame gave it: available size, column, footnote and
    // narrowed marks, hyphen history, the paragraph's spacing as margins and its indents
    // (the text indent on the first line, on the paragraph's start side) as padding.
    void placeInSlot(const text::LineSlot& slot, bool isFirstLine, bool isLastLine);

    // The colour property of a style (color when absent), made opaque when it has no alpha
    // byte and passed through the style's colour theme.
    static uint32_t getThemedColor(const RenderPropertyList& style, uint32_t color,
                                   qzsdk::PropertyName property);
    // The colour of a link run: fallback without link_to; else the text_color of the
    // link_visited_style or link_unvisited_style list, by whether the visited set (may be
    // null: nothing visited) holds the target; the theme's visited or unvisited link colour
    // when the style is no list; fallback when neither gives one.
    static uint32_t getLinkColor(const RenderPropertyList& style,
                                 const std::set<int32_t>* visitedLinks, uint32_t fallback);
    // The same with the visited set of the document renderer (none: nothing visited); while
    // the renderer's link debug flag (256) is on, fallback.
    static uint32_t getLinkColor(const RenderPropertyList& style, const DocumentRender* renderer,
                                 uint32_t fallback);

    // The position of a character index of the paragraph, and back.
    qzsdk::Position positionOf(int32_t charIndex) const;
    // The character index of a position of this line's element; -1 for another element.
    int32_t charIndexOf(const qzsdk::Position& position) const;
    // The character under the point (line coordinates), or the nearest one along the line.
    bool getPositionForPoint(const Point& point, qzsdk::Position& position) const override;
    const UnicodeEntry* getCharacterEntryAt(int32_t charIndex) const;
    bool isPositionInRun(const qzsdk::Position& position, const TextRun& run) const;
    // The nearest printable character from the position towards the line's start (backwards)
    // or end, the position's own included; an empty position when there is none.
    qzsdk::Position getNearestPrintablePosition(const qzsdk::Position& position,
                                                bool backwards) const;
    // The run's background (null when it has none), its image's selection access refreshed
    // from the line's.
    const RunBackground* getRunBackground(size_t runIndex) const;
    std::pair<float, float> getBackgroundSize(qzsdk::SymbolID origin) const;

    // Runs and characters.
    void appendRun(const TextRun& run);
    // Once the line is complete: every run takes this line as the line holding it and its
    // glyph range follows its character range again.
    void finishRuns();
    std::vector<TextRun>& getRuns() { return runs; }
    const std::vector<TextRun>& getRuns() const { return runs; }
    const TextRun* findRun(int32_t charIndex) const;
    const std::vector<int32_t>& getVisualOrder() const { return visualOrder; }
    void setVisualOrder(const std::vector<int32_t>& order) { visualOrder = order; }
    bool hasNonObjectCharacter() const;
    bool allCharactersDetached() const;
    void addNestedElement(Container* element, int32_t charIndex,
                          std::shared_ptr<const RenderPropertyList> style);
    // The placeholder character of a nested element: (index, true), or (0, false).
    std::pair<int32_t, bool> findNestedElementPosition(uint32_t elementId) const;
    void moveBy(float dx, float dy, int16_t column);
    void setBottom(float y);
    // Ends the line with an ellipsis inside its available width; see the source for the rule.
    void truncateWithEllipsis(float availableWidth, float defaultLineHeight);
    void updateVisibleContentFlag(bool hasInk);
    bool hasVisibleContent() const { return visibleContent != 0; }

    // Vertical metrics and baselines.
    float getBaseline() const;
    float getDescent() const;
    float getRawBaseline() const { return baseline; }
    float getInkAscent() const { return inkAscent; }
    float getInkDescent() const { return inkDescent; }
    float getInkTop() const { return getDescent() - inkAscent; }
    float getInkHeight() const { return inkAscent - inkDescent; }
    float getCapHeight() const { return capHeight; }
    float getBaselinePosition(uint32_t tag) const;
    float getRunBaselineOffset(const TextRun& run) const;
    float getRunBaselineOffsetAt(int32_t charIndex) const;
    float getRunTop(const TextRun& run) const;
    float getRunBottom(const TextRun& run) const;
    float getRunDepth(const TextRun& run) const;
    float getNegativeRunOffset(const TextRun& run) const;
    // Takes the merged metrics of the line's characters: the cap height, and in alphabetic
    // mode the half leading of the line's own style added to the baseline.
    void setLineMetrics(const LineMetrics& merged);
    // Ink extents of the runs and the line's extents rectangle (drop-cap runs skipped).
    void computeExtents();
    Rectangle getExtentsRect() const { return extentsRect; }
    float raiseForTop(const TextRun& run, float target) const;
    float raiseForBottom(const TextRun& run, float target) const;
    float raiseForTextTop(const TextRun& run) const;
    float raiseForTextBottom(const TextRun& run) const;
    float raiseForCenter(const TextRun& run) const;
    float raiseForObject(const TextRun& run) const;

    // Positions and geometry.
    float getRunLeft(const TextRun& run, bool withBox) const;
    float getRunsWidth(bool withBox) const;
    Rectangle getRunRectInLine(const TextRun& run) const;
    // With the merged metrics (ascent, descent) of the run's characters.
    Rectangle getRunRect(const TextRun& run, const LineMetrics& metrics) const;
    Rectangle getRunHighlightRect(size_t runIndex) const;
    Rectangle getRunHighlightRectFor(const TextRun* run) const;
    // The x of the character's glyph and the y of its run's baseline; false when out of range.
    bool getCaretPoint(Point& out, int32_t charIndex) const;
    void extendToLineEnd(Rectangle& rect) const;
    size_t findLevelGroupEnd(size_t first, size_t last) const;
    // The character under x by the visual run order: right of the last visual run, its first
    // character at an odd level, its last at an even one; left of the first, the other way
    // round; else the first visual run whose right edge passes x. -1 without runs.
    int32_t hitTestByVisualOrder(float x) const;
    // The character under a point of the line's content box: the glyph whose cell holds x,
    // else the visual-order rule; then, unless whole units are asked for (the renderer's
    // interaction option), white space steps back to the character before it. -1 when the
    // line has no runs.
    int32_t hitTestCharacter(const Point& point, bool wholeUnits) const;
    // The position under a point (hitTestCharacter, whole units when the document renderer's
    // interaction state asks for them); false when none.
    bool hitTestPoint(const Point& point, qzsdk::Position& out) const;
    // The character group (cluster) around a position as start and end positions; a nested
    // element whose placeholder ends the group gives its deepest end position for both.
    bool getNestedElementBoundary(const qzsdk::Position& position, qzsdk::Position& outStart,
                                  qzsdk::Position& outEnd) const;
    bool hitTestPointWithOptions(const Point& point, qzsdk::Position& outStart,
                                 qzsdk::Position& outEnd) const;
    static qzsdk::Position getDeepestEndPosition(const Container* container);
    // x and width of the glyphs of characters [first, last]; trailing white space left out
    // unless kept. Width 0 when nothing is measured.
    std::pair<float, float> measureRange(int32_t first, int32_t last, bool keepTrailingSpace) const;
    // The characters [start, start + count) cut to the line's runs: their x and width (and
    // the largest ascent and cap height of the runs touched) into the optional outputs; the
    // count measured, 0 when start lies outside the runs.
    int32_t getRangeBounds(int32_t start, int32_t count, Rectangle* outRect, bool keepTrailingSpace,
                           float* outAscent = nullptr, float* outCapHeight = nullptr) const;
    float getCharacterLeft(int32_t charIndex) const;
    float getCharacterRight(int32_t charIndex) const;
    std::pair<float, float> getCharacterSpan(int32_t first, int32_t last) const;
    // For element offsets that start inside a drop cap of two or more lines: the drop-cap
    // container's box reaching down the line, measured across the drop-cap characters, is
    // appended; the answer is the offset after the last drop-cap character covered. Otherwise
    // start unchanged.
    uint32_t getDropcapRangeRect(uint32_t start, uint32_t end, std::vector<Rectangle>& out,
                                 bool keepTrailingSpace) const;
    // Whether the white space character has no width or reaches past the page's content box.
    bool isOverflowingWhitespace(int32_t charIndex) const;
    // The end position less white space that overflows the page.
    qzsdk::Position getVisibleEndPosition() const;
    // The rectangles covering the element offsets [startOffset, endOffset] on this line, one
    // per stretch of runs of one bidi level, appended to out.
    // Whole units when the document renderer's interaction state asks for them.
    void getRectsForRange(uint32_t startOffset, uint32_t endOffset,
                          std::vector<Rectangle>& out) const;
    void getRectsForRange(uint32_t startOffset, uint32_t endOffset, std::vector<Rectangle>& out,
                          bool wholeUnits) const;

    std::vector<std::unique_ptr<RunBackground>> runBackgrounds;
    std::shared_ptr<RenderParagraph> paragraph;
    std::vector<TextRun> runs;
    GlyphEntries glyphs;
    UnicodeEntries characters;
    std::unique_ptr<std::map<uint32_t, int32_t>> nestedElements;
    std::unique_ptr<std::vector<std::shared_ptr<TextAnnotation>>> annotations;
    uint32_t firstChar = 0;
    uint32_t lastChar = 0;
    float baseline = 0;
    float inkAscent = 0;
    float inkDescent = 0;
    float capHeight = 0;
    qzsdk::SymbolID alignment = 0;
    int32_t baselineMode = 0;
    int32_t lineIndex = 0;
    int16_t columnIndex = 0;
    uint8_t hyphenHistory = 0;
    uint8_t isFootnote = 0;
    uint8_t keepNestedElements = 0;
    std::vector<int32_t> visualOrder;
    // On the line of an annotation's text: the marker its annotation stores (0 none).
    int32_t annotationMarker = 0;
    // Set by the line building: the paragraph runs right to left, and how many of its leading
    // characters form the drop cap (0 none).
    uint8_t paragraphRightToLeft = 0;
    int32_t dropCapChars = 0;
    // The paragraph's script, for its named baselines.
    int32_t paragraphScript = 0;
    // Element offset of the paragraph's first character.
    uint32_t paragraphStartOffset = 0;

  private:
    float paragraphFontSize() const;
    // The cap height of the paragraph's font; the line's own without one.
    float capHeightOfParagraph() const;
    // The annotations' block offsets at the edges of their base runs; the new top.
    float placeAnnotations(float top) const;
    bool isCentral() const { return baselineMode == 1; }
    // In a line much taller than its text, range rectangles take the text's line height.
    void applyTallLineRule(std::vector<Rectangle>& rects) const;

    uint8_t visibleContent = 0;
    Rectangle extentsRect;
};

}  // namespace qz
