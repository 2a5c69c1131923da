// The geometry of a text line: run rectangles, caret points, hit tests of characters and
// positions, range measures and rectangles, and the bounds of ranges and characters.
#include "qz/render/text/TextLine.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "qz/base/RenderLog.h"
#include "qz/fonts/Font.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/render/content/SectionSettings.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/resources/ImageLoader.h"
#include "qz/render/resources/ImageManager.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/LineMetricsList.h"
#include "qz/render/text/LineSlot.h"
#include "qz/render/text/ParagraphCursor.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/RunSymbols.h"
#include "qz/render/text/TextAnnotation.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLayoutUtils.h"
#include "qz/render/text/TextLineSupport.h"
#include "qz/render/text/TextSymbols.h"

namespace qz {

namespace {

// Whether the renderer's interaction state asks hit tests and ranges for whole units.
bool wholeUnitsAsked(const Container& container) {
    constexpr uint32_t kWholeUnitsOption = 8;
    const DocumentRender* renderer = textLineRenderer(container);
    return renderer != nullptr && (renderer->getInteractionOptions() & kWholeUnitsOption) != 0;
}

// Whether range rectangles take the line's ink box, trimmed by half the space above the cap
// height, instead of the extents of the runs they cover.
bool inkBoxRanges(const Container& container) {
    if (textLineRenderer(container) == nullptr) return false;
    const auto context = container.getViewportContext();
    return context && context->layoutSettings && context->layoutSettings->isFeatureEnabled();
}

// A cursor over the line's runs. Measuring and hit testing only read the runs, the
// characters and the glyphs.
ParagraphCursor cursorOverLine(const TextLine& line) {
    return ParagraphCursor(const_cast<TextLine&>(line), false);
}

}  // namespace

// Run positions count from the content box; the margin and padding turn them into positions in the
// line's own box.
float TextLine::getRunLeft(const TextRun& run, bool withBox) const {
    return getMarginLeft() + getPaddingLeft() + run.getLeft(withBox);
}

// The span from the leftmost to the rightmost edge, whatever the order of the runs. Gaps count:
// runs at 10 to 40 and 60 to 90 give 80.
float TextLine::getRunsWidth(bool withBox) const {
    if (runs.empty()) return 0;
    float l = FLT_MAX;
    float r = -FLT_MAX;
    for (const TextRun& run : runs) {
        l = std::min(l, run.getLeft(withBox));
        r = std::max(r, run.getRight(withBox));
    }
    return r - l;
}

namespace {

// The two heights count up from the line's baseline, so the lower one is normally negative. The
// rectangle is kept inside the border box vertically.
Rectangle runRect(const TextLine& line, const TextRun& run, float a, float d) {
    const float x = line.getRunLeft(run, true);
    const float width = std::round(run.getRight(true) - run.getLeft(true) + 1);
    const float marginTop = line.getMarginTop();
    const float borderHeight = line.getBorderBoxHeight();
    // The baseline is kept as a height above the bottom of the border box: a top margin of 5, a
    // box of 30 and a baseline of 8 put it at 27. Heights of 20 and -6 then give a rectangle from
    // 7 to 33.
    const float baselineY = marginTop + borderHeight - line.getBaseline();
    const float top = std::max(baselineY - a, marginTop);
    const float bottom = std::min(baselineY - d, marginTop + borderHeight);
    return Rectangle{x, top, width, std::round(bottom - top)};
}

}  // namespace

// Uses the ink ascent and descent that computeExtents gathers, so it is meaningful only after that
// has run.
Rectangle TextLine::getRunRectInLine(const TextRun& run) const {
    return runRect(*this, run, inkAscent, inkDescent);
}

Rectangle TextLine::getRunRect(const TextRun& run, const LineMetrics& metrics) const {
    return runRect(*this, run, metrics.ascent, metrics.descent);
}

Rectangle TextLine::getRunHighlightRect(size_t index) const {
    const TextRun& run = runs.at(index);
    // A run of a tall drop cap is highlighted over the drop cap's box.
    std::vector<Rectangle> dropCap;
    const uint32_t first = static_cast<uint32_t>(run.firstChar) + paragraphStartOffset;
    const uint32_t last = static_cast<uint32_t>(run.lastChar) + paragraphStartOffset;
    Rectangle rect;
    // The drop cap call returns its start unchanged when the run is not part of a tall drop cap;
    // any other result means that a rectangle was added.
    if (getDropcapRangeRect(first, last, dropCap, false) != first && !dropCap.empty()) {
        rect = dropCap.front();
        // The measured x counts from the content box, while the ordinary run rectangle already
        // includes margin and padding.
        rect.x += getContentOffsetX();
    } else {
        rect = getRunRectInLine(run);
    }
    // Only letter-spaced runs are widened. Each neighbour gap is shared in halves so that adjacent
    // highlights meet: between a run ending at 40 and one starting at 44, each side takes 2.
    if (!(resolvedRun(const_cast<TextRun&>(run)).letterSpacing > 0)) return rect;
    // The first run after the drop cap keeps its own edges and does not reach towards the drop
    // cap.
    if (run.firstChar == dropCapChars && dropCapChars > 0) return rect;
    if (index > 0) {
        const float gap = run.getLeft(true) - runs[index - 1].getRight(true);
        // Moving x left and adding the same amount to the width leaves the right edge in place.
        rect.x -= gap / 2;
        rect.width += gap / 2;
    }
    if (index + 1 < runs.size()) {
        const float gap = runs[index + 1].getLeft(true) - run.getRight(true);
        rect.width += gap / 2;
    }
    return rect;
}

// Compares addresses, so the pointer must be to an element of this line's own runs; a copy of a
// run gives an empty rectangle.
Rectangle TextLine::getRunHighlightRectFor(const TextRun* run) const {
    for (size_t i = 0; i < runs.size(); ++i) {
        if (&runs[i] == run) return getRunHighlightRect(i);
    }
    return Rectangle();
}

bool TextLine::getCaretPoint(Point& out, int32_t charIndex) const {
    if (charIndex < 0 || static_cast<uint32_t>(charIndex) > lastChar || !characters || !glyphs) {
        return false;
    }
    const int32_t g = characters->at(static_cast<size_t>(charIndex)).glyph;
    // A character within the range but without a glyph raises an exception instead of returning
    // false.
    if (g < 0 || static_cast<uint32_t>(g) >= glyphs->count) {
        throw std::out_of_range("glyph index outside the glyph array");
    }
    float x = (*glyphs)[static_cast<uint32_t>(g)].x;
    // The mapped glyph may belong to another character's cluster. Then the line's glyphs are
    // searched for one that names this character, and the last match gives the x; without a match
    // the mapped glyph's x stays.
    if ((*glyphs)[static_cast<uint32_t>(g)].cluster != charIndex && !runs.empty()) {
        for (int32_t k = runs.front().firstGlyph; k <= runs.back().lastGlyph; ++k) {
            if (k >= 0 && static_cast<uint32_t>(k) < glyphs->count &&
                (*glyphs)[static_cast<uint32_t>(k)].cluster == charIndex) {
                x = (*glyphs)[static_cast<uint32_t>(k)].x;
            }
        }
    }
    out = Point{x, getRunBaselineOffsetAt(charIndex)};
    return true;
}

// Keeps the left edge and stretches the rectangle to the line's width, but only when the lowest
// bit of the hyphen history is set.
void TextLine::extendToLineEnd(Rectangle& rect) const {
    if ((hyphenHistory & 1) != 0 && !runs.empty()) rect.width = getWidth() - rect.x;
}

// Finds the last run of the same level before a lower level begins, taking in higher levels in
// between. Levels 1, 2, 1, 0 from the first run give index 2. A higher-level run that no run of
// the starting level follows is not included. The end of the search is exclusive.
size_t TextLine::findLevelGroupEnd(size_t first, size_t last) const {
    size_t end = first;
    const uint8_t level = runs.at(first).bidiLevel;
    for (size_t i = first + 1; i < last && i < runs.size(); ++i) {
        if (runs[i].bidiLevel < level) break;
        if (runs[i].bidiLevel == level) end = i;
    }
    return end;
}

int32_t TextLine::hitTestCharacter(const Point& point, bool wholeUnits) const {
    if (runs.empty() || !glyphs || !characters) return -1;
    const float x = point.x - getContentOffsetX();
    ParagraphCursor cursor = cursorOverLine(*this);
    const int32_t start = runs.front().firstChar;
    cursor.seekToCharacter(start);
    int32_t found = cursor.hitTest(*this, x);
    // Where the cursor finds no character, the nearest run edge in visual order is taken.
    if (found < 0) found = hitTestByVisualOrder(x);
    if (found < 0 || wholeUnits) return found;
    // A tap on white space takes the character before it.
    cursor.seekToCharacter(found);
    // The walk back stops at the line's first character, so a line that starts with white space
    // can still return a white space character.
    while (cursor.charIndex > start &&
           u_isUWhiteSpace(static_cast<UChar32>(
               characters->at(static_cast<size_t>(cursor.charIndex)).codePoint))) {
        if (!cursor.previousCharacter()) break;
    }
    return cursor.charIndex;
}

bool TextLine::hitTestPoint(const Point& point, qzsdk::Position& out) const {
    const int32_t c = hitTestCharacter(point, wholeUnitsAsked(*this));
    if (c < 0) return false;
    out = positionOf(c);
    return true;
}

bool TextLine::hitTestPointWithOptions(const Point& point, qzsdk::Position& outStart,
                                       qzsdk::Position& outEnd) const {
    qzsdk::Position at;
    // Both outputs are left alone when no character is hit.
    return hitTestPoint(point, at) && getNestedElementBoundary(at, outStart, outEnd);
}

// Follows the last child down at each level; a container without children, or with a null last
// child, gives its own end.
qzsdk::Position TextLine::getDeepestEndPosition(const Container* container) {
    if (container == nullptr) return qzsdk::Position();
    if (!container->getChildren().empty() && container->getChildren().back() != nullptr) {
        return getDeepestEndPosition(container->getChildren().back());
    }
    return container->getEndPosition();
}

bool TextLine::getNestedElementBoundary(const qzsdk::Position& position, qzsdk::Position& outStart,
                                        qzsdk::Position& outEnd) const {
    const int32_t c = charIndexOf(position);
    if (c < 0 || !characters || !glyphs) return false;
    // The boundary is that of the whole character group, so the start and end can differ from the
    // position passed in.
    const CharacterGroup group = findGroupOfCharacter(c, *characters, *glyphs);
    if (group.firstChar < 0 || group.lastChar < 0) return false;
    outStart = positionOf(group.firstChar);
    outEnd = positionOf(group.lastChar);
    for (const Container* child : getChildren()) {
        if (child == nullptr) continue;
        const auto& childStyle = child->getPropertyList();
        // Children with a nonzero content type are passed over unless their text is combined as a
        // whole; children classified as math are passed over too.
        if (child->getContentType() != 0) {
            const bool combined =
                childStyle && childStyle->getProperty(qzsdk::qzSymbol("text_combine")) ==
                                  qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("all"));
            if (!combined) continue;
        }
        if (childStyle && childStyle->getProperty(qzsdk::qzSymbol("qz.classification")) ==
                              qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("math"))) {
            continue;
        }
        if (child->getChildren().empty()) continue;
        const auto place = findNestedElementPosition(child->getElementId());
        // An element anchored at the group's last character replaces the group: both ends collapse
        // to the deepest end inside it. The first such child decides.
        if (place.second && place.first == group.lastChar) {
            outStart = outEnd = getDeepestEndPosition(child);
            break;
        }
    }
    return true;
}

