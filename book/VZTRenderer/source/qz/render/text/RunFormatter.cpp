// Run formatting of a paragraph: runs cut where formatting changes, shaped with font fallback,
// their glyphs given their final advances and kinds (line ends, controls, missing glyphs,
// embedded objects, compressed East Asian punctuation), and line heights fitted to the frame.
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "model/Structure.h"
#include "qz/fonts/Font.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/fonts/ShapingData.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/StyleSymbols.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/BreakIteratorSet.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/render/text/InputParagraph.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/LineMetricsList.h"
#include "qz/render/text/RunShaping.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/TextShaper.h"
#include "qz/render/text/TextSymbols.h"
#include "qz/render/layout/Container.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using qzsdk::SymbolID;

constexpr const char* kRunFormatterSourcePath = "VZTRenderer/source/qz/render/text/TextLayout";
// U+FFFC holds an embedded object's place in the text. fixGlyphKinds recognises the object by this
// code point and hands its glyph to formatEmbeddedObject.
constexpr uint32_t kRunFormatterObjectReplacement = 0xFFFC;
// Content types are compared as plain numbers here. An object of type 18 gets kTextContainerObject
// on its character and is kept away from applyObjectScriptStyle; type 19 is the line whose
// baseline embeddedBaseline can read.
constexpr int kTextContentType = 18;
constexpr int kTextLineType = 19;
constexpr uint32_t kLineUnitCode = 5;  // the stored unit code of lh lengths

constexpr SymbolID kTextTransform = qzSymbol("text_transform");
constexpr SymbolID kGlyphTransform = qzSymbol("glyph_transform");
constexpr SymbolID kSmallCaps = qzSymbol("small_caps");
constexpr SymbolID kLigatures = qzSymbol("ligatures");
constexpr SymbolID kBaselineStyle = qzSymbol("baseline_style");
constexpr SymbolID kBaselineShift = qzSymbol("baseline_shift");
constexpr SymbolID kRunFormatterNormal = qzSymbol("normal");
constexpr SymbolID kNull = qzSymbol("null");
constexpr SymbolID kSuperscript = qzSymbol("superscript");
constexpr SymbolID kSubscript = qzSymbol("subscript");
constexpr SymbolID kTop = qzSymbol("top");
constexpr SymbolID kBottom = qzSymbol("bottom");
constexpr SymbolID kFloat = qzSymbol("float");
constexpr SymbolID kRunFormatterWritingMode = qzSymbol("writing_mode");
constexpr SymbolID kRunFormatterHorizontalTb = qzSymbol("horizontal_tb");
constexpr SymbolID kLineHeight = qzSymbol("line_height");
constexpr SymbolID kTextCombine = qzSymbol("text_combine");
constexpr SymbolID kRunFormatterWidth = qzSymbol("width");
constexpr SymbolID kRunFormatterLeft = qzSymbol("left");
constexpr SymbolID kRunFormatterAuto = qzSymbol("auto");

// A value of another kind, an unset one included, gives the fallback. Callers choose between
// normal, null and 0 as fallback on purpose, because later tests treat the three differently.
SymbolID symbolOr(const PropertyValue& v, SymbolID fallback) {
    return v.getKind() == PropertyValue::kSymbol ? v.getPayload() : fallback;
}

SymbolID runFormatterSymbolOf(const RenderPropertyList* list, SymbolID name, SymbolID fallback) {
    return list != nullptr ? symbolOr(list->getProperty(name), fallback) : fallback;
}

bool isScriptStyle(SymbolID s) {
    return s == kSuperscript || s == kSubscript;
}

// Copy on write. prepareRuns gives many runs the same base list, so a property written straight
// into it would change the other runs too. The clone is taken only while the list is shared, and
// run.style must not be null.
RenderPropertyList& ownStyle(TextRun& run) {
    if (run.style.use_count() > 1) run.style = run.style->clone(true);
    return const_cast<RenderPropertyList&>(*run.style);
}

// Asks the run's own property list for a width. Such a run skips case transforms, ligatures and
// the glyph kind pass, and formatRun gives its single glyph the width of the style instead.
bool hasOwnWidth(const TextRun& run) {
    const auto& own = run.style ? run.style->getProperties() : nullptr;
    return own && own->hasProperty(kRunFormatterWidth, false);
}

// The reader's ligature switch; on without a render context.
bool ligatureSwitch(const RenderPropertyList* style) {
    RenderDocSection* section = style != nullptr ? style->getRenderContext() : nullptr;
    const auto settings = section != nullptr ? section->getLayoutSettings() : nullptr;
    return !settings || settings->ligatures;
}

// The first text line of an object, searched depth-first through its children in order.
Container* firstLineOf(const Container& container) {
    for (auto it = container.childrenBegin(false); it != container.childrenEnd(false); ++it) {
        Container* child = *it;
        if (child == nullptr) continue;
        const int type = child->getContentType();
        if (type == kTextLineType || type == 2) return child;
        // These types are passed over together with everything inside them, so a line within one
        // of them cannot supply the object's baseline.
        if ((type >= 10 && type <= 14) || type == 16) continue;
        if (Container* found = firstLineOf(*child)) return found;
    }
    return nullptr;
}

