// Glyph clusters into the line builder: glue between classes, advances, run edges, spacing,
// tab stops, annotation segments and the line-end candidate.
#include "qz/render/text/ClusterMeasure.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <optional>

#include "qz/fonts/Font.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/RendererProperties.h"
#include "qz/base/RenderLog.h"
#include "qz/render/text/Justifier.h"
#include "qz/render/text/ParagraphCursor.h"
#include "qz/render/text/RunSymbols.h"
#include "qz/render/text/TextAnnotation.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/TextRun.h"
#include "qz/render/text/UnicodeEntry.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using qzsdk::SymbolID;

// Measures glyph clusters into a LineBuilder and places them with one.
// addGlyphClusterToLineBuilder feeds in a cluster's glue, width, spacing and annotation segment;
// placeGlyphClusterOnLine moves the pen over a cluster and writes glyph positions, cell edges and
// run extents. Both leave the class and font size of what they passed in prevClass and
// prevFontSize, from which the next glue is asked, so clusters must come in line order. Run edges
// and notes change the same two fields, and so go in exactly at the run's outer clusters.
constexpr const char* kSourcePath = "VZTRenderer/source/qz/render/text/LineLayout";
// The class before the first cluster of a line and after a line that must end. While prevClass
// holds it, the coming cluster's own font size stands in for the previous size.
constexpr int kLineEdgeClass = 54;
constexpr int kOrdinaryClass = 3;
constexpr int kZeroWidthBreakClass = 1;
constexpr int kOpportunityClass = 46;
constexpr int kInlineStartClass = 51;
constexpr int kInlineEndClass = 52;
constexpr int kNoteStartClass = 39;
constexpr int kNoteEndClass = 40;

// Annotation bits of a character's flags. A group holds one or more segments: kSegmentStarts with
// kGroupStarts marks the first segment of a group, kSegmentStarts alone a further one.
constexpr uint16_t kInsideBase = 0x0010;
constexpr uint16_t kFixedWidthAnnotation = 0x0800;
constexpr uint16_t kGroupStarts = 0x1000;
constexpr uint16_t kSegmentStarts = 0x2000;
constexpr uint16_t kSegmentEnds = 0x4000;
constexpr uint16_t kGroupEnds = 0x8000;

constexpr SymbolID kAuto = qzSymbol("auto");
constexpr SymbolID kAny = qzSymbol("any");
constexpr SymbolID kCenter = qzSymbol("center");
constexpr SymbolID kSpaceAround = qzSymbol("space_around");
constexpr SymbolID kOverhangChars = qzSymbol("ruby_overhang_chars");
constexpr SymbolID kBaseAlign = qzSymbol("ruby_base_align");
constexpr SymbolID kTextGap = qzSymbol("ruby_text_gap");
constexpr SymbolID kRubyTextAlign = qzSymbol("ruby_text_align");
constexpr uint32_t kObjectReplacement = 0xFFFC;
// What a cluster outside annotations reads of the ruby settings: never a value.
const RubySettings kUnannotatedRuby{};

// A name of 0 is treated like a missing style, so callers need only test the kind of the value
// they get.
PropertyValue rendererProperty(const RenderPropertyList* style, uint32_t name) {
    return style != nullptr && name != 0 ? style->getProperty(name) : PropertyValue();
}

float edge(const TextRun& run, SymbolID property) {
    return run.style ? run.getBoxEdge(property) : 0.0f;
}

// A limit resolved against a style's font; FLT_MAX when unset.
float limitIn(const PropertyValue& limit, const RenderPropertyList* style) {
    // FLT_MAX lets callers take the smallest of several limits with std::min, where an unset one
    // drops out.
    if (limit.isUnset() || style == nullptr) return FLT_MAX;
    return asMeasure(limit, MeasureContext(style, style->getFontInfo().getLineHeight()));
}

const UnicodeEntry& entryAt(const ParagraphCursor& cursor, int32_t c) {
    return (*cursor.chars)[static_cast<size_t>(c)];
}

TextAnnotation* annotationAt(const AnnotationTable* table, int32_t c) {
    if (table == nullptr) return nullptr;
    const auto found = table->find(c);
    return found != table->end() ? found->second.get() : nullptr;
}

// The justifier's glue between two classes; none without asking when the walk knows it has
// none.
inline void glueBetweenClasses(const Justifier& justifier, bool asks, int previous, int next,
                               const GlueSpec*& after, const GlueSpec*& before) {
    if (!asks) {
        // Both are cleared because the caller uses the same two pointers again for the line end
        // and would otherwise add the glue of the earlier question.
        after = nullptr;
        before = nullptr;
        return;
    }
    justifier.getInterClassGlue(previous, next, after, before);
}