// Both ends are inclusive, so characters 3 to 5 are measured as a count of 3. The x counts from
// the content box, and an empty range gives zeros.
std::pair<float, float> TextLine::measureRange(int32_t first, int32_t last,
                                               bool keepTrailingSpace) const {
    if (!glyphs || !characters || first > last) return {0, 0};
    ParagraphCursor cursor = cursorOverLine(*this);
    float ascent = 0;
    float cap = 0;
    const ParagraphCursor::RangeMeasure m =
        cursor.measureRange(first, last - first + 1, ascent, cap, keepTrailingSpace);
    return {m.x, m.width};
}

void TextLine::getRectsForRange(uint32_t startOffset, uint32_t endOffset,
                                std::vector<Rectangle>& out) const {
    getRectsForRange(startOffset, endOffset, out, wholeUnitsAsked(*this));
}

void TextLine::getRectsForRange(uint32_t startOffset, uint32_t endOffset,
                                std::vector<Rectangle>& out, bool wholeUnits) const {
    if (runs.empty()) return;
    const uint32_t f = paragraphStartOffset;
    // Range offsets include the paragraph's start offset while runs use character indices, so the
    // line's ends are converted before the range is cut to them.
    const uint32_t firstOffset = static_cast<uint32_t>(charIndexOf(getStartPosition())) + f;
    const uint32_t lastOffset = static_cast<uint32_t>(charIndexOf(getEndPosition())) + f;
    startOffset = std::max(startOffset, firstOffset);
    // Has to be noted before the end is cut to the line, or a range that goes on past the line
    // could not be told from one that ends with it.
    const bool pastEnd = endOffset > lastOffset;
    endOffset = std::min(endOffset, lastOffset);
    // The part over a tall drop cap gets its own rectangle, and the start moves past it. If the
    // range ended inside the drop cap, nothing is left and the next test returns.
    startOffset = getDropcapRangeRect(startOffset, endOffset, out, wholeUnits);
    if (endOffset < startOffset) return;
    const int32_t startChar = static_cast<int32_t>(startOffset - f);
    const int32_t endChar = static_cast<int32_t>(endOffset - f);
    // The runs taken: a final run of another direction made only of white space is left out.
    size_t from = 0;
    size_t to = 0;
    bool any = false;
    for (size_t i = 0; i < runs.size() && runs[i].firstChar <= endChar; ++i) {
        const TextRun& run = runs[i];
        if (static_cast<uint32_t>(run.lastChar) == lastChar && i > 0 &&
            run.bidiLevel != runs[i - 1].bidiLevel) {
            bool blank = true;
            for (int32_t c = run.firstChar; c <= run.lastChar && blank; ++c) {
                blank = u_isUWhiteSpace(static_cast<UChar32>(
                            characters->at(static_cast<size_t>(c)).codePoint)) != 0;
            }
            if (blank) break;
        }
        // The last run that begins at or before the range start becomes the first one taken, and
        // the last that begins at or before its end becomes the final one.
        if (run.firstChar <= startChar) from = i;
        to = i;
        any = true;
    }
    if (!any) return;
    std::vector<Rectangle> kept;
    // Each level group gives one rectangle, so text with embedded higher-level runs is measured in
    // one piece. The index then jumps past the group.
    for (size_t i = from; i <= to;) {
        const size_t groupEnd = findLevelGroupEnd(i, to + 1);
        const int32_t a = std::max(startChar, runs[i].firstChar);
        const int32_t b = std::min(endChar, runs[groupEnd].lastChar);
        // Trailing white space keeps its width when whole units are asked for or when an object
        // follows directly; such a piece is kept even at zero width.
        const bool keep =
            wholeUnits || (groupEnd + 1 < runs.size() && runs[groupEnd + 1].isObjectRun());
        const auto [x, width] = measureRange(a, b, keep);
        // Only x and width are known yet; the vertical part is filled in below, the same for all
        // pieces.
        if (keep || width != 0) kept.push_back(Rectangle{x, 0, width, 0});
        i = groupEnd + 1;
    }
    if (kept.empty()) return;
    if (pastEnd) extendToLineEnd(kept.back());
    if (inkBoxRanges(*this)) {
        // Half the space above the cap height: an ink ascent of 20 and a cap height of 14 trim 3.
        // The top moves down by it and the height shrinks by it, so the bottom stays where it was.
        const float e = baselineMode != 1 && capHeight > 0 ? (inkAscent - capHeight) * 0.5f : 0.0f;
        for (Rectangle& rect : kept) {
            rect.y = getInkTop() + e;
            rect.height = inkAscent - inkDescent - e;
        }
        applyTallLineRule(kept);
        out.insert(out.end(), kept.begin(), kept.end());
        return;
    }
    // The vertical extent of the runs taken.
    const float h = getHeight();
    float top = FLT_MAX;
    float bottom = -FLT_MAX;
    for (size_t i = from; i <= to; ++i) {
        const TextRun& run = runs[i];
        const float b = getRunBaselineOffset(run);
        if (run.isObjectRun()) {
            // An object covers at least the line's full height, and more where it sticks out above
            // or below.
            top = std::min(top, std::min(b, 0.0f));
            bottom = std::max(bottom, std::max(h, b + run.objectHeight));
        } else if (run.baselineStyleShift != 0 || run.raise != 0 ||
                   (run.baselineStyle != 0 && run.baselineStyle != runsym::kNull &&
                    run.baselineStyle != runsym::kNormal)) {
            top = std::min(top, b - run.getTextTop());
            bottom = std::max(bottom, b - run.getTextBottom());
        } else {
            top = std::min(top, 0.0f);
            bottom = std::max(bottom, h);
        }
    }
    for (Rectangle& rect : kept) {
        if (bottom >= top) {
            rect.y = top;
            rect.height = bottom - top;
        }
    }
    applyTallLineRule(kept);
    out.insert(out.end(), kept.begin(), kept.end());
}