// East Asian punctuation of a full em loses half of it: opening marks on their leading side,
// closing marks on their trailing side, middle dots a quarter on each.
void compressPunctuation(TextLayout& layout, TextRun& run, float em) {
    const UnicodeEntryArray& chars = *layout.characters;
    GlyphEntryVector& glyphArray = *layout.glyphs;
    for (int32_t c = run.firstChar; c <= run.lastChar; ++c) {
        const UnicodeEntry& entry = chars[static_cast<size_t>(c)];
        // Characters without an alignment class, without a glyph, or whose glyph index lies
        // outside the storage have nothing to compress.
        if (entry.punctuationAlignment == 0 || entry.glyph < 0 ||
            static_cast<uint32_t>(entry.glyph) >= glyphArray.capacity()) {
            continue;
        }
        GlyphEntry& e = glyphArray[static_cast<uint32_t>(entry.glyph)];
        // Only glyphs close to a full em are cut. This also keeps a second formatting from halving
        // twice: at an em of 20 an advance of 20 becomes 10, and 10 is below 18 the next time. An
        // em of 0, passed when there is no font, subtracts nothing.
        if (e.advance < 0.9f * em) continue;
        e.advance -= em / 2;
        e.naturalAdvance -= em / 2;
        // The advance is already half an em shorter; the cases choose which side of the cell gives
        // it up. At an em of 20, class 1 moves the glyph back 10 and starts its cell 10 later,
        // class 2 moves it back 5 and trims 5 from both ends, and class 3 leaves the glyph where
        // it is and ends the cell 10 earlier.
        switch (entry.punctuationAlignment) {
            case 1:
                e.offsetMain -= em / 2;
                e.cellStart += em / 2;
                break;
            case 2:
                e.offsetMain -= em / 4;
                e.cellStart += em / 4;
                e.cellEnd -= em / 4;
                break;
            case 3:
                e.cellEnd -= em / 2;
                break;
            default:
                break;
        }
    }
}

// The shift and baseline style an object takes: those of the element the paragraph keeps for
// it when the object follows the text, else the object's own.
struct ObjectBaseline {
    PropertyValue shift;
    SymbolID style = 0;
};

ObjectBaseline objectBaselineOf(TextLayout& layout, int32_t k,
                                const RenderPropertyList* objectStyle, bool aligned) {
    ObjectBaseline out;
    // An aligned object without a record or element counts as normal, while an unaligned one
    // without a style counts as null. The difference reaches objectDescent, where normal can take
    // the descent of the line and null cannot.
    if (aligned) {
        const InlineObjectRecord* record =
            layout.input != nullptr ? layout.input->findInlineObject(static_cast<uint32_t>(k))
                                    : nullptr;
        const qzsdk::__PropertyList* element = record != nullptr && record->structure
                                                   ? record->structure->getPropertyList().get()
                                                   : nullptr;
        out.shift = element != nullptr ? element->getProperty(kBaselineShift) : PropertyValue();
        out.style = element != nullptr
                        ? symbolOr(element->getProperty(kBaselineStyle), kRunFormatterNormal)
                        : kRunFormatterNormal;
    } else if (objectStyle != nullptr) {
        out.shift = objectStyle->getProperty(kBaselineShift);
        out.style = runFormatterSymbolOf(objectStyle, kBaselineStyle, kNull);
    } else {
        out.style = kNull;
    }
    return out;
}

// A missing style, an unset shift and a shift of zero all give 0 before a measure context is
// built. Otherwise the context carries the line height of the style's font.
float measuredShift(const PropertyValue& shift, const RenderPropertyList* style) {
    if (style == nullptr || shift.isUnset() || shift.asFloat() == 0.0f) return 0.0f;
    return asMeasure(shift, MeasureContext(style, style->getFontInfo().getLineHeight()));
}

// The ascent carried over the runs before the run, as the runs' baseline shifts were computed.
float ascentCarriedTo(const TextLayout& layout, const TextRun& run) {
    const uint32_t dropCapLines = layout.input != nullptr ? layout.input->getDropCapLines() : 0;
    float carried = 0;
    for (const TextRun& before : layout.runs) {
        if (&before == &run) break;
        carried = layout.carriedAscent(before, dropCapLines, carried);
    }
    return carried;
}