// The bearing correction as measuring and placing take it for every cluster, inline.
float bearingCorrection(const TextRun& run, int32_t firstGlyph, bool lineStart, bool afterObject) {
    if (run.fixedWidthState == 1 || run.isRightToLeft()) return 0;
    // Following an object is not enough by itself: only the run's first glyph is then corrected,
    // while at the start of a line the cluster may lie anywhere in the run.
    if (!lineStart && !(afterObject && firstGlyph == run.firstGlyph)) return 0;
    return run.getLeadingOverhang(firstGlyph);
}

}  // namespace

float leftBearingCorrection(const TextRun& run, int32_t firstGlyph, bool lineStart,
                            bool afterObject) {
    return bearingCorrection(run, firstGlyph, lineStart, afterObject);
}

// Starts from defaults and lets a property replace one only when its value has the expected kind,
// so a value of another kind leaves the default standing. A fixed-width annotation returns early
// and takes nothing from the style.
RubySettings RubySettings::read(const RenderPropertyList* style, bool fixedWidth) {
    RubySettings s;
    s.overhangChars = kAuto;
    s.baseAlign = kSpaceAround;
    if (fixedWidth) {
        s.overhangChars = kAny;
        s.baseAlign = kCenter;
        s.forceCenter = true;
        return s;
    }
    if (style == nullptr) return s;
    const PropertyValue chars = style->getProperty(kOverhangChars);
    if (chars.isSymbol()) s.overhangChars = chars.getPayload();
    s.baseLimit = rendererProperty(style, RendererProperty::rubyOverhangBaseLimit);
    s.textLimit = rendererProperty(style, RendererProperty::rubyOverhangTextLimit);
    const PropertyValue align = style->getProperty(kBaseAlign);
    if (align.isSymbol()) s.baseAlign = align.getPayload();
    const PropertyValue force = rendererProperty(style, RendererProperty::rubyForceCenter);
    if (force.getKind() == PropertyValue::kBool) s.forceCenter = force.asBool();
    const PropertyValue limit = rendererProperty(style, RendererProperty::rubyLimitSpaceAround);
    if (limit.getKind() == PropertyValue::kBool) s.limitSpaceAround = limit.asBool();
    const PropertyValue gap = style->getProperty(kTextGap);
    if (gap.isNumber()) s.textGap = gap.asFloat();
    return s;
}

// Adds the box edge first and the note boundary inside it; addRunEndEdges goes the other way
// round, so that the two nest. The edge is approached as kInlineEndClass but left behind as
// kInlineStartClass, which is the class the run's first cluster then finds as its predecessor.
void addRunStartEdges(const TextRun& run, const Justifier& justifier, LineBuilder& builder) {
    const float margin = edge(run, runsym::kMarginLeft);
    const float border = edge(run, runsym::kBorderWeightLeft);
    const float padding = edge(run, runsym::kPaddingLeft);
    const GlueSpec* after = nullptr;
    const GlueSpec* before = nullptr;
    if (margin != 0 || border != 0 || padding != 0) {
        justifier.getInterClassGlue(builder.prevClass, kInlineEndClass, after, before);
        builder.addInlineStart(margin, border, padding, after, before, builder.prevFontSize);
        builder.prevClass = kInlineStartClass;
        // No text stands directly before the next cluster any more, so glue measured in the
        // previous size comes to nothing after an edge.
        builder.prevFontSize = 0;
    }
    if (run.isNoteDisplay != 0) {
        justifier.getInterClassGlue(builder.prevClass, kNoteStartClass, after, before);
        // This glue belongs to no cluster, hence -1 where cluster glue passes its first and last
        // glyph.
        builder.addGlue(after, builder.prevFontSize, -1, -1);
        builder.addGlue(before, 0, -1, -1);
        builder.prevClass = kNoteEndClass;
    }
}