// Narrows the rectangles in a line much taller than its text to a band of the merged line height.
// It replaces y and height, so it has to come after they are set.
void TextLine::applyTallLineRule(std::vector<Rectangle>& rects) const {
    const TextLayout* layout = paragraph ? paragraph->layout() : nullptr;
    if (layout == nullptr || !layout->lineMetrics || rects.empty()) return;
    LineMetrics merged;
    layout->lineMetrics->collect(static_cast<int32_t>(firstChar), static_cast<int32_t>(lastChar),
                                 merged, true);
    const float b = merged.lineHeight;
    const float h = getHeight();
    // The rule needs more than 1.66 times the line height: with 20 it starts above 33.2. The
    // negated tests also turn away NaN.
    if (!(b > 0) || !(h > 1.66f * b)) return;
    float t = 0;
    if (isCentral()) {
        t = getDescent() - 0.5f * b;
    } else {
        const float y = getBaselinePosition(0);
        // Both text edges are distances from the line's top, as the metrics count up from the
        // baseline.
        const float textTop = y - merged.ascent;
        const float depth = y - merged.descent;
        const float below = h - textTop;
        // The examples use a line of 40, a band of 20, ascent 12 and descent -4. With the baseline
        // at 15 the text spans 3 to 19, which fits a band at the top, so the band starts at 0.
        if (below > depth && depth - b < 0.001f) {
            t = 0;
        } else if (below - b < 0.001f) {
            // With the baseline at 34 the text starts at 22, which leaves 18 below its top; the
            // band sits at the bottom and starts at 20.
            t = h - b;
        } else {
            // Otherwise the band is centred on the text: with the baseline at 25 the text spans 13
            // to 29, and the band starts at 11.
            t = (textTop + depth) * 0.5f - 0.5f * b;
        }
    }
    for (Rectangle& rect : rects) {
        rect.y = t;
        rect.height = b;
    }
}