// A superscript or subscript object lifts or lowers its run as a nested span would: the run
// takes the style, a node of its own in the inline style tree and the shift that node gives.
void applyObjectScriptStyle(TextLayout& layout, TextRun& run, SymbolID value) {
    const SymbolID own = runFormatterSymbolOf(run.style.get(), kBaselineStyle, kRunFormatterNormal);
    const RenderDocSection* context = layout.style ? layout.style->getRenderContext() : nullptr;
    // A run that already has a baseline style takes a second one only where nested spans are
    // enabled.
    if (own != kRunFormatterNormal && !nestedSpanEnabled(context)) return;
    // Normal, superscript and subscript are replaced by the object's value. Another style, such as
    // top, stays on the run; the object's shift then comes from the new node alone, and
    // embeddedBaseline adds it back.
    if (own == kRunFormatterNormal || isScriptStyle(own)) {
        ownStyle(run).setProperty(kBaselineStyle, PropertyValue::fromSymbol(value), false);
    }
    if (!layout.rootStyleNode) return;
    // Formatting the run again (characters handed back) finds the node already there.
    const InlineStyleNode* had = run.inlineStyleNode;
    // The node counts as the same one only if it is a boundary, covers exactly this run's
    // characters and has the same script style. Without this test each new formatting would insert
    // another node over the same range.
    if (had != nullptr && had->boundary && had->start == static_cast<uint32_t>(run.firstChar) &&
        had->end == static_cast<uint32_t>(run.lastChar) && had->style &&
        runFormatterSymbolOf(had->style.get(), kBaselineStyle, 0) == value) {
        return;
    }
    std::shared_ptr<RenderPropertyList> node =
        layout.input != nullptr ? layout.input->createBookPropertyList(layout.frame) : nullptr;
    if (!node) node = std::make_shared<RenderPropertyList>(nullptr);
    node->setProperty(kBaselineStyle, PropertyValue::fromSymbol(value), false);
    // The node has to be in the tree before the run looks it up, and the run has to point at it
    // before its shift is computed, so these three steps keep their order.
    layout.rootStyleNode->insert(static_cast<uint32_t>(run.firstChar),
                                 static_cast<uint32_t>(run.lastChar), node, true, false);
    run.inlineStyleNode = layout.rootStyleNode->findNodeForRun(run, true);
    run.computeBaselineStyleShift(ascentCarriedTo(layout, run));
}

// How far the object reaches below the baseline: the descent of the line metrics when the
// run draws a line under it or is a link, or when both sit on the normal or subscript baseline.
float objectDescent(const TextRun& run, SymbolID objectBaseline, const LineMetrics& metrics) {
    const RenderPropertyList* style = run.style.get();
    const bool underlined =
        runFormatterSymbolOf(style, textsym::kUnderline, textsym::kNone) != textsym::kNone;
    const bool link = style != nullptr && !style->getProperty(textsym::kLinkTo).isUnset();
    const auto lowOrNormal = [](SymbolID s) { return s == kRunFormatterNormal || s == kSubscript; };
    // The fallback is null, not normal, so a run whose baseline style is unset fails this test.
    // Unless it is underlined or a link, its object then gets a descent of 0.
    if (underlined || link ||
        (lowOrNormal(runFormatterSymbolOf(style, kBaselineStyle, kNull)) &&
         lowOrNormal(objectBaseline))) {
        return -baselineOffset(metrics);
    }
    return 0.0f;
}

// The glyph of an object replacement character takes the size of the object that the input
// paragraph lays out for it.
void formatEmbeddedObject(TextLayout& layout, TextRun& run, int32_t k, GlyphEntry& glyph) {
    // Lays the object out through the input paragraph, then copies its measure into the glyph, the
    // run and the line metrics. The character is flagged as detached when the layout reports the
    // object as annotated, and an annotated object takes no room in the line.
    UnicodeEntry& entry = (*layout.characters)[static_cast<size_t>(k)];
    bool annotated = false;
    Container* object = nullptr;
    LineMetrics metrics;
    if (layout.input != nullptr) {
        const auto runStyle = std::const_pointer_cast<RenderPropertyList>(run.style);
        // The metrics at the character are gathered before the object exists, because its creation
        // needs the baseline offset taken from them. objectDescent uses the same metrics further
        // down.
        layout.lineMetrics->collect(k, k, metrics, false);
        object = layout.input->initializeInlineObject(layout.layoutState.lock().get(),
                                                      static_cast<uint32_t>(k),
                                                      baselineOffset(metrics), runStyle, annotated);
    }
    if (annotated) entry.flags |= kDetachedObject;
    if (object == nullptr) {
        // Without an object the glyph has no advance, and its cell starts far beyond its end, so
        // it spans nothing. The message is left out for annotated objects, for which having no
        // container here is not an error.
        glyph.advance = glyph.naturalAdvance = 0;
        glyph.cellStart = FLT_MAX;
        glyph.cellEnd = FLT_MIN;
        if (!annotated) std::printf("QZ-ERROR:   Embedded object not found in formatRun\n");
        return;
    }
    const bool textObject = object->getContentType() == kTextContentType;
    if (textObject) entry.flags |= kTextContainerObject;
    const RenderPropertyList* objectStyle = object->getPropertyList().get();
    const bool horizontal = !layout.typography || !layout.typography->vertical;
    // An object follows the text only if the line is horizontal, the object does not float, and
    // its own writing mode is horizontal or unset. Missing typography counts as horizontal.
    const bool aligned =
        horizontal && objectStyle != nullptr && objectStyle->getProperty(kFloat).isUnset() &&
        runFormatterSymbolOf(objectStyle, kRunFormatterWritingMode, kRunFormatterHorizontalTb) ==
            kRunFormatterHorizontalTb;
    run.objectAlignedWithText = aligned ? 1 : 0;
    const ObjectBaseline baseline = objectBaselineOf(layout, k, objectStyle, aligned);
    run.raise = measuredShift(baseline.shift, objectStyle) + (aligned ? run.raise : 0.0f);
    run.baselineStyle = baseline.style;

    const SymbolID objectValue = runFormatterSymbolOf(objectStyle, kBaselineStyle, 0);
    // Top and bottom are copied onto the run's own style. Superscript and subscript take the
    // longer way through the style tree, and only for objects that are not text containers.
    if (objectValue == kTop || objectValue == kBottom) {
        ownStyle(run).setProperty(kBaselineStyle, PropertyValue::fromSymbol(objectValue), false);
    } else if (isScriptStyle(objectValue) && !textObject) {
        applyObjectScriptStyle(layout, run, objectValue);
    }
    const Rectangle margin = object->getMarginRect();
    run.objectHeight = margin.height;
    glyph.advance = glyph.naturalAdvance = glyph.cellEnd = annotated ? 0.0f : margin.width;
    const float d = objectDescent(run, baseline.style, metrics);
    // Has to come after the alignment flag and the script style are settled: embeddedBaseline
    // returns 0 for a run that is not aligned and may add the baseline shift that
    // applyObjectScriptStyle has just computed.
    run.objectBaseline = layout.embeddedBaseline(object, run);
    const float runShift = measuredShift(
        run.style ? run.style->getProperty(kBaselineShift) : PropertyValue(), run.style.get());
    // The two measures are the height left above the descent and the lower of the raise and the
    // descent less the object's baseline. A height of 40 with a descent of 5 and no shift gives
    // 35; with a raise of 0 and an object baseline of 8 the second is min(0, -3) = -3.
    layout.lineMetrics->setAt(k, baseline.style, margin.height - d + runShift,
                              std::min(run.raise, d - run.objectBaseline), annotated ? 1 : 2);
}