// Mirrors addRunStartEdges: the note closes before the box edge, and each boundary is asked for
// with one class and left with its counterpart. It reads builder.prevClass, so the run's last
// cluster must have stored its class already.
void addRunEndEdges(const TextRun& run, const Justifier& justifier, LineBuilder& builder) {
    const GlueSpec* after = nullptr;
    const GlueSpec* before = nullptr;
    if (run.isNoteDisplay != 0) {
        justifier.getInterClassGlue(builder.prevClass, kNoteEndClass, after, before);
        builder.addGlue(after, builder.prevFontSize, -1, -1);
        builder.addGlue(before, 0, -1, -1);
        builder.prevClass = kNoteStartClass;
    }
    const float padding = edge(run, runsym::kPaddingRight);
    const float border = edge(run, runsym::kBorderWeightRight);
    const float margin = edge(run, runsym::kMarginRight);
    if (margin != 0 || border != 0 || padding != 0) {
        justifier.getInterClassGlue(builder.prevClass, kInlineStartClass, after, before);
        builder.addInlineEnd(margin, border, padding, after, before, builder.prevFontSize);
        builder.prevClass = kInlineEndClass;
        builder.prevFontSize = 0;
    }
}

// Adds the group the cursor stands on, in the order the line reads: run edges, glue, segment
// start, advances, spacing, segment end, run edges, line-end candidate. Without a font, justifier,
// characters or glyphs, or with a group outside the arrays, it returns before the builder is
// touched. Afterwards lastFlags, prevClass and prevFontSize are what the next call measures
// against.
void addGlyphClusterToLineBuilder(const ParagraphCursor& cursor, TextRun& run, LineBuilder& builder,
                                  const ClusterMeasureOptions& options) {
    fontaccess::FontInstance* font = options.font;
    if (font == nullptr) {
        if (isLogLevelEnabled(2)) {
            std::printf("QZ-ERROR:   curFont is null in addGlyphClusterToLineBuilder %s:%d\n",
                        kSourcePath, 88);
        }
        return;
    }
    if (options.justifier == nullptr || cursor.chars == nullptr || cursor.glyphs == nullptr) {
        return;
    }
    const Justifier& justifier = *options.justifier;
    GlyphEntryVector& glyphs = *cursor.glyphs;
    const int32_t firstChar = cursor.groupFirstChar;
    const int32_t lastChar = cursor.groupLastChar;
    const int32_t firstGlyph = cursor.groupFirstCluster;
    const int32_t lastGlyph = cursor.groupLastCluster;
    const auto charCount = static_cast<int32_t>(cursor.chars->size());
    if (firstChar < 0 || lastChar >= charCount || firstGlyph < 0 ||
        static_cast<uint32_t>(lastGlyph) >= glyphs.capacity() || lastGlyph < firstGlyph) {
        return;
    }
    const UnicodeEntry& first = entryAt(cursor, firstChar);
    const UnicodeEntry& last = entryAt(cursor, lastChar);
    const float s = font->getSize();

    // Tab: the next stop of eight spaces from the line start.
    const int32_t current = std::clamp(cursor.charIndex, firstChar, lastChar);
    // The cursor's character, held inside the group, decides the tab case and the justify class
    // for the whole group; the annotation flags come from its first and last characters instead.
    const UnicodeEntry& here = entryAt(cursor, current);
    if (here.codePoint == 0x09 && here.has(kClusterEnd)) {
        builder.addWidth(0, 0, 0, firstGlyph, lastGlyph);
        const float stop = 8 * font->getSpaceAdvance();
        if (stop > 0 && std::isfinite(stop)) {
            // With stops every 32 units and a natural width of 50, the remainder is 18 and the tab
            // advances 14. A line already on a stop, say at 64, moves on by a full 32.
            const float w = builder.getNaturalWidth();
            glyphs[static_cast<uint32_t>(firstGlyph)].advance = stop - std::fmod(w, stop);
        }
        // The tab's whole width sits on the group's first cluster; the others must add nothing to
        // the sum taken below.
        for (int32_t g = firstGlyph + 1; g <= lastGlyph; ++g) {
            GlyphEntry& e = glyphs[static_cast<uint32_t>(g)];
            e.advance = 0;
            e.cellStart = FLT_MAX;
            e.cellEnd = FLT_MIN;
        }
    }

    int h1 = 0;
    int h2 = 0;
    // Both types stay 0 unless the cursor is on the group's last character. They are passed on
    // only with addWidth, so clusters added as glue or as a fixed space carry none.
    if (options.considerHanging && cursor.charIndex == lastChar) {
        h1 = justifier.getHangType(last.codePoint);
        h2 = justifier.getLineEndHangType(last.codePoint);
    }

    const bool rtl = run.isRightToLeft();
    // In a right-to-left run the line meets the run's last glyph first, so the start edges go with
    // that one. A run of a single cluster gets both kinds of edges.
    const bool visualStart = rtl ? lastGlyph == run.lastGlyph : firstGlyph == run.firstGlyph;
    const bool visualEnd = rtl ? firstGlyph == run.firstGlyph : lastGlyph == run.lastGlyph;
    // Must come before the run edges, which replace prevClass. With equal sizes neither of the
    // size comparisons below blocks an overhang at the start of a line.
    if (builder.prevClass == kLineEdgeClass) builder.prevFontSize = s;
    if (visualStart) addRunStartEdges(run, justifier, builder);

    const int c = here.justifyClass;
    // Read after the run's start edges, since these may have replaced both values: behind a box
    // edge the glue runs from kInlineStartClass and r is 0.
    const int p = builder.prevClass;
    const float r = builder.prevFontSize;
    // Taken before lastFlags is overwritten for this cluster. At a line edge the flags kept from
    // an earlier cluster say nothing about this line and count as 0.
    const uint16_t previousLast =
        p == kLineEdgeClass ? 0 : static_cast<uint16_t>(builder.lastFlags);
    builder.firstFlags = first.flags;
    builder.lastFlags = last.flags;
    // Only clusters at the boundary of a segment or group count. Those in the middle of a base add
    // their width to the open segment and need neither the settings nor the annotation.
    const bool annotated =
        !options.skipAnnotations && ((first.flags & (kGroupStarts | kSegmentStarts)) != 0 ||
                                     (last.flags & (kSegmentEnds | kGroupEnds)) != 0);
    const bool fixedWidth = (first.flags & kFixedWidthAnnotation) != 0;
    // Read only for annotated clusters: most clusters have none and skip its values.
    std::optional<RubySettings> readRuby;
    TextAnnotation* annotation = nullptr;
    if (annotated) {
        readRuby.emplace(RubySettings::read(run.style.get(), fixedWidth));
        // Looked up under the first character where a segment opens and under the last where it
        // only closes, so a base of several clusters needs an entry at both ends.
        annotation = annotationAt(options.annotations,
                                  (first.flags & kSegmentStarts) != 0 ? firstChar : lastChar);
    }
    const RubySettings& ruby = readRuby ? *readRuby : kUnannotatedRuby;
    // Limits given in the annotation's font need its style; without one they count as unset.
    const RenderPropertyList* annotationStyle =
        annotation != nullptr ? annotation->getStyle().get() : nullptr;

    const GlueSpec* after = nullptr;
    const GlueSpec* before = nullptr;
    glueBetweenClasses(justifier, options.interClassGlue, p, c, after, before);
    // A further segment of a group normally follows the one before it without this call; at the
    // start of a line the earlier segments are not on this line, so it begins afresh like a new
    // group.
    if ((first.flags & kGroupStarts) != 0 ||
        ((first.flags & kSegmentStarts) != 0 && firstGlyph == options.lineStart)) {
        builder.endSegment();
    }
    // The glue is split around the segment start: the part after the previous class goes in before
    // the segment opens, the part before this class once it is open. Each is measured in the size
    // of the text it belongs to.
    builder.addEdgeGlue(after, r);

    if (annotated && (first.flags & kSegmentStarts) != 0) {
        const bool secondKind = (first.flags & kGroupStarts) == 0;
        float overhang = 0;
        // Nothing may hang over a neighbour that is itself inside a base not closed there, nor
        // over text larger than this base.
        const bool blocked =
            ((previousLast & kInsideBase) != 0 && (previousLast & kSegmentEnds) == 0) || s < r;
        if (!blocked) {
            const float allowed = justifier.getOverhangBefore(p, secondKind, ruby.overhangChars);
            // FLT_MAX means unbounded and is kept as it is, since a multiplication would make it a
            // false limit or infinity. An allowance of 0.5 at r = 12 gives 6, which a base limit
            // of 4 then cuts to 4.
            overhang = allowed == FLT_MAX ? FLT_MAX : allowed * r;
            if (annotationStyle != nullptr) {
                overhang = std::min(overhang, limitIn(ruby.textLimit, annotationStyle));
            }
            overhang = std::min(overhang, limitIn(ruby.baseLimit, run.style.get()));
        }
        float gap = fixedWidth ? options.annotationGap : ruby.textGap * r;
        // A negative gap is replaced: by 0 inside a segment or where nothing may overhang,
        // otherwise by half the previous size, so 6 at r = 12.
        if (gap < 0) gap = builder.isInSegment() || overhang == 0 ? 0 : r / 2;
        builder.startSegment(gap, overhang, s, ruby.baseAlign, ruby.limitSpaceAround);
    }
    builder.addStartGlue(before, s);

    // The overhang behind a closed segment depends on the cluster that follows, so it is settled
    // only now. The characters allowed and the limits come from the settings stored by
    // closeSegment, not from this run's own, though the base limit is resolved in this run's font.
    if (builder.isWaitingForOverhang()) {
        float textLimit = FLT_MAX;
        float annotationSize = 0;
        LineBuilder::SegmentSettings waiting;
        builder.getSegmentTextLimit(textLimit, annotationSize, &waiting);
        float overhang = 0;
        // The counterpart of the test before a base, with the sizes the other way round: here the
        // base is the previous text. Behind a box edge r is 0, so every cluster of positive size
        // blocks.
        const bool blocked =
            ((first.flags & kInsideBase) != 0 && (first.flags & kSegmentStarts) == 0) || s > r;
        if (!blocked) {
            // Like the overhang before a base, of the second kind when this cluster opens a
            // further segment of a group.
            const bool secondKind =
                (first.flags & kSegmentStarts) != 0 && (first.flags & kGroupStarts) == 0;
            const float allowed = justifier.getOverhangAfter(c, secondKind, waiting.overhangChars);
            // Scaled by this cluster's size, as this is the text hung over; the overhang before a
            // base used r for the same reason.
            overhang = allowed == FLT_MAX ? FLT_MAX : allowed * s;
            overhang = std::min({overhang, limitIn(waiting.baseLimit, run.style.get()), textLimit});
        }
        builder.setOverhangAfter(overhang);
    }

    float sum = bearingCorrection(
        run, firstGlyph, firstGlyph == options.lineStart,
        firstChar > 0 && entryAt(cursor, firstChar - 1).codePoint == kObjectReplacement);
    for (int32_t g = firstGlyph; g <= lastGlyph; ++g) {
        const float a = glyphs[static_cast<uint32_t>(g)].advance;
        // FLT_MAX marks an advance that is not set, which placing also reads as 0; added here it
        // would swamp the sum.
        if (std::isfinite(a) && a != FLT_MAX) sum += a;
    }
    // The callback gets the bare advances with the bearing correction, before glue, letter spacing
    // and word spacing.
    if (options.advanceCallback) options.advanceCallback(sum);
    const bool singleSpace = firstChar == lastChar && first.has(kSingleWhiteSpace);
    // The class is tested before the white-space flag because a cluster can have both, and it then
    // has to become glue, with its advance as the size, rather than a fixed width.
    if (c == kOpportunityClass) {
        builder.addGlue(justifier.getClusterGlue(c), sum, firstGlyph, lastGlyph);
    } else if (singleSpace) {
        // The ideographic space U+3000 is told apart from other single spaces by the second
        // argument.
        builder.addFixed(sum, first.codePoint == 0x3000, firstGlyph, lastGlyph);
    } else {
        builder.addWidth(sum, h1, h2, firstGlyph, lastGlyph);
    }
    // Spacing is added as fixed width beside the cluster, so that it does not become part of the
    // opportunity's glue.
    builder.addFixed(run.letterSpacing, false, firstGlyph, lastGlyph);
    if (c == kOpportunityClass) builder.addFixed(run.wordSpacing, false, firstGlyph, lastGlyph);
    // Asks the justifier only when the caller has not already supplied the allowance, which saves
    // a lookup for each cluster.
    builder.trailingAllowance =
        options.edgeAllowanceKnown ? options.edgeAllowance : justifier.getEdgeAllowance(font);

    if (annotated && (last.flags & kSegmentEnds) != 0) {
        Width annotationWidth;
        float annotationSize = 0;
        SymbolID align = kSpaceAround;
        float textLimit = FLT_MAX;
        bool limitSpaceAround = true;
        float inset = 0;
        // A fixed-width annotation brings its width in the options and is never measured: its size
        // and inset stay 0 and no text limit applies.
        if (fixedWidth) {
            annotationWidth.addFixed(options.fixedAnnotationWidth);
        } else {
            // The segment's annotation, measured in its own style under the paragraph's, gives
            // the width; without one the segment closes over an empty annotation.
            if (annotation != nullptr) {
                // The paragraph's style has to be attached before measuring, because the
                // annotation's own style resolves under it; only then are the width and font size
                // read.
                annotation->attachTo(options.paragraphStyle);
                annotation->ensureMeasured();
                annotation->getWidth(annotationWidth);
                annotationSize = annotation->getFontSize();
                if (annotationStyle != nullptr) {
                    const PropertyValue textAlign = annotationStyle->getProperty(kRubyTextAlign);
                    if (textAlign.isSymbol()) align = textAlign.getPayload();
                    textLimit = limitIn(ruby.textLimit, annotationStyle);
                }
            }
            inset = s / 2;
            limitSpaceAround = ruby.limitSpaceAround;
        }
        // Stored with the segment for the cluster that will settle the overhang behind it, by
        // which time this run's settings are gone.
        LineBuilder::SegmentSettings settings;
        settings.overhangChars = ruby.overhangChars;
        settings.baseLimit = ruby.baseLimit;
        builder.closeSegment(annotationWidth, annotationSize, inset, align, settings, textLimit,
                             ruby.forceCenter, limitSpaceAround);
    }
    // The segment is closed first, as the last character of a group can end both at once.
    if (annotated && (last.flags & kGroupEnds) != 0) builder.endGroup();

    builder.prevFontSize = s;
    // A zero-width break leaves the earlier class in place, so the next glue is asked as if the
    // break were not there: class 3, a break, then class 46 asks for glue between 3 and 46.
    if (c != kZeroWidthBreakClass) builder.prevClass = c;
    // Comes after prevClass and prevFontSize are stored, because the closing edges take their glue
    // from this cluster.
    if (visualEnd) addRunEndEdges(run, justifier, builder);

    const bool paragraphEnd = lastChar + 1 >= charCount;
    // The glue to be used should the line end here. Only the paragraph's last character or a
    // mandatory break is asked as a true line edge; elsewhere the question is put as if an
    // ordinary cluster followed.
    const int e = paragraphEnd || last.has(kBreakMandatory) ? kLineEdgeClass : kOrdinaryClass;
    glueBetweenClasses(justifier, options.interClassGlue, builder.prevClass, e, after, before);
    // Each cluster replaces the candidate of the one before, so only the cluster the line really
    // ends with leaves its glue.
    builder.resetLineEndGlue();
    builder.addLineEndGlue(after, s);
    builder.addLineEndGlue(before, s);
}