int32_t TextLine::hitTestByVisualOrder(float x) const {
    if (runs.empty() || visualOrder.empty()) return -1;
    const auto edgeChar = [&](const TextRun& run, bool startForEven) {
        const bool odd = run.isRightToLeft();
        // With true this picks the character at the run's left edge, with false the one at its
        // right edge. In a right-to-left run the first character is on the right, so the choice
        // flips.
        return (startForEven != odd) ? run.firstChar : run.lastChar;
    };
    const TextRun& lastRun = runs.at(static_cast<size_t>(visualOrder.back()));
    // The visual order lists run indices from left to right, so its back is the rightmost run and
    // its front the leftmost.
    if (x >= lastRun.getRight(false)) return edgeChar(lastRun, false);
    const TextRun& firstRun = runs.at(static_cast<size_t>(visualOrder.front()));
    if (x < firstRun.getLeft(false)) return edgeChar(firstRun, true);
    for (int32_t index : visualOrder) {
        const TextRun& run = runs.at(static_cast<size_t>(index));
        // An x in a gap goes to the run on its right: with runs at 0 to 40 and 50 to 90, 45 gives
        // the left edge character of the second.
        if (run.getRight(false) > x) return edgeChar(run, true);
    }
    return edgeChar(lastRun, false);
}