// The groups of a run's glyphs in glyph order, as the cluster lookup over the whole arrays
// finds them: the character a glyph belongs to is carried over interior clusters from the
// cluster before, and a character whose predecessor does not link to it starts its group, so
// only the rest need the group search. Valid while the links stay as they are; forget() after
// anything that may touch them.
class RunGroupWalk {
  public:
    // Whether the group table covers these arrays is asked once, here. formatRuns clears the table
    // before it shapes and builds it at its end, so the walk does without it there, while a later
    // refreshGlyphRange can use it.
    RunGroupWalk(const UnicodeEntryArray& chars, const GlyphEntryVector& glyphs)
        : chars_(chars),
          glyphs_(glyphs),
          tabled_(glyphs.groups.answersFor(std::to_address(chars.begin()),
                                           std::to_address(chars.end()), glyphs.count)) {}

    // The character that glyph cluster g names, directly or over interior clusters; -1 for
    // none. Asked for the run's glyphs in increasing order.
    int32_t ownerOf(int32_t g) {
        const auto count = static_cast<int32_t>(glyphs_.count);
        if (g < 0 || g >= count) return -1;
        const GlyphEntry* clusters = glyphs_.data();
        int32_t owner = clusters[g].cluster;
        // A cluster of -1 continues the one before it: clusters 7, -1, -1, 8 belong to characters
        // 7, 7, 7, 8. If the glyph before was the last one asked for, its owner is reused;
        // otherwise the loop walks back to the head of the cluster.
        if (owner == -1 && g > 0) {
            if (previous_ == g - 1) {
                owner = previousOwner_;
            } else {
                int32_t k = g;
                while (k > 0 && clusters[k].cluster == -1) --k;
                owner = clusters[k].cluster;
            }
        }
        // The owner is remembered before the range check, so interior clusters that follow inherit
        // the raw value and are checked in their own turn.
        previous_ = g;
        previousOwner_ = owner;
        return owner >= 0 && static_cast<size_t>(owner) < chars_.size() ? owner : -1;
    }
    // The first character of the group of glyph g, whose owner is c.
    int32_t firstCharOf(int32_t g, int32_t c) {
        // A glyph without an owner answers character 0, so the caller can index the characters
        // without a test of its own. The paragraph must therefore have at least one character.
        if (c < 0) return 0;
        if (!tabled_ && (c == 0 || !linksToNext(chars_, glyphs_, c - 1))) return c;
        return groupOf(g, c).firstChar;
    }
    // The group of glyph g, whose owner is c.
    CharacterGroup groupOf(int32_t g, int32_t c) {
        if (c < 0) return CharacterGroup{0, 0, g, g, kOneToOne};
        // Glyphs of one character follow each other, so remembering the last group spares a search
        // for each further glyph of the same cluster.
        if (c != knownChar_) {
            known_ = findGroupOfCharacter(c, chars_, {0, static_cast<int32_t>(chars_.size()) - 1},
                                          glyphs_, {0, static_cast<int32_t>(glyphs_.count) - 1});
            knownChar_ = c;
        }
        return known_;
    }
    // Clearing previous_ is enough to drop the remembered owner, since that is read only when
    // previous_ is the glyph just before. Glyph 0 cannot match the -1 by accident, because ownerOf
    // also asks for g > 0.
    void forget() {
        knownChar_ = -1;
        previous_ = -1;
    }

  private:
    const UnicodeEntryArray& chars_;
    const GlyphEntryVector& glyphs_;
    const bool tabled_;
    int32_t previous_ = -1;
    int32_t previousOwner_ = -1;
    int32_t knownChar_ = -1;
    CharacterGroup known_;
};