namespace {

// An edge of the run's inline box: its margin, border and padding on one side.
float sideWidth(const TextRun& run, bool left) {
    return left ? edge(run, runsym::kMarginLeft) + edge(run, runsym::kBorderWeightLeft) +
                      edge(run, runsym::kPaddingLeft)
                : edge(run, runsym::kPaddingRight) + edge(run, runsym::kBorderWeightRight) +
                      edge(run, runsym::kMarginRight);
}

// Moves the pen by both halves of the glue, each in the size of its own side. The edges pass 0 as
// their size, just as the measuring side does for notes.
void placeGlue(LineBuilder& placer, int previous, int next, float previousSize, float size,
               const Justifier& justifier) {
    const GlueSpec* after = nullptr;
    const GlueSpec* before = nullptr;
    justifier.getInterClassGlue(previous, next, after, before);
    placer.advanceByGlue(after, previousSize);
    placer.advanceByGlue(before, size);
}

// At the end of a base segment: the segment's annotation takes the placement the placer
// worked out for its fragment and joins the line.
void placeSegmentAnnotation(LineBuilder& placer, const ClusterRange& cluster,
                            const ClusterPlaceOptions& options) {
    if (options.annotations == nullptr || options.characters == nullptr || cluster.lastChar < 0 ||
        static_cast<size_t>(cluster.lastChar) >= options.characters->size() ||
        ((*options.characters)[static_cast<size_t>(cluster.lastChar)].flags & kSegmentEnds) == 0) {
        return;
    }
    const auto found = options.annotations->find(cluster.lastChar);
    if (found == options.annotations->end() || !found->second) return;
    TextAnnotation& annotation = *found->second;
    annotation.ensureMeasured();
    // The placement is read at the fragment of the segment's last glyph, so the cursor is moved
    // there and put back afterwards for the walk to go on from its own fragment.
    Fragment* const saved = placer.cursorFragment;
    placer.moveCursorTo(cluster.lastGlyph);
    float ratio = 0;
    float x = 0;
    float width = 0;
    // Without a placement the annotation keeps its former ratio and offset, but is still laid out
    // and added to the line.
    if (placer.getAnnotationPlacement(ratio, x, width)) {
        annotation.setBuilderRatio(ratio);
        annotation.setInlineOffset(x);
    }
    placer.cursorFragment = saved;
    // The annotation's text is laid out at the ratio of its fragment, so that the line that
    // draws it has the width it was placed with.
    annotation.layoutLine();
    if (options.line != nullptr) options.line->addAnnotation(found->second);
}

}  // namespace

