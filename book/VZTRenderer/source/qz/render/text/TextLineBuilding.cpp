// Turning the line builder's line into a text line: the line's character range and runs,
// trailing white space at the paragraph level, baseline styles, the placement of every glyph
// cluster in visual order with the justification glue, shared underline and overline
// positions across neighbouring runs, and the single unbroken line of annotation text.
#include "qz/render/text/TextLineBuilding.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>

#include "qz/base/RenderLog.h"
#include "qz/fonts/Font.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/ClusterMeasure.h"
#include "qz/render/text/InputParagraph.h"
#include "qz/render/text/Justifier.h"
#include "qz/render/text/LineBuilder.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/LineMetricsList.h"
#include "qz/render/text/PlainLine.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/ScriptTags.h"
#include "qz/render/text/TextAnnotation.h"
#include "qz/render/text/TextFrame.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLayoutUtils.h"
#include "qz/render/text/TextLine.h"

namespace qz {

namespace {

constexpr const char* kTextLineBuildingSourcePath = "VZTRenderer/source/qz/render/text/TextLayout";

using qzsdk::qzSymbol;
using qzsdk::SymbolID;

constexpr SymbolID kTextLineBuildingJustify = qzSymbol("justify");
constexpr SymbolID kTextLineBuildingLeft = qzSymbol("left");
constexpr SymbolID kTextLineBuildingRight = qzSymbol("right");
constexpr SymbolID kTextLineBuildingTop = qzSymbol("top");
constexpr SymbolID kTextLineBuildingBottom = qzSymbol("bottom");
constexpr SymbolID kTextLineBuildingCenter = qzSymbol("center");
constexpr SymbolID kTextTop = qzSymbol("text_top");
constexpr SymbolID kTextBottom = qzSymbol("text_bottom");
constexpr SymbolID kTextLineBuildingNull = qzSymbol("null");
constexpr SymbolID kBlank = qzSymbol("blank");
constexpr SymbolID kUnderline = qzSymbol("underline");
constexpr SymbolID kOverline = qzSymbol("overline");
constexpr SymbolID kStrikethrough = qzSymbol("strikethrough");
constexpr SymbolID kTextLineBuildingNone = qzSymbol("none");
constexpr SymbolID kTextLineBuildingLinkTo = qzSymbol("link_to");

// The test is Unicode's White_Space property, so a no-break space counts too. A line holding
// nothing but such characters is therefore left without visible content.
bool textLineBuildingIsWhiteSpace(uint32_t c) {
    return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

// True when one of the low eight bits is set or the value is exactly 0x100: 0x003 and 0x100 pass,
// while 0 and 0x200 do not. attachNestedElements leaves the position of such an element alone.
bool isFloatMode(int mode) {
    return (mode & 0xFF) != 0 || mode == 0x100;
}

// The first character of the cluster that glyph g belongs to; -1 when none.
int32_t characterOfGlyph(const GlyphEntryVector& glyphs, int32_t g) {
    // A negative cluster marks a glyph that continues the one before it, so the walk goes back to
    // the entry that names a character. It stops at glyph 0, and the result can still be negative
    // there, so callers clamp it or test for it.
    if (g < 0 || static_cast<uint32_t>(g) >= glyphs.count) return -1;
    while (g > 0 && glyphs[static_cast<uint32_t>(g)].cluster < 0) --g;
    return glyphs[static_cast<uint32_t>(g)].cluster;
}

// The cluster of characters first..last with glyphs firstGlyph..lastGlyph, the glyphs kept
// inside the run.
ClusterRange clusterOf(int32_t first, int32_t last, int32_t firstGlyph, int32_t lastGlyph,
                       const TextRun& run, const GlyphEntryVector& glyphs) {
    ClusterRange out;
    out.firstChar = first;
    out.lastChar = last;
    // Groups can reach past the run's own glyphs. The bounds are cut only when the run has a valid
    // glyph range; otherwise they pass through as given.
    if (run.firstGlyph >= 0 && run.lastGlyph >= run.firstGlyph) {
        firstGlyph = std::max(firstGlyph, run.firstGlyph);
        lastGlyph = std::min(lastGlyph, run.lastGlyph);
    }
    // If cutting leaves nothing, or the bounds fall outside the array, the glyph fields keep their
    // defaults. placeRunClusters relies on lastGlyph being below firstGlyph to skip a cluster
    // without glyphs.
    if (firstGlyph <= lastGlyph && firstGlyph >= 0 &&
        static_cast<uint32_t>(lastGlyph) < glyphs.count) {
        out.firstGlyph = firstGlyph;
        out.lastGlyph = lastGlyph;
    }
    return out;
}

// The grapheme cluster around character c, grown to whole character groups (ligatures and
// decompositions), inside the run; its glyphs are those of the groups it covers.
ClusterRange grownClusterAround(int32_t c, const TextRun& run, const UnicodeEntryArray& chars,
                                const GlyphEntryVector& glyphs) {
    const int32_t lower = std::max(run.firstChar, 0);
    const int32_t upper = std::min(run.lastChar, static_cast<int32_t>(chars.size()) - 1);
    if (c < lower || c > upper) return ClusterRange{};
    int32_t first = c;
    int32_t last = c;
    const InclusiveRange charRange{lower, upper};
    const InclusiveRange glyphRange{run.firstGlyph, run.lastGlyph};
    // The glyph bounds start inverted, so the first group found sets both of them through min and
    // max.
    int32_t firstGlyph = INT32_MAX;
    int32_t lastGlyph = -1;
    bool grown = true;
    // Growing repeats until neither rule moves an end. Say character 5 is a grapheme of its own
    // but shares a ligature with 6, and 6 is joined to 7: the first pass reaches 6 through the
    // group, the second reaches 7 through the cluster flags and looks up its group as well. The
    // range only widens and stays within lower..upper, so the loop ends.
    while (grown) {
        grown = false;
        while (first > lower && !chars[static_cast<size_t>(first)].has(kClusterStart)) --first;
        while (last < upper && !chars[static_cast<size_t>(last)].has(kClusterEnd)) ++last;
        // Both ends of the cluster; a cluster of one character is looked up once.
        const int32_t ends[2] = {first, last};
        const int count = first == last ? 1 : 2;
        for (int i = 0; i < count; ++i) {
            const int32_t k = ends[i];
            const CharacterGroup g = findGroupOfCharacter(k, chars, charRange, glyphs, glyphRange);
            // The new bounds are taken only inside the run. The ends array is a copy, so moving
            // first here does not change which character the second lookup uses; the next pass
            // picks up the moved end.
            if (g.firstChar < first && g.firstChar >= lower) first = g.firstChar, grown = true;
            if (g.lastChar > last && g.lastChar <= upper) last = g.lastChar, grown = true;
            firstGlyph = std::min(firstGlyph, g.firstCluster);
            lastGlyph = std::max(lastGlyph, g.lastCluster);
        }
    }
    return clusterOf(first, last, firstGlyph, lastGlyph, run, glyphs);
}

// The same, most characters (a grapheme cluster and a character group of their own) answered
// inline.
inline ClusterRange clusterAround(int32_t c, const TextRun& run, const UnicodeEntryArray& chars,
                                  const GlyphEntryVector& glyphs) {
    const int32_t lower = std::max(run.firstChar, 0);
    const int32_t upper = std::min(run.lastChar, static_cast<int32_t>(chars.size()) - 1);
    // With both cluster flags set and a group of just this character, the growing loop would stop
    // after one pass with the same result. Any other case, a character outside the run included,
    // goes to the full version.
    if (c >= lower && c <= upper && chars[static_cast<size_t>(c)].has(kClusterStart) &&
        chars[static_cast<size_t>(c)].has(kClusterEnd)) {
        const CharacterGroup g =
            findGroupOfCharacter(c, chars, InclusiveRange{lower, upper}, glyphs,
                                 InclusiveRange{run.firstGlyph, run.lastGlyph});
        if (g.firstChar == c && g.lastChar == c) {
            return clusterOf(c, c, g.firstCluster, g.lastCluster, run, glyphs);
        }
    }
    return grownClusterAround(c, run, chars, glyphs);
}

// Underline and strikethrough are answered by the run itself; any other kind is read from the
// style, where both an unset value and the symbol none mean no decoration. A run without a style
// has none of those other kinds.
bool hasDecoration(const TextRun& run, SymbolID kind) {
    if (kind == kUnderline) return run.isUnderlined();
    if (kind == kStrikethrough) return run.isStruckThrough();
    if (!run.style) return false;
    const qzsdk::PropertyValue v = run.style->getProperty(kind);
    return !v.isUnset() && !(v.isSymbol() && v.getPayload() == kTextLineBuildingNone);
}

RunDecoration* textLineBuildingRecordOf(TextRun& run, SymbolID kind) {
    if (kind == kUnderline) return &run.underline;
    if (kind == kOverline) return &run.overline;
    return &run.strikethrough;
}

// A private copy of the line's style with blank set to false.
void clearBlank(TextLine& line) {
    const auto& own = line.getPropertyList();
    if (!own) return;
    auto copy = own->clone(true);
    copy->setProperty(kBlank, qzsdk::PropertyValue::False, false);
    line.setPropertyList(std::move(copy));
}

// Gives a link run the default link decoration on a private copy of its style.
void decorateLink(TextRun& run, bool vertical, uint8_t languageCode) {
    // Only a run whose style sets link_to is touched. The clone is decorated first and then
    // replaces run.style, so other holders of the old style object do not see the link decoration.
    if (!run.style || run.style->getProperty(kTextLineBuildingLinkTo).isUnset()) return;
    auto copy = run.style->clone(true);
    TextLayoutUtils::applyLinkDecoration(*copy, vertical, languageCode);
    run.style = std::move(copy);
}

}  // namespace

// Nested elements of a line ------------------------------------------------------------------

void RenderParagraph::attachNestedElements(TextLine* line) {
    // Hands the paragraph's inline containers to the line whose character range includes their
    // key. It reads glyph positions, so it has to run after the line's clusters have been placed,
    // as buildUnbrokenLine does.
    if (line == nullptr) return;
    for (InlineObjectRecord& record : input().getInlineObjectsForLayout()) {
        if (record.key < line->firstChar || record.key > line->lastChar || !record.container) {
            continue;
        }
        // Releasing empties the record, so a later call finds no container there and cannot attach
        // the same element twice.
        Container* element = record.container.release();  // the line owns it from here on
        const int mode = element->getFloatMode();
        line->addNestedElement(element, static_cast<int32_t>(record.key),
                               element->getPropertyList());
        // A floating element, or one on a line without character and glyph arrays, is still owned
        // by the line but gets no offset from here.
        if (isFloatMode(mode) || !line->characters || !line->glyphs) continue;
        const UnicodeEntryArray& chars = *line->characters;
        if (record.key >= chars.size()) continue;
        const int32_t g = chars[record.key].glyph;
        if (g < 0 || static_cast<uint32_t>(g) >= line->glyphs->count) continue;
        const float x = (*line->glyphs)[static_cast<uint32_t>(g)].x;
        // The element starts at its placeholder glyph's x and stands on the baseline: with a
        // baseline of 20 and a height of 12 the second offset is 8.
        element->setPositionOffset(x, line->getBaseline() - element->getHeight());
    }
}

// Builds the line in dependent steps: the character range, the slot, bidi levels, runs cut to the
// range, baseline shifts, placement, then size and decorations. Returns null without characters,
// glyphs or an input, or when no line could be created. A builder without a line still yields a
// line, but one without runs or placed glyphs.
std::unique_ptr<TextLine> TextLayout::buildTextLine(text::LineSlot& slot,
                                                    const LineBuilder& lineBuilder,
                                                    float baselineOffset, bool isFirstLine,
                                                    bool isLastLine) {
    if (!characters || characters->empty() || !glyphs || input == nullptr) return nullptr;
    const bool vertical = typography && typography->vertical;
    const bool rightToLeft = typography && typography->rightToLeft;
    std::unique_ptr<TextLine> line =
        input->createTextLine(style, linesLaidOut, baselineOffset, lineBuilder.alignment, vertical);
    if (!line) return nullptr;
    LineBuilder builder = lineBuilder;  // placement moves its cursor
    const UnicodeEntryArray& chars = *characters;
    const auto n = static_cast<int32_t>(chars.size());

    // The character range.
    int32_t first = -1;
    // The start values form an inverted range, so hasRange stays false when the builder holds no
    // line.
    int32_t last = -2;
    if (builder.hasLine()) {
        // The same characters the fitting took: the first of the first glyph's group and the
        // last of the last glyph's.
        first = firstCharacterOfGlyph(builder.firstIndex);
        // When the group lookup finds no character, the glyph's own cluster is used, and failing
        // that the start of the paragraph.
        if (first < 0) first = std::max(characterOfGlyph(*glyphs, builder.firstIndex), 0);
        last = lastCharacterOfGlyph(builder.lastIndex);
        if (last < 0) last = characterOfGlyph(*glyphs, builder.lastIndex);
        if (last < 0) last = n - 1;
        // Keeps the range in order and inside the array: an end found before first becomes first,
        // so the line has at least one character.
        last = std::clamp(last, first, n - 1);
    }
    const bool hasRange = first >= 0 && last >= first;
    // placeRuns turns this into the class that the first cluster's glue is measured against: the
    // line edge after a mandatory break or at the paragraph start, an ordinary break elsewhere.
    const bool startsAfterBreak = isFirstLine || !hasRange || first == 0 ||
                                  chars[static_cast<size_t>(first - 1)].has(kBreakMandatory);
    // The counterpart for the line's end; placeRunClusters reads it when it picks the class for
    // the closing glue.
    const bool endsParagraphOrBreak =
        !hasRange || last == n - 1 || chars[static_cast<size_t>(last)].has(kBreakMandatory);

    // Frame, slot and hyphenation history.
    if (frame != nullptr) frame->attachLine(line.get(), style);
    if (slot.columnIndex < 0) slot.columnIndex = 0;
    slot.markHyphenated(builder.hyphenated);
    line->paragraphRightToLeft = rightToLeft ? 1 : 0;
    const int32_t dropCap = static_cast<int32_t>(input->getDropCapChars());
    line->dropCapChars = dropCap;
    line->paragraphStartOffset = input->getParagraphStartOffset();
    if (!runs.empty()) line->paragraphScript = runs.front().script;
    line->placeInSlot(slot, isFirstLine, isLastLine);
    // Cleared only after placeInSlot has received the slot, so the value is still there for this
    // line but does not carry over to the next one.
    slot.spaceBefore = 0;
    // A line that was not hyphenated may still end in a written dash. White space at the end is
    // skipped first, so "well- " is marked because of its dash, while a line of nothing but white
    // space gives false.
    if (!builder.hyphenated && hasRange) {
        int32_t k = last;
        while (k >= first && textLineBuildingIsWhiteSpace(chars[static_cast<size_t>(k)].codePoint))
            --k;
        const bool dash =
            k >= first &&
            u_charType(static_cast<UChar32>(chars[static_cast<size_t>(k)].codePoint)) ==
                U_DASH_PUNCTUATION;
        slot.markHyphenated(dash);
    }
    // Copied after both calls to markHyphenated, so the line's history includes its own ending.
    line->hyphenHistory = slot.hyphenHistory;

    // The fields are unsigned, so the negative markers of an empty range are stored as 0. Such a
    // line reads as 0..0 here and is returned a few lines below, before it gets any runs.
    line->firstChar = static_cast<uint32_t>(std::max(first, 0));
    line->lastChar = static_cast<uint32_t>(std::max(last, 0));
    // The line refers to the layout's own arrays, and placement writes x, advance and cell bounds
    // into them later on.
    line->glyphs = glyphs;
    line->characters = characters;
    if (!hasRange) return line;

    // Trailing white space goes back to the paragraph's level.
    if (!isPlainLeftToRight) {
        const uint8_t level = rightToLeft ? 1 : 0;
        // pendingEnd is the end of a stretch still to be reset, or -1 when there is none. It
        // starts at the line's end; once other text has closed that stretch, a separator opens a
        // new one. For "ab", space, tab, "c" at 0..4, the c clears it, the tab sets it to 3, the
        // space is passed over, and the b resets 2..3.
        int32_t pendingEnd = last;
        for (int32_t c = last; c >= first; --c) {
            const auto d =
                u_charDirection(static_cast<UChar32>(chars[static_cast<size_t>(c)].codePoint));
            if (d == U_BLOCK_SEPARATOR || d == U_SEGMENT_SEPARATOR) {
                if (pendingEnd < 0) pendingEnd = c;
                continue;
            }
            if (d == U_WHITE_SPACE_NEUTRAL) continue;
            // This character is real text, so the stretch after it is complete. At the last
            // character itself nothing follows, and the test avoids an empty range.
            if (pendingEnd >= 0 && c != last && c + 1 <= pendingEnd) {
                setBidiLevelForRange(c + 1, pendingEnd, level);
            }
            pendingEnd = -1;
        }
        // The walk reached the start of the line with a stretch still open, for example on a line
        // of spaces only, so the reset runs from first.
        if (pendingEnd >= 0) setBidiLevelForRange(first, pendingEnd, level);
    }

    // The runs, cut to the line.
    for (const TextRun& run : runs) {
        if (run.lastChar < first || run.firstChar > last) continue;
        // Each piece covers the overlap of run and line: a run of 3..10 on a line of 6..20 becomes
        // 6..10. Later changes to raise, style and extents are made on the line's runs, not on the
        // paragraph's.
        TextRun piece(run, std::max(run.firstChar, first), std::min(run.lastChar, last),
                      line.get());
        // The extent starts inverted, so the first cluster that counts sets both edges through min
        // and max.
        piece.left = FLT_MAX;
        piece.right = -FLT_MAX;
        line->appendRun(piece);
    }

    if (line->paragraph) line->paragraph->attachInlineObjectsInRange(line.get());
    LineMetrics merged;
    if (lineMetrics) lineMetrics->collect(first, last, merged, false);
    line->setLineMetrics(merged);

    // Baseline styles.
    const float a = line->getRawBaseline();
    const float h = slot.height;
    // Baseline mode 1 measures top and bottom from the middle of the line. With h 20 and a 5, top
    // and bottom are 15 and -5 in the ordinary case but 5 and -15 here; they lie h apart both
    // ways.
    const bool central = line->baselineMode == 1;
    const uint8_t languageCode = language ? language->getCode() : 0;
    // Collects the largest negative offset among object runs. A positive result is added to the
    // line's height when the size is set.
    float c = 0;
    bool sawFlexibleRun = false;
    for (TextRun& run : line->getRuns()) {
        resolvedRun(run);
        // A run in this state gets no baseline shift and no link decoration. A line made only of
        // such runs leaves sawFlexibleRun false and so reports no visible content, whatever its
        // characters are.
        if (run.fixedWidthState == 1) {
            clearBlank(*line);
            continue;
        }
        sawFlexibleRun = true;
        const SymbolID bs = run.baselineStyle;
        if (bs == kTextLineBuildingTop) {
            run.raise += line->raiseForTop(run, central ? h * 0.5f - a : h - a);
        } else if (bs == kTextLineBuildingBottom) {
            run.raise += line->raiseForBottom(run, central ? -a - h * 0.5f : -a);
        } else if (bs == kTextLineBuildingCenter) {
            run.raise += line->raiseForCenter(run);
        } else if (bs == kTextTop) {
            run.raise += line->raiseForTextTop(run);
        } else if (bs == kTextBottom) {
            // Each shift is added to the run's existing raise. Any symbol not matched above, apart
            // from zero and null, takes the object rule that follows.
            run.raise += line->raiseForTextBottom(run);
        } else if (bs != 0 && bs != kTextLineBuildingNull) {
            run.raise += line->raiseForObject(run);
        }
        if (run.isObjectRun()) c = std::max(c, line->getNegativeRunOffset(run));
        decorateLink(run, vertical, languageCode);
    }

    // Placement.
    const float natural = builder.getNaturalWidth();
    const SymbolID align = builder.alignment;
    // True for a line that is too wide, justified, or aligned to the side where its text ends:
    // right in left-to-right text, left in right-to-left text. Placement then gives no advance to
    // clusters that come before the builder's line.
    const bool endAligned = slot.width < natural || align == kTextLineBuildingJustify ||
                            (align == kTextLineBuildingRight && !rightToLeft) ||
                            (align == kTextLineBuildingLeft && rightToLeft);
    bool hasVisibleContent = false;
    placeRuns(line.get(), builder, endAligned, hasVisibleContent, dropCap, startsAfterBreak,
              endsParagraphOrBreak);

    // A line wider than its slot was shrunk into it as far as its spaces allow.
    const float width = align == kTextLineBuildingJustify ? slot.width
                        : natural > slot.width ? std::max(slot.width, builder.getMinWidth())
                                               : natural;
    line->setSize(width, c > 0 ? h + c : h);
    line->computeExtents();

    const RenderDocSection* context = style ? style->getRenderContext() : nullptr;
    if (!nestedSpanEnabled(context)) {
        DecorationGroup underline(true);
        DecorationGroup overline(false);
        DecorationGroup strikethrough(true);
        for (TextRun& run : line->getRuns()) {
            // Set again for each run, so that text starting inside the drop cap gets an underline
            // of its own and does not pull the shared one to its position.
            underline.bypass = run.firstChar < dropCap;
            collectDecoration(line.get(), &run, kUnderline, underline);
            collectDecoration(line.get(), &run, kOverline, overline);
            collectDecoration(line.get(), &run, kStrikethrough, strikethrough);
        }
        // A group is otherwise written only when a run without the decoration follows, so a
        // decoration reaching the line's end needs this last flush.
        flushDecoration(kUnderline, underline);
        flushDecoration(kOverline, overline);
        flushDecoration(kStrikethrough, strikethrough);
    }
    line->updateVisibleContentFlag(sawFlexibleRun && hasVisibleContent);
    return line;
}

// Walks the line's runs in the direction the pen moves and hands each to placeRunClusters. The
// builder's pen and class, the placement state and the previous run carry over from one run to the
// next, so the order of the calls determines the result.
void TextLayout::placeRuns(TextLine* line, LineBuilder& builder, bool endAligned,
                           bool& hasVisibleContent, int32_t dropcapCharacters,
                           bool startsAfterBreak, bool endsParagraphOrBreak) {
    builder.prevClass = startsAfterBreak ? justify::kClassLineEdge : justify::kClassBreak;
    std::vector<TextRun>& lineRuns = line->getRuns();
    std::vector<int32_t> order;
    lineVisualRunOrder(bidiControls, lineRuns, order);
    line->setVisualOrder(order);
    // The line receives the visual order before this reversal. For a builder moving from right to
    // left, an order of 0, 1, 2 is then visited as 2, 1, 0.
    if (!builder.leftToRight) std::reverse(order.begin(), order.end());
    LinePlacement placement;
    placement.endAligned = endAligned;
    placement.hasVisibleContent = hasVisibleContent;
    placement.dropcapCharacters = dropcapCharacters;
    placement.endsParagraphOrBreak = endsParagraphOrBreak;
    TextRun* previous = nullptr;
    const auto count = static_cast<int32_t>(lineRuns.size());
    for (int32_t index : order) {
        if (index < 0 || index >= count) continue;
        TextRun& run = lineRuns[static_cast<size_t>(index)];
        // The last run is judged by its logical index, not by when it is visited. With the order
        // 1, 0, run 1 is placed first and still carries the line's hyphen.
        placeRunClusters(line, run, previous, builder, placement, index == count - 1);
        previous = &run;
    }
    hasVisibleContent = placement.hasVisibleContent;
}

void TextLayout::placeRunClusters(TextLine* line, TextRun& run, TextRun* previousRun,
                                  LineBuilder& builder, LinePlacement& placement, bool isLastRun) {
    UnicodeEntryArray& chars = *characters;
    GlyphEntryVector& glyphArray = *glyphs;
    const bool rightToLeft = typography && typography->rightToLeft;
    // An odd level means right-to-left. Level 2 in a left-to-right paragraph therefore agrees and
    // is walked forwards, while level 1 is walked backwards.
    const bool agrees = ((run.bidiLevel & 1) != 0) == rightToLeft;
    const auto font = run.getFontInstance();
    const float fontSize = run.getFontSize();

    ClusterPlaceOptions options;
    options.fontSize = fontSize;
    options.previousRun = previousRun;
    options.justifier = justifier;
    // Without a justifier the option is on; with one, the justifier decides.
    options.interClassGlue = justifier == nullptr || justifier->hasInterClassGlue();
    options.characters = &chars;
    options.glyphs = &glyphArray;
    // Ruby annotations join the line where their base segment ends.
    options.annotations = &rubyAnnotations;
    options.line = line;

    // A line of one plain run takes the short steps: over the paragraph's cluster record where
    // it describes the run, else cluster by cluster.
    const bool plain = previousRun == nullptr && isLastRun && line->getRuns().size() == 1 &&
                       plainline::placesRun(*this, run, builder, placement);
    uint64_t placedPlain = 0;  // clusters the short step placed one by one
    // Places one cluster: by the plain short step if that accepts it, otherwise as a collapsed
    // space after the drop cap or through placeGlyphClusterOnLine. Only this last way goes on to
    // annotations, closing glue and the visible content check below.
    const auto placeOne = [&](const ClusterRange& cluster) {
        if (plain && plainline::placeCluster(*this, run, cluster, fontSize, builder, placement)) {
            ++placedPlain;
            return;
        }
        const UnicodeEntry& head = chars[static_cast<size_t>(cluster.firstChar)];
        // White space directly after the drop cap takes no room: with one drop cap character, a
        // space at index 1 sits at the pen with zero advance, and the pen does not move.
        if (placement.dropcapCharacters > 0 && cluster.firstChar == placement.dropcapCharacters &&
            cluster.firstGlyph == cluster.lastGlyph &&
            textLineBuildingIsWhiteSpace(head.codePoint)) {
            GlyphEntry& g = glyphArray[static_cast<uint32_t>(cluster.firstGlyph)];
            g.x = builder.getPen();
            g.advance = 0;
            g.cellStart = FLT_MAX;
            g.cellEnd = FLT_MIN;
            return;
        }
        bool counts = true;
        // A cluster before the builder's line, on an end-aligned line, is still placed, but its
        // first glyph loses its advance and the cluster does not widen the run's extent.
        if (placement.endAligned && builder.isBefore(cluster.firstGlyph)) {
            glyphArray[static_cast<uint32_t>(cluster.firstGlyph)].advance = 0;
            counts = false;
        }
        options.afterObject =
            cluster.firstChar > 0 && chars[static_cast<size_t>(cluster.firstChar - 1)].codePoint ==
                                         TextRun::kObjectReplacement;
        options.widensExtent = counts;
        options.cls = head.justifyClass;
        options.lineStart = placement.lineStart;
        placeGlyphClusterOnLine(builder, cluster, run, options);
        placement.lineStart = false;
        // Must follow the placement, since it reads the new x and cell bounds, and precede the
        // closing glue, which would widen the last cell and push the annotation off centre.
        if (!annotations.empty()) placeClusterAnnotations(cluster, line, placement);

        // After the builder's last cluster, the glue between that cluster's class and the line's
        // end is added. Both parts move the pen; with widths of 2 and 1, the cell of an agreeing
        // run also grows by 3.
        if (cluster.lastGlyph == builder.lastIndex && builder.withLineEndGlue &&
            justifier != nullptr) {
            const int end =
                placement.endsParagraphOrBreak ? justify::kClassLineEdge : justify::kClassBreak;
            const GlueSpec* after = nullptr;
            const GlueSpec* before = nullptr;
            justifier->getInterClassGlue(builder.prevClass, end, after, before);
            const float grow =
                builder.glueWidth(after, fontSize) + builder.glueWidth(before, fontSize);
            builder.advanceByGlue(after, fontSize);
            builder.advanceByGlue(before, fontSize);
            if (agrees) {
                GlyphEntry& g = glyphArray[static_cast<uint32_t>(cluster.lastGlyph)];
                g.cellEnd = g.getCellEnd() + grow;
                // A cluster that was kept out of the run's extent above must not enter it through
                // its glue either.
                if (counts) {
                    run.left = std::min(run.left, g.x + g.cellEnd);
                    run.right = std::max(run.right, g.x + g.cellEnd);
                }
            }
        }
        if (!placement.hasVisibleContent) {
            for (int32_t k = cluster.firstChar; k <= cluster.lastChar; ++k) {
                if (!textLineBuildingIsWhiteSpace(chars[static_cast<size_t>(k)].codePoint)) {
                    placement.hasVisibleContent = true;
                    break;
                }
            }
        }
    };

    if (plain && plainline::placeRun(*this, run, builder, placement)) {
        // Placed.
    } else if (agrees) {
        for (int32_t c = run.firstChar; c <= run.lastChar;) {
            const ClusterRange cluster = clusterAround(c, run, chars, glyphArray);
            if (cluster.lastGlyph >= cluster.firstGlyph) placeOne(cluster);
            // Steps past the whole cluster. Taking the larger of its end and c guarantees progress
            // even when no cluster was found.
            c = std::max(cluster.lastChar, c) + 1;
        }
    } else {
        // The run goes against the paragraph's direction, so its characters are taken from the
        // end: a right-to-left run of 4..6 in left-to-right text is placed as 6, 5, 4.
        for (int32_t c = run.lastChar; c >= run.firstChar;) {
            const ClusterRange cluster = clusterAround(c, run, chars, glyphArray);
            if (cluster.lastGlyph >= cluster.firstGlyph) placeOne(cluster);
            c = std::min(cluster.firstChar, c) - 1;
        }
    }
    if (placedPlain != 0) plainline::notePlacedClusterByCluster(placedPlain);

    // The hyphen has no glyph entry of its own here. Its advance widens the run's extent and the
    // cell of the glyph at the end of the walk: the last glyph of an agreeing run, the first of an
    // opposite one. Without a font the advance is 0.
    if (isLastRun && builder.hyphenated) {
        const float advance = font ? font->getHyphenAdvance() : 0.0f;
        const float edge = run.getRight(false) + advance;
        run.left = std::min(run.left, edge);
        run.right = std::max(run.right, edge);
        const int32_t lastVisited = agrees ? run.lastGlyph : run.firstGlyph;
        if (lastVisited >= 0 && static_cast<uint32_t>(lastVisited) < glyphArray.count) {
            GlyphEntry& g = glyphArray[static_cast<uint32_t>(lastVisited)];
            g.cellEnd = g.getCellEnd() + advance;
        }
    }
    run.setVerticalMetrics(lineMetrics ? lineMetrics->getDefaults().lineHeight : 0.0f);
}

void TextLayout::placeClusterAnnotations(const ClusterRange& cluster, TextLine* line,
                                         LinePlacement& placement) {
    if (line == nullptr || cluster.lastGlyph < cluster.firstGlyph) return;
    // Joins the cells of the cluster's glyphs into one span, starting inverted so that the first
    // glyph sets both edges.
    float l = FLT_MAX;
    float r = -FLT_MAX;
    for (int32_t g = cluster.firstGlyph; g <= cluster.lastGlyph; ++g) {
        const GlyphEntry& e = (*glyphs)[static_cast<uint32_t>(g)];
        l = std::min(l, e.x + e.getCellStart());
        r = std::max(r, e.x + e.getCellEnd());
    }
    for (const std::shared_ptr<TextAnnotation>& annotation : annotations) {
        // Skips annotations whose base does not overlap the cluster; touching a single character
        // of it is enough to count.
        if (!annotation || annotation->getBaseEnd() < cluster.firstChar ||
            annotation->getBaseStart() > cluster.lastChar) {
            continue;
        }
        // A base of several clusters is placed once, over all of them.
        auto [it, added] = placement.annotationExtents.try_emplace(annotation.get(), l, r);
        if (!added) {
            it->second.first = std::min(it->second.first, l);
            it->second.second = std::max(it->second.second, r);
        }
        // Prepared once, with the paragraph's style, before its width is read.
        if (added) annotation->prepare(style);
        const float left = it->second.first;
        const float right = it->second.second;
        // Centres the annotation and repeats this as the base grows. For a width of 16, a first
        // cluster over 10..30 gives 12, and a second one reaching 50 moves it to 22. An annotation
        // wider than its base starts to the left of it.
        annotation->setInlineOffset(left + (right - left - annotation->getLineWidth()) * 0.5f);
        if (added) line->addAnnotation(annotation);
    }
}

void TextLayout::collectDecoration(TextLine* line, TextRun* run, qzsdk::PropertyName kind,
                                   DecorationGroup& group) {
    if (line == nullptr || run == nullptr) return;
    // A run without the decoration ends the group: the runs gathered so far get their shared
    // values, and the next decorated run starts afresh.
    if (!hasDecoration(*run, kind)) {
        flushDecoration(kind, group);
        return;
    }
    // Subtracting the run's baseline offset puts runs with different shifts on the same footing,
    // so their positions can be compared in the group.
    const float a = line->getRunBaselineOffset(*run);
    const auto font = run->getFontInstance();
    // A run without a font gets no record from this call. The group stays open, so decorated runs
    // on either side still share one line.
    if (!font) {
        if (isLogLevelEnabled(2)) {
            std::printf("QZ-ERROR:   Font instance null: %s:%d\n", kTextLineBuildingSourcePath,
                        __LINE__);
        }
        return;
    }
    float position = 0;
    float thickness = 0;
    // Strikethrough is written at once for each run, with its own position and thickness, and
    // never joins a group.
    if (kind == kStrikethrough) {
        run->strikethrough.position = run->getStrikethroughOffset() - a;
        run->strikethrough.thickness = decorationThickness(font->getStrikeoutThickness());
        run->strikethrough.present = 1;
        return;
    }
    if (kind == kOverline) {
        position = run->getOverlineOffset() - a;
        thickness = font->getUnderlineThickness();
        // Overlines share the largest position and underlines the smallest: underlines at -2 and
        // -3 are both drawn at -3.
        group.position = std::max(group.position, position);
    } else {
        position = run->getUnderlineOffset() - a;
        thickness = font->getUnderlineThickness();
        const int paragraphScript = line->paragraph && line->paragraph->properties()
                                        ? line->paragraph->properties()->getScript()
                                        : (style ? style->getScript() : 0);
        // Drop cap runs, and object runs in paragraphs not written in Han or Kana, get their own
        // underline. The group is not flushed, so text on both sides of an object keeps one common
        // position.
        if (group.bypass ||
            (run->isObjectRun() && !isHanOrKanaScript(static_cast<UScriptCode>(paragraphScript)))) {
            run->underline.position = position;
            run->underline.thickness = decorationThickness(thickness);
            run->underline.present = 1;
            return;
        }
        group.position = std::min(group.position, position);
    }
    group.thickness = std::max(group.thickness, thickness);
    // The group stores pointers into the line's run vector, so no run may be added to or removed
    // from the line before the flush.
    group.runs.push_back(run);
}

// Writes the final position and the greatest thickness to every run in the group, then empties it.
// Thickness is converted only here, after the font values have been compared. An empty group
// writes nothing.
void TextLayout::flushDecoration(qzsdk::PropertyName kind, DecorationGroup& group) {
    for (TextRun* run : group.runs) {
        RunDecoration* record = textLineBuildingRecordOf(*run, kind);
        record->position = group.position;
        record->thickness = decorationThickness(group.thickness);
        record->present = 1;
    }
    group.reset();
}

// Lays out all the text as one line that is both first and last. finishNatural comes first because
// the builder's range and widths are read from then on. Without characters the metrics keep their
// defaults and buildTextLine returns null.
std::unique_ptr<TextLine> TextLayout::buildUnbrokenLine(LineBuilder& builder) {
    builder.finishNatural(justifier);
    LineMetrics metrics;
    const auto n = characters ? static_cast<int32_t>(characters->size()) : 0;
    if (lineMetrics && n > 0) lineMetrics->collect(0, n - 1, metrics, false);
    text::LineSlot slot;
    slot.x = 0;
    slot.y = 0;
    // No text is wider than this slot, so the line is never shrunk, and unless it is justified it
    // takes its natural width.
    slot.width = FLT_MAX;
    slot.height = metrics.lineHeight;
    std::unique_ptr<TextLine> line =
        buildTextLine(slot, builder, baselineOffset(metrics), true, true);
    // Comes after buildTextLine, because the elements are positioned from the glyph x values that
    // placement has written.
    if (line && line->paragraph) line->paragraph->attachNestedElements(line.get());
    return line;
}

}  // namespace qz