// Decides each glyph by the first character of its group, not by the character it belongs to. The
// order of the cases matters: line ends and objects are taken out before the control test, and
// what remains keeps its shaped glyph.
void fixGlyphKinds(TextLayout& layout, TextRun& run, fontaccess::FontInstance& font) {
    UnicodeEntryArray& chars = *layout.characters;
    GlyphEntryVector& glyphArray = *layout.glyphs;
    RunGroupWalk groups(chars, glyphArray);
    for (int32_t g = run.firstGlyph; g <= run.lastGlyph; ++g) {
        GlyphEntry& e = glyphArray[static_cast<uint32_t>(g)];
        const int32_t owner = groups.ownerOf(g);
        const int32_t k = groups.firstCharOf(g, owner);
        const uint32_t ch = chars[static_cast<size_t>(k)].codePoint;
        // Line ends and the null character draw nothing. Only the glyph id changes here; the
        // advance stays as shaping left it.
        if (ch == 0 || ch == 0x0A || ch == 0x0D) {
            e.glyphId = GlyphEntry::kNoGlyph;
        } else if (ch == kRunFormatterObjectReplacement) {
            formatEmbeddedObject(layout, run, k, e);
            // The object is drawn by its own container, so the glyph becomes a space that only
            // holds the room set by formatEmbeddedObject.
            e.glyphId = static_cast<int32_t>(font.getSpaceGlyph());
            groups.forget();  // laying the object out may reach back into the paragraph
        } else if ((ch < 0x20 || ch >= 0x7F) &&  // printable ASCII is neither
                   u_hasBinaryProperty(static_cast<UChar32>(ch),
                                       UCHAR_DEFAULT_IGNORABLE_CODE_POINT) &&
                   u_iscntrl(static_cast<UChar32>(ch)) &&
                   g == groups.groupOf(g, owner).firstCluster) {
            // Applies to invisible format characters such as the soft hyphen U+00AD or the zero
            // width joiner U+200D when one begins a group. Only the first glyph of that group is
            // hidden; any others go through the case below.
            e.glyphId = GlyphEntry::kNoGlyph;
            e.advance = e.naturalAdvance = 0;
        } else if (e.glyphId != GlyphEntry::kNoGlyph) {
            // A character no font could show gets the width of glyph 0, the missing-glyph box, so
            // the box has its room. White space keeps the advance it has, as no box is wanted for
            // it.
            if (e.glyphId == GlyphEntry::kMissingGlyph &&
                !u_isUWhiteSpace(static_cast<UChar32>(ch))) {
                e.advance = e.cellEnd = font.glyphAdvance(0);
            }
            // The natural advance is what refreshGlyphRange goes back to after a line has changed
            // the advance, so it is recorded once the final value is known.
            e.naturalAdvance = e.advance;
        }
    }
}

}  // namespace

// Builds the runs anew (rebuild), or gives the runs from an offset on a fresh base style, then
// splits and styles them. Baseline shifts, line heights, line metrics and the drop cap node are
// worked out only from offset 0. Glyphs are not touched; formatRuns shapes the runs afterwards.
void TextLayout::prepareRuns(uint32_t from, bool rebuild) {
    if (!characters || !glyphs || !style) return;
    std::shared_ptr<RenderPropertyList> base =
        input != nullptr ? input->createBookPropertyList(nullptr) : nullptr;
    if (!base) base = std::make_shared<RenderPropertyList>(nullptr);
    base->setParent(style);
    const PropertyValue combine = style->getProperty(kTextCombine);
    if (!combine.isUnset()) base->setProperty(kTextCombine, combine, false);

    const auto count = static_cast<int32_t>(characters->size());
    LanguageSettings settings;
    settings.language = language ? language->getRecord() : Language::getDefault();
    settings.hyphenation.languageCode = settings.language->getCode();
    if (rebuild) {
        runs.clear();
        // The language's pooled iterators (the paragraph takes them again right after).
        std::unique_ptr<BreakIteratorSet> iterators = BreakIteratorSet::acquire(*settings.language);
        if (icu::BreakIterator* breaks = iterators->getCharacterIterator()) {
            markGraphemeClusters(*breaks, *characters);
            // The iterator goes back to the pool, so it is given an empty text and does not keep
            // referring to this paragraph's characters.
            breaks->setText(icu::UnicodeString());
        }
        BreakIteratorSet::release(std::move(iterators));
        int32_t n = 0;
        // The drop cap gets a run of its own with a copy of the saved style, and the body run
        // starts after it. The count is cut to the text: a drop cap of 3 in a paragraph of 2
        // characters covers both and leaves no body run.
        if (firstLineCount > 0 && input != nullptr && input->getDropCapChars() > 0 && savedStyle) {
            n = std::min<int32_t>(static_cast<int32_t>(input->getDropCapChars()), count);
            runs.emplace_back(glyphs, characters, &settings, savedStyle->clone(true), 0, 0, n - 1);
        }
        if (n < count) runs.emplace_back(glyphs, characters, &settings, base, 0, n, count - 1);
        if (input == nullptr || !input->usesModelWordIteration()) {
            itemizeBidi();
            itemizeScripts();
        }
    } else {
        for (TextRun& run : runs) {
            // While first-line styling is in use, only runs that begin at or after the offset are
            // restyled; otherwise a run that reaches past it is too. With an offset of 10, a run
            // over 5 to 20 keeps its style in the first case and loses it in the second.
            const bool remaining = firstLineCount > 0 ? run.firstChar >= static_cast<int32_t>(from)
                                                      : run.lastChar > static_cast<int32_t>(from);
            if (!remaining) continue;
            run.style = base;
            run.style->getFontInfo().reset();
            run.fixedWidthState = -1;
        }
    }
    // Hard breaks are cut first, so the spans and the orientation pass work on runs that do not
    // cross a line end.
    splitAtHardLineBreaks(*this);
    applyStyleSpans(static_cast<int32_t>(from), false);
    if (typography && typography->vertical) itemizeOrientation();
    if (from == 0) {
        resolveRunStyleNodes();
        const uint32_t dropCapLines = input != nullptr ? input->getDropCapLines() : 0;
        float carried = 0;
        // Goes through the runs in text order, because each shift is measured against the ascent
        // carried over from the runs before it.
        for (TextRun& run : runs) {
            resolvedRun(run).computeBaselineStyleShift(carried);
            carried = carriedAscent(run, dropCapLines, carried);
        }
        // The heights are fitted before the line metrics are built, since the metrics are taken
        // from the runs and their styles.
        fitRunLineHeights();
        lineMetrics->build(input, style, runs, count);
        const DropCapScale scale = computeDropcapScale();
        const uint32_t dropCapChars = input != nullptr ? input->getDropCapChars() : 0;
        if (rebuild && dropCapChars > 0 && rootStyleNode) {
            addDropCapNode(dropCapChars, scale);
        }
    }
    // Needed again even from offset 0: the drop cap node may have entered the tree since the first
    // pass, and the runs must find it. From a later offset this is the only pass.
    resolveRunStyleNodes();
}