// The placing counterpart of addRunStartEdges, with the same classes and order. The side comes
// from the placer's direction, so a right-to-left line starts with the right edge. edgePlaced is
// only ever set to true, so the caller must clear it beforehand.
void placeRunStartEdges(LineBuilder& placer, const TextRun& run, const Justifier& justifier,
                        bool& edgePlaced) {
    const float width = sideWidth(run, placer.leftToRight);
    if (width != 0) {
        placeGlue(placer, placer.prevClass, kInlineEndClass, placer.prevFontSize, 0, justifier);
        placer.advance(width);
        placer.prevClass = kInlineStartClass;
        placer.prevFontSize = 0;
        edgePlaced = true;
    }
    if (run.isNoteDisplay != 0) {
        placeGlue(placer, placer.prevClass, kNoteStartClass, placer.prevFontSize, 0, justifier);
        placer.prevClass = kNoteEndClass;
        edgePlaced = true;
    }
}

// The note closes before the box edge, as in addRunEndEdges. The edge is the one opposite to that
// of placeRunStartEdges: the right one from left to right.
void placeRunEndEdges(LineBuilder& placer, const TextRun& run, const Justifier& justifier,
                      bool& edgePlaced) {
    if (run.isNoteDisplay != 0) {
        placeGlue(placer, placer.prevClass, kNoteEndClass, placer.prevFontSize, 0, justifier);
        placer.prevClass = kNoteStartClass;
        edgePlaced = true;
    }
    const float width = sideWidth(run, !placer.leftToRight);
    if (width != 0) {
        placeGlue(placer, placer.prevClass, kInlineStartClass, placer.prevFontSize, 0, justifier);
        placer.advance(width);
        placer.prevClass = kInlineEndClass;
        placer.prevFontSize = 0;
        edgePlaced = true;
    }
}