// Returns how many characters of the range lie on the line: with characters 10 to 19, a start of
// 15 and a count of 10 give 5. A result of 0 leaves the outputs untouched, and the ascent and cap
// height are written only when a rectangle is asked for.
int32_t TextLine::getRangeBounds(int32_t start, int32_t count, Rectangle* outRect,
                                 bool keepTrailingSpace, float* outAscent,
                                 float* outCapHeight) const {
    if (runs.empty() || start < runs.front().firstChar || start > runs.back().lastChar) return 0;
    count = std::min(count, runs.back().lastChar - start + 1);
    if (count <= 0) return 0;
    if (outRect != nullptr) {
        ParagraphCursor cursor = cursorOverLine(*this);
        float ascent = 0;
        float cap = 0;
        const ParagraphCursor::RangeMeasure m =
            cursor.measureRange(start, count, ascent, cap, keepTrailingSpace);
        outRect->x = m.x;
        outRect->width = m.width;
        if (outAscent != nullptr) *outAscent = ascent;
        if (outCapHeight != nullptr) *outCapHeight = cap;
    }
    return count;
}

float TextLine::getCharacterLeft(int32_t charIndex) const {
    Rectangle r;
    // Trailing space is kept here and in getCharacterRight, so that a space at the end of the line
    // is measured too.
    getRangeBounds(charIndex, 1, &r, true);
    return r.x;
}