// The node covers characters 0 to dropCapChars - 1, so the count must be at least 1; an unsigned 0
// would wrap around. When the first child is the first-line node, the drop cap goes inside it,
// because it belongs to the first line.
void TextLayout::addDropCapNode(uint32_t dropCapChars, const DropCapScale& scale) {
    InlineStyleNode* target = rootStyleNode.get();
    if (firstLineStyle && !target->children.empty() && target->children.front()->isFirstLineStyle) {
        target = target->children.front().get();
    }
    target->addDropCapNode(dropCapChars - 1, scale.scale, scale.marginProperty, scale.marginValue,
                           savedStyle ? savedStyle : style);
}

void splitAtHardLineBreaks(TextLayout& layout) {
    TextLayout::Runs& runs = layout.runs;
    for (size_t i = 0; i < runs.size(); ++i) {
        const TextRun& run = runs[i];
        const UnicodeEntryArray& chars = *run.characters;
        // The last character is left out, since a break there already ends its run; this also
        // keeps c + 1 inside the run. A return followed by a line feed stays with it: in "a",
        // return, line feed, "b" the cut falls after index 2, giving 0 to 2 and 3 to 3.
        for (int32_t c = run.firstChar; c < run.lastChar; ++c) {
            const uint32_t code = chars[static_cast<size_t>(c)].codePoint;
            const bool lineFeed = code == 0x0A;
            const bool loneReturn =
                code == 0x0D && chars[static_cast<size_t>(c + 1)].codePoint != 0x0A;
            if (lineFeed || loneReturn) {
                auto it = runs.begin() + static_cast<std::ptrdiff_t>(i);
                // Isolating the range changes the run list, so run may no longer be valid and the
                // scan stops at once. The rest of the text is now a later run, which the outer
                // loop reaches next.
                layout.isolateRunRange(it, run.firstChar, c);
                break;
            }
        }
    }
}