// Places one cluster and leaves the pen behind it, having written x, cell edges and, for an
// opportunity, the final advance into the glyph entries. Returns without moving the pen when the
// justifier or glyphs are missing or the range is not inside the entries. Expects clusters in the
// placer's direction, since the glue and the neighbouring cells depend on the previous one.
void placeGlyphClusterOnLine(LineBuilder& placer, const ClusterRange& cluster, TextRun& run,
                             const ClusterPlaceOptions& options) {
    if (options.justifier == nullptr || options.glyphs == nullptr || cluster.firstGlyph < 0 ||
        cluster.lastGlyph < cluster.firstGlyph ||
        static_cast<uint32_t>(cluster.lastGlyph) >= options.glyphs->capacity()) {
        return;
    }
    const Justifier& justifier = *options.justifier;
    GlyphEntryVector& glyphs = *options.glyphs;
    const bool ltr = placer.leftToRight;
    const float s = options.fontSize;
    // An extent only grows, so values of left and right kept from an earlier placement would
    // remain in it.
    const auto widen = [&](TextRun& r, float x) {
        r.left = std::min(r.left, x);
        r.right = std::max(r.right, x);
    };

    bool edge = false;
    const bool leading =
        ltr ? cluster.firstGlyph == run.firstGlyph : cluster.lastGlyph == run.lastGlyph;
    if (placer.prevClass == kLineEdgeClass) placer.prevFontSize = s;
    if (leading) placeRunStartEdges(placer, run, justifier, edge);

    if (options.cls == kOrdinaryClass) {
        widen(run, placer.getPen());
    } else {
        const GlueSpec* after = nullptr;
        const GlueSpec* before = nullptr;
        glueBetweenClasses(justifier, options.interClassGlue, placer.prevClass, options.cls, after,
                           before);
        const float a = placer.glueWidth(after, placer.prevFontSize);
        const float b = placer.glueWidth(before, s);
        const int32_t own = ltr ? cluster.firstGlyph : cluster.lastGlyph;
        const int32_t previous = own - (ltr ? 1 : -1);
        GlyphEntry& head = glyphs[static_cast<uint32_t>(own)];
        // The glue before the cluster is shared out to cells. With a = 2 and b = 3, the previous
        // cell's end grows by 2 and this cell's start moves back by 3; at the start of a line
        // there is no previous cell, and this one moves back by all 5.
        if (options.lineStart || previous < 0 ||
            static_cast<uint32_t>(previous) >= glyphs.capacity()) {
            head.cellStart = head.getCellStart() - a;
        } else if (a != 0) {
            GlyphEntry& before = glyphs[static_cast<uint32_t>(previous)];
            before.cellEnd = before.getCellEnd() + a;
        }
        if (b != 0) head.cellStart = head.getCellStart() - b;
        // Where a run edge was placed, the first part of the glue lies outside this run: the
        // previous run is widened by it and this run's extent starts behind it. Otherwise the
        // extent starts before that glue.
        if (edge) {
            placer.advance(a);
            if (options.previousRun != nullptr) {
                widen(*options.previousRun, options.previousRun->right + a);
            }
            widen(run, placer.getPen());
        } else {
            widen(run, placer.getPen());
            placer.advance(a);
        }
        placer.advance(b);
    }

    // Stands between the glue and the first glyph, as the correction opens the sum of advances
    // when measuring.
    placer.advance(
        bearingCorrection(run, cluster.firstGlyph, options.lineStart, options.afterObject));
    placeSegmentAnnotation(placer, cluster, options);

    const int32_t step = ltr ? 1 : -1;
    const int32_t begin = ltr ? cluster.firstGlyph : cluster.lastGlyph;
    // One step past the last glyph in the walking direction: clusters 4..6 run 4, 5, 6 with end 7
    // from left to right, and 6, 5, 4 with end 3 from right to left.
    const int32_t end = ltr ? cluster.lastGlyph + 1 : cluster.firstGlyph - 1;
    const bool opportunity = options.cls == kOpportunityClass;
    for (int32_t g = begin; g != end; g += step) {
        GlyphEntry& e = glyphs[static_cast<uint32_t>(g)];
        // The glue is resolved on the first glyph visited, and the result replaces its advance and
        // cell end, so anything reading the entry afterwards sees the justified width.
        if (opportunity && g == begin) {
            const float width = placer.glueWidth(justifier.getClusterGlue(options.cls),
                                                 e.advance == FLT_MAX ? 0.0f : e.advance);
            e.advance = width;
            e.cellEnd = width;
        }
        const float advance = e.advance == FLT_MAX ? 0.0f : e.advance;
        if (ltr) {
            e.x = placer.getPen() + e.offsetMain;
            placer.advance(advance);
        } else {
            // From right to left the pen has to pass the glyph first, since x is taken at the far
            // end of its advance.
            placer.advance(advance);
            e.x = placer.getPen() + e.offsetMain;
        }
    }
    // Comes before the spacing, so that letter or word spacing behind the run's last cluster does
    // not widen the run.
    if (options.widensExtent) widen(run, placer.getPen());

    // Spacing is left out for a cluster that ends at or beyond committedIndex; a negative index
    // means there is no such point.
    if (placer.committedIndex < 0 || cluster.lastGlyph < placer.committedIndex) {
        const int32_t tail = ltr ? cluster.lastGlyph : cluster.firstGlyph;
        const int32_t next = tail + step;
        GlyphEntry& e = glyphs[static_cast<uint32_t>(tail)];
        if (run.letterSpacing != 0) {
            placer.advance(run.letterSpacing);
            const bool hasNext = next >= 0 && static_cast<uint32_t>(next) < glyphs.count &&
                                 (placer.lastIndex < 0 || next <= placer.lastIndex);
            // A neighbour on this line shares the spacing: with 3 units this cell's end grows by
            // 1.5 and the next cell starts 1.5 earlier. With no neighbour left, this cell takes
            // all 3.
            if (hasNext) {
                e.cellEnd = e.getCellEnd() + run.letterSpacing / 2;
                GlyphEntry& n = glyphs[static_cast<uint32_t>(next)];
                n.cellStart = n.getCellStart() - run.letterSpacing / 2;
            } else {
                e.cellEnd = e.getCellEnd() + run.letterSpacing;
            }
        }
        // Word spacing is not shared with the next cell but belongs wholly to the opportunity.
        if (opportunity && run.wordSpacing != 0) {
            placer.advance(run.wordSpacing);
            e.cellEnd = e.getCellEnd() + run.wordSpacing;
        }
    }

    const bool trailing =
        ltr ? cluster.lastGlyph == run.lastGlyph : cluster.firstGlyph == run.firstGlyph;
    // The same rule as in measuring, so that both ask for the same glue behind a zero-width break.
    if (options.cls != kZeroWidthBreakClass) placer.prevClass = options.cls;
    placer.prevFontSize = s;
    if (trailing) {
        // The closing edges need somewhere to report to, but nothing more of this cluster depends
        // on the answer.
        bool endEdge = false;
        placeRunEndEdges(placer, run, justifier, endEdge);
    }
}

}  // namespace qz