float TextLine::getCharacterRight(int32_t charIndex) const {
    Rectangle r;
    getRangeBounds(charIndex, 1, &r, true);
    return r.x + r.width;
}

// The two edges are measured separately, so in right-to-left text the second value can be smaller
// than the first.
std::pair<float, float> TextLine::getCharacterSpan(int32_t first, int32_t last) const {
    return {getCharacterLeft(first), getCharacterRight(last)};
}

// Returns the first offset after the part it handled, or the start unchanged when it added
// nothing; callers tell the two cases apart by that. For a two-character drop cap at offset 100, a
// range of 100 to 105 adds one rectangle and returns 102.
uint32_t TextLine::getDropcapRangeRect(uint32_t start, uint32_t end, std::vector<Rectangle>& out,
                                       bool keepTrailingSpace) const {
    if (!paragraph || paragraph->dropCapChars == 0 || paragraph->dropCapLines < 2) return start;
    const uint32_t first = paragraphStartOffset;
    const uint32_t last = first + paragraph->dropCapChars - 1;
    if (start < first || start > last) return start;
    const Container* dropCap = nullptr;
    for (const Container* child : getChildren()) {
        // The loop does not stop at a match, so the last child of this type is the one used.
        if (child != nullptr && child->getContentType() == 21) dropCap = child;
    }
    if (dropCap == nullptr) return start;
    Rectangle box = dropCap->getBoundingBox(this);
    box.y = 0;
    // Starting at the line's top, the drop cap's height is extended by what the line has beyond
    // the paragraph's cap height, plus 1.
    box.height += getHeight() - capHeightOfParagraph() + 1.0f;
    const uint32_t e = std::min(end, last);
    const auto [x, width] = measureRange(static_cast<int32_t>(start - first),
                                         static_cast<int32_t>(e - first), keepTrailingSpace);
    box.x = x;
    box.width = width;
    out.push_back(box);
    return e + 1;
}

bool TextLine::isOverflowingWhitespace(int32_t charIndex) const {
    // The widening to 64 bits keeps a negative index from turning into a large unsigned number in
    // the comparison with the line's unsigned bounds.
    if (charIndex < static_cast<int64_t>(firstChar) || charIndex > static_cast<int64_t>(lastChar))
        return false;
    const UnicodeEntry* entry = getCharacterEntryAt(charIndex);
    if (entry == nullptr || !u_isUWhiteSpace(static_cast<UChar32>(entry->codePoint))) return false;
    std::vector<Rectangle> dropCap;
    const uint32_t offset = static_cast<uint32_t>(charIndex) + paragraphStartOffset;
    Rectangle rect;
    if (getDropcapRangeRect(offset, offset, dropCap, true) != offset && !dropCap.empty()) {
        rect = dropCap.front();
    } else {
        getRangeBounds(charIndex, 1, &rect, true);
    }
    // White space that takes no room counts as overflowing, wherever it stands on the line.
    if (rect.width == 0) return true;
    const Container* root = getRootContainer();
    if (root == nullptr || root == this) root = this;
    // The rectangle is moved into the root's coordinates, where the right edge of the content box
    // is the limit; the small tolerance absorbs rounding. A line without a separate root is
    // measured against itself.
    const Rectangle mapped = transformRectToAncestor(this, root, rect);
    const Rectangle page = root->getContentRect();
    return mapped.right() > page.right() + 0.001f;
}

// Steps back from the line's end over overflowing white space. The first character is the limit,
// so a line made only of such white space still yields a position on the line.
qzsdk::Position TextLine::getVisibleEndPosition() const {
    int32_t c = charIndexOf(getEndPosition());
    while (c > static_cast<int32_t>(firstChar) && isOverflowingWhitespace(c)) --c;
    return positionOf(c);
}

// The paragraph font's cap height, or the line's own when the paragraph, its properties or the
// font is missing.
float TextLine::capHeightOfParagraph() const {
    if (!paragraph || !paragraph->properties()) return capHeight;
    const auto font = paragraph->properties()->getFontInfo().getFontInstance();
    return font ? font->getCapHeight() : capHeight;
}

}  // namespace qz