// Shapes and formats the runs that start at or after the offset, one after another, each taking
// its glyphs right behind those of the run before. A negative last means no limit; otherwise the
// work stops at the first run that starts after it.
void TextLayout::formatRuns(uint32_t from, int32_t last) {
    if (!characters || !glyphs) return;
    // The group table describes the old links between characters and glyphs. It is dropped before
    // the first glyph is rewritten, so lookups during shaping do not get stale groups.
    glyphs->groups.reset();
    int32_t c = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].firstChar < static_cast<int32_t>(from)) {
            // Runs before the offset keep their glyphs; they only tell where the next free glyph
            // is.
            c = runs[i].lastGlyph + 1;
            continue;
        }
        if (last >= 0 && runs[i].firstChar > last) break;
        {
            TextRun& run = runs[i];
            (*characters)[static_cast<size_t>(run.firstChar)].glyph = c;
            // The slot may lie just past the present storage, so room is made before it is
            // written.
            glyphs->reserveEntries(static_cast<uint32_t>(c + 1));
            (*glyphs)[static_cast<uint32_t>(c)].cluster = run.firstChar;
            run.firstGlyph = c;
            if (run.isObjectRun()) run.lastGlyph = c;
            resolvedRun(run);
        }
        // Emptied for each run, so text transformed for one run is not left there when the next is
        // shaped.
        caseBuffer = CaseTransformBuffer();
        if (!hasOwnWidth(runs[i])) {
            const RenderPropertyList* runStyle = runs[i].style.get();
            const bool transform =
                runStyle != nullptr && (!runStyle->getProperty(kTextTransform).isUnset() ||
                                        !runStyle->getProperty(kGlyphTransform).isUnset());
            if (transform) {
                auto it = runs.begin() + static_cast<std::ptrdiff_t>(i);
                transformRunCase(it);
                if (runFormatterSymbolOf(runStyle, kGlyphTransform, 0) == kSmallCaps) {
                    selectSmallCaps(it);
                    if (input != nullptr) lineMetrics->updateForRun(*input, *it);
                }
                // The case transform takes the iterator by reference and may move it, so the index
                // is read back from it before runs[i] is used again.
                i = static_cast<size_t>(it - runs.begin());
            }
            applyLigatureRule(runs[i]);
        }
        MissingGlyphReport report;
        shapeRun(runs[i], report);
        if (report.first >= 0) {
            auto it = runs.begin() + static_cast<std::ptrdiff_t>(i);
            const TextRun& run = *it;
            fallbackRun(it, report, run.firstChar, run.lastChar, run.firstGlyph, run.lastGlyph);
            fallbackUsed = true;
            // The run keeps its index: its first piece stays here, the later pieces follow and
            // are formatted in turn.
        }
        // Comes after the fallback, because a different font may have been chosen for the run and
        // its line metrics have to match that font.
        if (input != nullptr) lineMetrics->updateForRun(*input, runs[i]);
        formatRun(runs[i]);
        c = runs[i].lastGlyph + 1;
    }
    // Cuts the count to the glyphs reached. After an early stop at last, the glyphs of later runs
    // no longer count.
    glyphs->count = static_cast<uint32_t>(std::max(c, 0));
    caseBuffer = CaseTransformBuffer();
    // The links are final until the next formatting: the line walks look groups up by index.
    glyphs->groups.build(*characters, *glyphs);
}

// Adds liga and clig when the style and the reader allow ligatures, unless positive letter
// spacing of more than 0.05 em would pull a proportional font's ligatures apart.
void applyLigatureRule(TextRun& run) {
    if (!run.style) return;
    const PropertyValue value = run.style->getProperty(kLigatures);
    // An unset property counts as on, but the reader's switch can still turn ligatures off. The
    // function only adds bits, so features set on the run earlier stay.
    const bool enabled = (value.isUnset() || value.asBool()) && ligatureSwitch(run.style.get());
    if (!enabled) return;
    RunFontInfo& info = run.style->getFontInfo();
    if (!info.isMonospace()) {
        const float size = run.getFontSize();
        // At a size of 20 the limit is 1: a spacing of 1.2 stops the ligatures, while 0.8 or a
        // negative spacing keeps them.
        if (run.letterSpacing > 0 && run.letterSpacing > 0.05f * size) return;
    }
    auto set = fontaccess::OpenTypeFeatures(run.featureFlags);
    set |= fontaccess::featureBit(HB_TAG('l', 'i', 'g', 'a'));
    set |= fontaccess::featureBit(HB_TAG('c', 'l', 'i', 'g'));
    run.featureFlags = static_cast<uint64_t>(set);
}

void TextLayout::formatRun(TextRun& run) {
    // A run that has not been shaped yet, or has no glyphs, is left alone.
    if (!characters || !glyphs || run.firstGlyph < 0 || run.lastGlyph < run.firstGlyph) return;
    GlyphEntryVector& glyphArray = *glyphs;
    const auto font = run.getFontInstance();
    if (hasOwnWidth(run)) {
        if (run.firstGlyph == run.lastGlyph) {
            const MeasureContext context(style.get(), input != nullptr ? input->queryFrame() : 0);
            float width = asMeasure(run.style->getProperty(kRunFormatterWidth), context);
            const PropertyValue left = run.style->getProperty(kRunFormatterLeft);
            // The left offset becomes part of the advance: a width of 100 with a left of 20 gives
            // 120, so the text after it starts beyond both.
            if (!left.isUnset()) width += asMeasure(left, context);
            GlyphEntry& e = glyphArray[static_cast<uint32_t>(run.firstGlyph)];
            e.advance = e.naturalAdvance = e.cellEnd = width;
        }
    } else {
        if (!font) {
            std::printf("QZ-ERROR:   CurrentFont null: %s:%d\n", kRunFormatterSourcePath, 1774);
            return;
        }
        fixGlyphKinds(*this, run, *font);
    }
    // Must follow fixGlyphKinds, which can replace an advance and would undo the compression. A
    // run without a font passes an em of 0 and keeps its advances.
    compressPunctuation(*this, run, font ? font->getSize() : 0.0f);
    for (int32_t g = run.firstGlyph; g <= run.lastGlyph; ++g) {
        GlyphEntry& e = glyphArray[static_cast<uint32_t>(g)];
        // Saved last, so the copies hold the cell as the kind pass and the compression left it.
        e.savedCellStart = e.cellStart;
        e.savedCellEnd = e.cellEnd;
    }
}

}  // namespace qz

namespace qz {

// Puts the natural advances back before formatting again. The order matters, because formatRun
// takes the present advance as the natural one, and a width stretched for a line would otherwise
// become permanent.
void TextLayout::refreshGlyphRange(int32_t first, int32_t last) {
    if (!glyphs) return;
    const int32_t end = std::min<int32_t>(last, static_cast<int32_t>(glyphs->count) - 1);
    for (int32_t g = std::max(first, 0); g <= end; ++g) {
        GlyphEntry& e = (*glyphs)[static_cast<uint32_t>(g)];
        e.advance = e.naturalAdvance;
    }
    for (TextRun& run : runs) {
        if (run.lastGlyph >= first && run.firstGlyph <= last) formatRun(run);
    }
}

void TextLayout::returnCharacters(int32_t first, int32_t end) {
    // The end is exclusive: with the next character at 50, handing back 30 to 50 makes 30 the next
    // one again. One call takes back one line.
    nextChar -= end - first;
    linesLaidOut -= 1;
    linePending = false;
    refreshGlyphRange(first, end);
}

// Superscripts are skipped so that the text after them is not measured against their small font:
// after ascents of 16 and a superscript's 10, the next run still gets 16. A run without a font
// passes the value on, and so does each run under a drop cap of two or more lines.
float TextLayout::carriedAscent(const TextRun& run, uint32_t dropCapLines, float carried) const {
    const auto font = run.getFontInstance();
    if (!font || dropCapLines >= 2) return carried;
    if (runFormatterSymbolOf(run.style.get(), kBaselineStyle, 0) == kSuperscript) return carried;
    return font->getAscent();
}

float TextLayout::embeddedBaseline(Container* container, const TextRun& run) const {
    if (container == nullptr || !run.objectAlignedWithText) return 0.0f;
    const RenderPropertyList* objectStyle = container->getPropertyList().get();
    const SymbolID objectBaseline =
        runFormatterSymbolOf(objectStyle, kBaselineStyle, kRunFormatterNormal);
    // Top, bottom and other styles do not line the object up by its text, so there is no inner
    // baseline to report.
    if (objectBaseline != kRunFormatterNormal && !isScriptStyle(objectBaseline)) return 0.0f;
    Container* line = firstLineOf(*container);
    if (line == nullptr) return 0.0f;
    const Rectangle lineBox =
        Container::transformRectToAncestor(line, container, line->getMarginRect());
    // Stays 0 when the line found is of the other accepted type, 2; the bottom edge of that box
    // then serves as the baseline.
    float distance = 0.0f;
    if (line->getContentType() == kTextLineType) {
        if (const auto* textLine = dynamic_cast<const TextLine*>(line)) {
            distance = textLine->getBaseline();
        }
    }
    // Height from the object's bottom edge up to the baseline of its first line. With a height of
    // 60, a first line ending at 20 and a baseline 5 above that end, the result is 60 - 20 + 5 =
    // 45.
    float result = container->getMarginRect().height - lineBox.bottom() + distance;
    const SymbolID own = runFormatterSymbolOf(run.style.get(), kBaselineStyle, kRunFormatterNormal);
    // This is the case in which applyObjectScriptStyle left the run's own style in place and gave
    // it only the node, so the node's shift is added here.
    if (own != kRunFormatterNormal && !isScriptStyle(own) && isScriptStyle(objectBaseline)) {
        result += run.baselineStyleShift;
    }
    return result;
}

void TextLayout::fitRunLineHeights() {
    if (input == nullptr || !style) return;
    const float h = input->getContentHeight();
    const float s = input->getSpaceBefore();
    RenderDocSection* section = style->getRenderContext();
    // Written as a negated comparison so that a height that is not a number also ends the method.
    if (!(h > 0) || section == nullptr) return;
    // Stands for the line height factor when the section has none, has auto, or has a value that
    // is no number.
    float m = 1.3f;
    if (const auto& sectionStyle = section->getPropertyList()) {
        const PropertyValue v = sectionStyle->getProperty(kLineHeight);
        if (!(v.getKind() == PropertyValue::kSymbol && v.getPayload() == kRunFormatterAuto) &&
            v.isNumber()) {
            m = v.asFloat();
        }
    }
    for (TextRun& run : runs) {
        if (!run.style) continue;
        const PropertyValue v = run.style->getProperty(kLineHeight);
        const bool inLines = v.isFloat() && (v.getKind() & 0xFF) == kLineUnitCode;
        if (!inLines || !(v.asFloat() > 1.0f)) continue;
        // Only a run whose line would not fit the content height together with the space before it
        // is changed.
        if (!(run.style->getFontInfo().getLineHeight() + s > h)) continue;
        const float size = run.getFontSize();
        if (!(size > 0) || !(m > 0)) continue;
        // Turns the room left into line units: a height of 100, a space of 10, a size of 20 and a
        // factor of 1.5 give 90 / 30 = 3. The floor of 1 holds even when the space before takes up
        // the whole height.
        const float fitted = std::max((h - s) / (size * m), 1.0f);
        ownStyle(run).setProperty(kLineHeight, PropertyValue::fromFloat(fitted, PropertyValue::lh),
                                  false);
        // The font info still holds the line height worked out from the old value, so it is
        // cleared to be computed again.
        run.style->getFontInfo().reset();
    }
}

}  // namespace qz
