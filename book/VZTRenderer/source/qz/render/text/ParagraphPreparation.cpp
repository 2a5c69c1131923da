// Preparing a paragraph for line layout: the first-line style, runs formatted, break
// opportunities and cluster classes marked, the justifier and break iterators acquired, ruby
// groups flagged with their annotations, emphasis marks collected, and the paragraph's style
// spans applied to the runs through the inline style tree.
#include <unicode/uchar.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "model/EventsData.h"
#include "model/Paragraph.h"
#include "model/Structure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/base/RenderLog.h"
#include "qz/render/text/BreakIteratorSet.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/render/text/InputParagraph.h"
#include "qz/render/text/Justifier.h"
#include "qz/render/text/TateChuYoko.h"
#include "qz/render/text/TextAnnotation.h"
#include "qz/render/text/TextFrame.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLayoutSymbols.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

// U+FFFC, the code point classifyClusters looks for in a run of a single character; together with
// a text-combine style it makes that run one upright unit with a class of its own.
constexpr uint32_t kParagraphPreparationObjectReplacement = 0xFFFC;
constexpr int kTateChuYokoClass = 50;
// A cluster the justifier puts in this class is moved to the next one, 47, when its first
// character does not carry kClusterEnd.
constexpr int kParagraphPreparationOpportunityClass = 46;
constexpr int kOpportunityInsideCluster = 47;

constexpr qzsdk::SymbolID kFirstLineStyle = qzsdk::qzSymbol("qz.first_line_style");
constexpr qzsdk::SymbolID kFirstLineStyleType = qzsdk::qzSymbol("qz.first_line_style_type");
constexpr qzsdk::SymbolID kNumberOfLines = qzsdk::qzSymbol("qz.number_of_lines");
constexpr qzsdk::SymbolID kPercentage = qzsdk::qzSymbol("qz.percentage");
constexpr qzsdk::SymbolID kStyleName = qzsdk::qzSymbol("style_name");
constexpr qzsdk::SymbolID kStorylineContent = qzsdk::qzSymbol("PRIVATE_is_storyline_content");
constexpr qzsdk::SymbolID kTextEmphasisStyle = qzsdk::qzSymbol("text_emphasis_style");

// The mark of a text_emphasis_style symbol in horizontal and in vertical text.
struct EmphasisMark {
    // Compared with the symbol's payload. The two columns differ just for "filled" and "open",
    // which turn into sesame marks in vertical text; the other rows give the same mark both ways.
    qzsdk::SymbolID value;
    const char* horizontal;
    const char* vertical;
};
constexpr EmphasisMark kEmphasisMarks[] = {
    {qzsdk::qzSymbol("filled"), "\u2022", "\uFE45"},
    {qzsdk::qzSymbol("open"), "\u25E6", "\uFE46"},
    {qzsdk::qzSymbol("filled_dot"), "\u2022", "\u2022"},
    {qzsdk::qzSymbol("open_dot"), "\u25E6", "\u25E6"},
    {qzsdk::qzSymbol("filled_circle"), "\u25CF", "\u25CF"},
    {qzsdk::qzSymbol("open_circle"), "\u25CB", "\u25CB"},
    {qzsdk::qzSymbol("filled_double_circle"), "\u25C9", "\u25C9"},
    {qzsdk::qzSymbol("open_double_circle"), "\u25CE", "\u25CE"},
    {qzsdk::qzSymbol("filled_triangle"), "\u25B2", "\u25B2"},
    {qzsdk::qzSymbol("open_triangle"), "\u25B3", "\u25B3"},
    {qzsdk::qzSymbol("filled_sesame"), "\uFE45", "\uFE45"},
    {qzsdk::qzSymbol("open_sesame"), "\uFE46", "\uFE46"},
};

// The number of code points of UTF-8 text.
int32_t codePointCount(const std::string& text) {
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): U+2022 is stored as E2 80
    // A2 and counts as 1. Callers subtract one to get an inclusive last index, so they rule out
    // empty text first.
    int32_t count = 0;
    for (unsigned char byte : text) count += (byte & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

// The characters [first, last] of a style span inside a paragraph of n characters; false when
// the span has no scalar range.
bool spanRange(const StyleSpan& span, int32_t n, int32_t& first, int32_t& last) {
    // Both ends are inclusive and clamped to the paragraph. With n = 10, a span at 8 of length 5
    // gives 8..9. The outputs are left untouched when the result is false.
    if (!span.event || span.event->getOffset().kind() != qzsdk::ElementOffset::Scalar) {
        return false;
    }
    const uint64_t start = span.event->getOffset().value();
    const uint64_t count = span.event->getLength().value();
    // This also rejects an empty paragraph, so n - 1 below cannot go negative.
    if (start >= static_cast<uint64_t>(n)) return false;
    // A zero-length span counts as covering the character at its start: start 5, count 0 gives
    // 5..5, where start + count - 1 would give 4, or wrap around at start 0.
    const uint64_t end = count == 0 ? start : start + count - 1;
    first = static_cast<int32_t>(start);
    last = static_cast<int32_t>(std::min<uint64_t>(end, static_cast<uint64_t>(n - 1)));
    return true;
}

// The style's font_family text, lower-cased ("" when it has none).
std::string lowerFamilyOf(const RenderPropertyList& style) {
    const qzsdk::PropertyValue value = style.getProperty(layoutsym::kFontFamily);
    if (!value.isString()) return {};
    int length = 0;
    const auto& properties = style.getProperties();
    // The string may live in the list's string table, so the table is passed along; the text comes
    // with an explicit length and is copied by that length.
    const char* text =
        value.asRawString(properties ? properties->getStringTable() : nullptr, length);
    if (text == nullptr || length <= 0) return {};
    std::string out(text, static_cast<size_t>(length));
    // The cast to unsigned char is required: std::tolower is undefined for negative values, which
    // bytes of non-ASCII text would be where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The ruby text of a ruby element, as UTF-8.
std::string rubyTextOf(qzsdk::IStructure& ruby) {
    // Paragraphs are joined with nothing between them, so the annotation becomes a single run of
    // text. An empty result makes markRubyRanges leave the base without an annotation.
    std::string text;
    for (const auto& paragraph : ruby.getParagraphs()) {
        if (!paragraph) continue;
        const qzds::SharedUnicodeBuf& buffer = paragraph->getText();
        const unsigned char* bytes = buffer.getRawData();
        if (bytes != nullptr)
            text.append(reinterpret_cast<const char*>(bytes), buffer.byteLength());
    }
    return text;
}

// The mark text_emphasis_style asks for (empty for none or an invalid value).
std::string emphasisMarkOf(const RenderPropertyList& markStyle, bool vertical) {
    // An unset value and "none" give no mark silently; an unknown symbol or another type of value
    // also gives none, but is logged when level 2 is enabled. A string value is used as it stands
    // and may hold several code points, so callers have to count them.
    const qzsdk::PropertyValue value = markStyle.getProperty(kTextEmphasisStyle);
    if (value.isUnset()) return {};
    if (value.isSymbol()) {
        const qzsdk::SymbolID id = value.getPayload();
        if (id == qzsdk::qzSymbol("none")) return {};
        for (const EmphasisMark& mark : kEmphasisMarks) {
            if (mark.value == id) return vertical ? mark.vertical : mark.horizontal;
        }
        if (isLogLevelEnabled(2)) {
            std::printf("QZ-ERROR:   %s(): Invalid value text_emphasis_style = %d\n",
                        "emphasisEnumToString", static_cast<int>(id));
        }
        return {};
    }
    if (value.isString()) {
        int length = 0;
        const auto& properties = markStyle.getProperties();
        const char* text =
            value.asRawString(properties ? properties->getStringTable() : nullptr, length);
        if (text == nullptr || length <= 0) return {};
        return std::string(text, static_cast<size_t>(length));
    }
    if (isLogLevelEnabled(2)) {
        std::printf("QZ-ERROR:   %s(): Invalid type text_emphasis_style = %d\n",
                    "getEmphasisStringFromProp", static_cast<int>(value.getKind()));
    }
    return {};
}

// Letters, digits, symbols and ideographs take marks; spaces, controls and punctuation do
// not.
bool takesEmphasisMark(uint32_t codePoint);

// One emphasis annotation per character of [first, last] that takes a mark and has none yet;
// the mark paragraphs are shared through the cache.
void addEmphasisMarks(TextLayout& layout, int32_t first, int32_t last,
                      const std::shared_ptr<const RenderPropertyList>& markStyle,
                      TextAnnotationPara::Cache& cache) {
    // The writing direction is settled once for the whole range; a layout without typography
    // counts as horizontal.
    const bool vertical = layout.typography && layout.typography->vertical;
    const std::string mark = emphasisMarkOf(*markStyle, vertical);
    if (mark.empty()) return;
    const int32_t markLength = codePointCount(mark);
    UnicodeEntryArray& chars = *layout.characters;
    for (int32_t c = first; c <= last; ++c) {
        UnicodeEntry& e = chars[static_cast<size_t>(c)];
        // The flag makes the first caller win, so a character gets at most one mark while the flag
        // stands. Ruby bases carry the same flag from markRubyBase and are passed over here too.
        if (e.has(kEmphasisMark) || !takesEmphasisMark(e.codePoint)) continue;
        auto list = layout.annotationStyleOver(markStyle, true);
        auto para = TextAnnotationPara::getEmphasisParagraph(&cache, list, mark);
        // The annotation covers one base character (c..c) and the mark's code points 0..markLength
        // - 1, both inclusive.
        layout.annotations.push_back(
            TextAnnotation::create(std::move(para), vertical, c, c, 0, markLength - 1, true));
        e.flags |= kEmphasisMark;
    }
}

// Decides by Unicode general category. '+' is a math symbol and takes a mark, '-' is dash
// punctuation and does not. Categories not listed, such as combining marks, fall to the default
// and take one.
bool takesEmphasisMark(uint32_t codePoint) {
    switch (u_charType(static_cast<UChar32>(codePoint))) {
        case U_UNASSIGNED:
        case U_SPACE_SEPARATOR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_DASH_PUNCTUATION:
        case U_START_PUNCTUATION:
        case U_END_PUNCTUATION:
        case U_CONNECTOR_PUNCTUATION:
        case U_OTHER_PUNCTUATION:
        case U_INITIAL_PUNCTUATION:
        case U_FINAL_PUNCTUATION:
            return false;
        default:
            return true;
    }
}

// The classes of single-code-point ASCII clusters, kept while the script and orientation stay
// the same: a justifier classifies a lone code point by the code point, script, orientation
// and whether it is interior alone.
class ClusterClassMemo {
  public:
    // Has to run before find and keep for each run, since the stored classes hold for one script
    // and orientation. The table is wiped when either changes; with nothing stored yet, the new
    // pair is simply taken over.
    void useFor(int32_t script, bool horizontal) {
        if (filled_ && script == script_ && horizontal == horizontal_) return;
        script_ = script;
        horizontal_ = horizontal;
        filled_ = false;
        std::fill(std::begin(known_), std::end(known_), false);
    }
    // On a miss the output is left as it was, and the caller asks the justifier and hands the
    // answer to keep. Code points from 128 up miss without touching the table.
    bool find(uint32_t codePoint, bool interior, uint16_t& packed) const {
        if (codePoint >= kAscii || !known_[slot(codePoint, interior)]) return false;
        packed = packed_[slot(codePoint, interior)];
        return true;
    }
    void keep(uint32_t codePoint, bool interior, uint16_t packed) {
        if (codePoint >= kAscii) return;
        filled_ = true;
        known_[slot(codePoint, interior)] = true;
        packed_[slot(codePoint, interior)] = packed;
    }

  private:
    static constexpr uint32_t kAscii = 128;
    static size_t slot(uint32_t codePoint, bool interior) {
        // Two slots per code point, interior second: 'A' (65) uses 130 and 131. The highest index
        // is 127 * 2 + 1 = 255, the last of the 256 entries.
        return codePoint * 2 + (interior ? 1 : 0);
    }
    int32_t script_ = 0;
    bool horizontal_ = false;
    bool filled_ = false;
    bool known_[kAscii * 2] = {};
    uint16_t packed_[kAscii * 2] = {};
};

}  // namespace

void TextLayout::prepareParagraph() {
    // Comes first because it swaps the layout's style, which selectJustifier and
    // collectAnnotations read further down.
    applyFirstLineStyle();
    prepareRuns(0, true);
    // A layout without a language of its own uses the default record for both the break iterators
    // and the justifier.
    const Language* record = language ? language->getRecord() : Language::getDefault();
    acquireBreakIterators(record);
    selectJustifier(record);
    if (breakIterators && characters) {
        std::vector<BreakRun> breakRuns;
        breakRuns.reserve(runs.size());
        for (const TextRun& run : runs) breakRuns.push_back(breakRunOf(run));
        breakIterators->analyze(*characters, input, breakRuns, usesModelBreaks(),
                                hasAnnotationLengths);
    }
    classifyClusters();
    // Follows the break analysis because markRubyBase strips break flags inside a ruby base; an
    // analysis run afterwards could set them again.
    prepareAnnotations(0);
}

void TextLayout::applyFirstLineStyle() {
    // A first-line style already in force stays; applying it again would take it for the
    // paragraph style.
    if (!style || nextChar != 0 || savedStyle) return;
    const auto firstLine = style->getProperty(kFirstLineStyle).asPropertyList();
    if (!firstLine) return;
    // A count that is already positive is kept along with its share. endFirstLineStyle resets both
    // to -1, which makes the type be read afresh here.
    if (firstLineCount < 1) {
        // The type is read from the first-line style, else from the paragraph style.
        auto type = firstLine->getProperty(kFirstLineStyleType).asPropertyList();
        if (!type) type = style->getProperty(kFirstLineStyleType).asPropertyList();
        const qzsdk::PropertyValue lines =
            type ? type->getProperty(kNumberOfLines) : qzsdk::PropertyValue::Unset;
        if (!type) {
            // Without a type the style covers the first line.
            firstLineCount = 1;
            // -1 means that no share of the line is set and the line count decides alone.
            firstLinePercentage = -1;
        } else if (lines.isUnset()) {
            firstLineCount = 1;
            // The share is kept as a fraction: a percentage of 40 becomes 0.4.
            const qzsdk::PropertyValue percentage = type->getProperty(kPercentage);
            // Without a share the whole first line is meant.
            firstLinePercentage = percentage.isNumber() ? percentage.asFloat() / 100 : 1.0f;
        } else {
            // A count of zero or less is raised to one line, since a value below 1 means "not set"
            // in this field.
            firstLineCount = std::max(lines.asInt(), 1);
            firstLinePercentage = -1;
        }
    }
    std::shared_ptr<qzsdk::__PropertyList> named;
    const qzsdk::PropertyValue name = firstLine->getProperty(kStyleName);
    if (!name.isUnset() && input != nullptr) named = input->lookupStyle(name);
    // A named style replaces the inline properties when the lookup finds it; otherwise the inline
    // ones serve. Either way a duplicate is taken, because the parent and the storyline property
    // are set on it below and must not reach the source list.
    auto properties = named ? named->duplicate() : firstLine->duplicate();
    if (style->getProperties()) {
        // The paragraph's properties become the parent, so whatever the first-line style leaves
        // unset is still read from the paragraph. The storyline property is then set directly and
        // replaces any value the first-line style has.
        properties->setParentProperties(style->getProperties()->duplicate());
        const qzsdk::PropertyValue storyline = style->getProperty(kStorylineContent);
        if (!storyline.isUnset()) properties->setProperty(kStorylineContent, storyline);
    }
    std::shared_ptr<RenderPropertyList> firstLineList =
        input != nullptr ? input->createRenderPropertyList(properties) : nullptr;
    if (!firstLineList) firstLineList = std::make_shared<RenderPropertyList>(nullptr, properties);
    // A non-null savedStyle is the sign that a first-line style is in force. firstLineStyle keeps
    // the raw properties, which endFirstLineStyle applies to the range and applyStyleSpans inserts
    // into the style tree.
    savedStyle = style;
    style = firstLineList;
    firstLineStyle = properties;
}

// Ends the first-line style after the character last: its properties are pinned to the runs it
// covered, the paragraph style comes back, and the rest is formatted again. With 100 characters,
// one drop cap character and last = 40, the style goes on 1..40 and formatting resumes at 41.
void TextLayout::endFirstLineStyle(int32_t last, bool percentageMode) {
    if (!savedStyle || !characters || characters->size() == 0) {
        firstLineCount = -1;
        firstLinePercentage = -1;
        return;
    }
    const auto n = static_cast<int32_t>(characters->size());
    // Drop cap characters are left out of the range. The cap at n - 1 also keeps the clamp below
    // valid, as std::clamp needs its lower bound not to exceed the upper.
    const int32_t first =
        std::min(input != nullptr ? static_cast<int32_t>(input->getDropCapChars()) : 0, n - 1);
    last = std::clamp(last, first, n - 1);
    if (firstLineStyle) applyStyleToRange(first, last, firstLineStyle);
    // The paragraph style must be back before reformatFrom, which reads it for the justifier and
    // the annotations.
    style = savedStyle;
    savedStyle.reset();
    firstLineCount = -1;
    firstLinePercentage = -1;
    // When last is the final character, last + 1 equals n and reformatFrom returns at once,
    // leaving the formatted text as it is.
    reformatFrom(last + 1, false, percentageMode);
}

void TextLayout::prepareAndFormat() {
    prepareParagraph();
    // Formatting sits between the two style steps: finishRunStyles handles spans that do not
    // affect layout, and for those applyStyleSpans looks at each character's glyph index.
    formatRuns(0, -1);
    finishRunStyles();
}

// Redoes preparation and formatting from fromChar on. It calls prepareRuns directly rather than
// prepareParagraph, so a first-line style is not applied again. An index outside the text changes
// nothing, and the second argument is ignored.
void TextLayout::reformatFrom(int32_t fromChar, bool, bool restartFromZero) {
    if (!characters || !glyphs || fromChar < 0 ||
        fromChar >= static_cast<int32_t>(characters->size())) {
        return;
    }
    isDone = false;
    prepareRuns(static_cast<uint32_t>(fromChar), false);
    const Language* record = language ? language->getRecord() : Language::getDefault();
    acquireBreakIterators(record);
    selectJustifier(record);
    // A character may have no glyph of its own (a negative index). The walk goes back to the
    // nearest one that has: with glyph indices 0, 1, -1, 2 and fromChar 2, k ends at 1 and the
    // reset starts at glyph 1. If none is found, it starts at glyph 0.
    int32_t k = fromChar;
    while (k > 0 && (*characters)[static_cast<size_t>(k)].glyph < 0) --k;
    GlyphEntryVector& g = *glyphs;
    for (uint32_t i =
             static_cast<uint32_t>(std::max((*characters)[static_cast<size_t>(k)].glyph, 0));
         i < g.count && i < g.capacity(); ++i) {
        // Glyphs from that point on lose their old advance and position before formatRuns runs, so
        // no value from the earlier pass is taken for a current one.
        g[i].advance = FLT_MAX;
        g[i].x = 0;
        g[i].y = 0;
    }
    if (breakIterators) {
        std::vector<BreakRun> breakRuns;
        breakRuns.reserve(runs.size());
        for (const TextRun& run : runs) breakRuns.push_back(breakRunOf(run));
        breakIterators->analyze(*characters, input, breakRuns, usesModelBreaks(),
                                hasAnnotationLengths);
    }
    // Has to precede prepareAnnotations: characters still flagged from the earlier marks would be
    // skipped by addEmphasisMarks.
    clearAnnotations();
    prepareAnnotations(fromChar);
    classifyClusters();
    // Restarting from zero formats all runs again, though the glyph reset and the annotations
    // above still began at fromChar.
    formatRuns(restartFromZero ? 0u : static_cast<uint32_t>(fromChar), -1);
    // The second pass applies the spans that do not affect layout. Style nodes are looked up
    // afterwards, so that they match the runs as this step leaves them.
    applyStyleSpans(fromChar, true);
    resolveRunStyleNodes();
}

void TextLayout::selectJustifier(const Language* record) {
    // The first choice is kept for later calls; a change of style, family or alignment does not
    // replace it.
    if (justifier != nullptr) return;
    if (record == nullptr) record = Language::getDefault();
    if (style) {
        const std::string family = lowerFamilyOf(*style);
        // The whole family text must match, ignoring ASCII case: "Mono" selects the default
        // language's justifier, while a list such as "Courier, monospace" does not.
        if (family == "monospace" || family == "mono") record = Language::getDefault();
    }
    const bool centred = input != nullptr && input->getTextAlignment() == qzsdk::qzSymbol("center");
    justifier = record->getJustifier(centred ? 1 : 0);
}

void TextLayout::acquireBreakIterators(const Language* record) {
    if (breakIterators || record == nullptr) return;
    breakIterators = BreakIteratorSet::acquire(*record);
}

void TextLayout::releaseBreakIterators() {
    if (breakIterators) BreakIteratorSet::release(std::move(breakIterators));
    // Leaves the member null however release takes its argument, so that the next
    // acquireBreakIterators fetches a new set.
    breakIterators.reset();
}

void TextLayout::classifyClusters() {
    if (!characters || justifier == nullptr) return;
    UnicodeEntryArray& chars = *characters;
    const auto n = static_cast<int32_t>(chars.size());
    std::vector<uint32_t> codePoints;
    ClusterClassMemo asciiClasses;
    for (const TextRun& run : runs) {
        if (run.firstChar < 0 || run.lastChar >= n || run.lastChar < run.firstChar) continue;
        UnicodeEntry& head = chars[static_cast<size_t>(run.firstChar)];
        // A lone replacement character with a text-combine style bypasses the justifier: it gets
        // class 50 and no punctuation alignment.
        if (run.firstChar == run.lastChar &&
            head.codePoint == kParagraphPreparationObjectReplacement && run.style &&
            isTextCombineAll(*run.style)) {
            head.justifyClass = kTateChuYokoClass;
            head.punctuationAlignment = 0;
            continue;
        }
        const bool horizontal = run.orientation == 1;
        asciiClasses.useFor(run.script, horizontal);
        int32_t c = run.firstChar;
        while (c <= run.lastChar) {
            // A cluster runs up to the next kClusterStart. The search is bounded by the text, not
            // by the run, so a cluster that goes on past the run's end is classified whole.
            int32_t end = c + 1;
            while (end < n && !chars[static_cast<size_t>(end)].has(kClusterStart)) ++end;
            // Judged by the cluster's first character: in a run 4..9, clusters starting at 5 to 8
            // are interior, those at 4 and 9 are not.
            const bool interior = c > run.firstChar && c < run.lastChar;
            const uint32_t head = chars[static_cast<size_t>(c)].codePoint;
            uint16_t packed = 0;
            // Longer clusters skip the memo, because their class depends on all their code points
            // and not just the head.
            if (end == c + 1 && asciiClasses.find(head, interior, packed)) {
                // Known from an earlier cluster of the same code point.
            } else {
                codePoints.clear();
                for (int32_t i = c; i < end; ++i)
                    codePoints.push_back(chars[static_cast<size_t>(i)].codePoint);
                packed = justifier->classifyCluster(codePoints, run.script, horizontal, interior);
                if (end == c + 1) asciiClasses.keep(head, interior, packed);
            }
            int cls = justify::classOf(packed);
            if (cls == kParagraphPreparationOpportunityClass &&
                !chars[static_cast<size_t>(c)].has(kClusterEnd)) {
                cls = kOpportunityInsideCluster;
            }
            for (int32_t i = c; i < end; ++i) {
                UnicodeEntry& e = chars[static_cast<size_t>(i)];
                e.justifyClass = static_cast<uint8_t>(cls);
                // The first character alone carries the alignment; the rest of the cluster gets 0,
                // while the class is written to every character of it.
                e.punctuationAlignment =
                    i == c ? static_cast<uint8_t>(justify::attributeOf(packed)) : 0;
            }
            c = end;
        }
    }
}

void TextLayout::prepareAnnotations(int32_t fromChar) {
    // Ruby goes first: markRubyBase flags its characters as already marked, which keeps
    // collectAnnotations from putting emphasis marks on them.
    markRubyRanges(fromChar);
    collectAnnotations(fromChar);
}

void TextLayout::markRubyRanges(int32_t fromChar) {
    if (input == nullptr || !characters) return;
    UnicodeEntryArray& chars = *characters;
    const auto n = static_cast<int32_t>(chars.size());
    const bool vertical = typography && typography->vertical;
    for (const StyleSpan& span : input->getStyleSpans()) {
        int32_t first = 0;
        int32_t last = 0;
        if (!spanRange(span, n, first, last) || last < fromChar) continue;
        const unsigned rubies = span.event->getRubyCount();
        if (rubies == 0) continue;
        // The group flags go on the ends of the whole span, before its rubies are checked, so they
        // are set even when no ruby in it turns out to have text.
        chars[static_cast<size_t>(first)].flags |= kAnnotationGroupStart;
        chars[static_cast<size_t>(last)].flags |= kAnnotationGroupEnd;
        for (unsigned i = 0; i < rubies; ++i) {
            qzsdk::ElementOffset start;
            qzsdk::ElementOffset length;
            const auto content = span.event->getRubyContent(0, i, start, length);
            if (start.kind() != qzsdk::ElementOffset::Scalar || length.value() == 0) continue;
            const uint64_t baseStart = start.value();
            // The end is inclusive: start 3 and length 2 give 3..4. Zero lengths were skipped
            // above, and the test for an end before the start catches a sum that wrapped around.
            const uint64_t baseEnd = baseStart + length.value() - 1;
            if (baseEnd >= static_cast<uint64_t>(n) || baseEnd < baseStart) continue;
            const auto a = static_cast<int32_t>(baseStart);
            const auto b = static_cast<int32_t>(baseEnd);
            if (baseStart >= input->getStartOffset()) {
                // Each run the base touches is cut at the base's edges. A base 3..8 over runs 0..5
                // and 6..10 isolates 3..5 and then 6..8. The loop steps on from the same iterator,
                // so isolateRunRange has to leave it usable.
                auto run = runAt(a);
                while (run != runs.end() && run->firstChar <= b) {
                    const int32_t runLast = run->lastChar;
                    isolateRunRange(run, std::max(a, run->firstChar), std::min(b, runLast));
                    ++run;
                }
            }
            // Without ruby text the base stays breakable and gets no annotation.
            const std::string text = content ? rubyTextOf(*content) : std::string();
            if (text.empty()) continue;
            markRubyBase(a, b);
            // Looked up again after the runs were split, so the annotation inherits from the run
            // that now holds the base's first character, or from the paragraph style when there is
            // none.
            const auto holder = runAt(a);
            const std::shared_ptr<const RenderPropertyList> base =
                holder != runs.end() ? holder->style : style;
            auto annotation =
                TextAnnotation::create(text, annotationStyleOver(base, false), vertical, a, b, 0,
                                       codePointCount(text) - 1, false);
            // The same annotation is stored under both ends of the base, so it can be found from
            // either; a one-character base yields a single entry.
            rubyAnnotations[a] = annotation;
            rubyAnnotations[b] = annotation;
        }
    }
}

std::shared_ptr<RenderPropertyList> TextLayout::annotationStyleOver(
    const std::shared_ptr<const RenderPropertyList>& base, bool isEmphasis) const {
    // A fresh list is built for each call, so the annotation's own text properties are set on it
    // while everything else is read from the base style.
    std::shared_ptr<RenderPropertyList> list =
        input != nullptr ? input->createBookPropertyList(frame) : nullptr;
    if (!list) list = std::make_shared<RenderPropertyList>(nullptr);
    // The annotation only reads through its parent.
    if (base) list->setParent(std::const_pointer_cast<RenderPropertyList>(base));
    TextAnnotation::applyAnnotationTextStyle(*list, isEmphasis);
    return list;
}

void TextLayout::markRubyBase(int32_t first, int32_t last) {
    UnicodeEntryArray& chars = *characters;
    // For a base 3..5, characters 3 and 4 lose their break flags so that the base stays together,
    // while 5 keeps its own. A one-character base skips the loop and gets both the B and the C
    // flag.
    chars[static_cast<size_t>(first)].flags |= kPerCharacterBaseB;
    for (int32_t c = first; c < last; ++c) {
        UnicodeEntry& e = chars[static_cast<size_t>(c)];
        e.flags &= static_cast<uint16_t>(
            ~(kEmphasisMark | kBreakAllowed | kBreakMandatory | kAnnotationBase));
        e.flags |= kAnnotationBase | kEmphasisMark;
    }
    chars[static_cast<size_t>(last)].flags |= kPerCharacterBaseC | kAnnotationBase | kEmphasisMark;
}

void TextLayout::collectAnnotations(int32_t fromChar) {
    if (!characters || characters->size() == 0) return;
    const auto n = static_cast<int32_t>(characters->size());
    // The cache lives for this call, so equal marks share a paragraph across all the runs and the
    // paragraph style handled here.
    TextAnnotationPara::Cache marks;
    // A run's own style goes first, so that the paragraph's style marks only what is left.
    for (const TextRun& run : runs) {
        if (run.lastChar < fromChar || !run.style) continue;
        addEmphasisMarks(*this, std::max(run.firstChar, 0), std::min(run.lastChar, n - 1),
                         run.style, marks);
    }
    if (style && fromChar >= 0 && fromChar < n) {
        addEmphasisMarks(*this, fromChar, n - 1, style, marks);
    }
}

void TextLayout::clearAnnotations() {
    // The characters of released marks may take marks again when the paragraph is prepared
    // anew; kept flags would leave them without any.
    if (characters) {
        const auto n = static_cast<int32_t>(characters->size());
        for (const auto& annotation : annotations) {
            if (!annotation) continue;
            // Base ends are inclusive and clamped, as the annotation's range is not checked
            // against the present text length elsewhere here.
            const int32_t last = std::min(annotation->getBaseEnd(), n - 1);
            for (int32_t c = std::max(annotation->getBaseStart(), 0); c <= last; ++c) {
                (*characters)[static_cast<size_t>(c)].flags &=
                    static_cast<uint16_t>(~kEmphasisMark);
            }
        }
    }
    annotations.clear();
    rubyAnnotations.clear();
}

// Called in two passes: the first applies spans that affect layout, the second those that do not.
// A first pass from character 0 also builds the style tree anew.
void TextLayout::applyStyleSpans(int32_t fromChar, bool secondPass) {
    if (!characters || characters->size() == 0) return;
    UnicodeEntryArray& chars = *characters;
    const auto n = static_cast<int32_t>(chars.size());
    const bool building = !secondPass && fromChar == 0;
    if (building && style) {
        // The tree reads its lengths and link decorations in the frame's writing direction.
        const int quarterTurns = frame != nullptr ? frame->getQuarterTurns() : 0;
        rootStyleNode =
            std::make_shared<InlineStyleNode>(0, static_cast<uint32_t>(n - 1), style->clone(true),
                                              quarterTurns, false, true, false, 0);
        if (firstLineCount > 0 && firstLineStyle && input != nullptr) {
            // The first-line style is inserted over the whole paragraph, as its real end is not
            // known yet. A later first pass from character 41 restricts it to end at 40.
            rootStyleNode->insert(0, static_cast<uint32_t>(n - 1),
                                  input->createRenderPropertyList(firstLineStyle), true, true);
        }
    }
    if (!secondPass && fromChar > 0 && rootStyleNode) {
        rootStyleNode->restrictFirstLineStyle(static_cast<uint32_t>(fromChar - 1));
    }
    if (input == nullptr) return;
    for (const StyleSpan& span : input->getStyleSpans()) {
        int32_t first = 0;
        int32_t last = 0;
        if (!spanRange(span, n, first, last) || last < fromChar) continue;
        if (span.affectsLayout != 0) {
            // A layout span forces cluster boundaries at both edges, so that no cluster mixes two
            // styles: a span 3..6 flags 2 as an end, 3 as a start, 6 as an end and 7 as a start.
            if (first > 0) chars[static_cast<size_t>(first - 1)].flags |= kClusterEnd;
            chars[static_cast<size_t>(first)].flags |= kClusterStart;
            chars[static_cast<size_t>(last)].flags |= kClusterEnd;
            if (last + 1 < n) chars[static_cast<size_t>(last + 1)].flags |= kClusterStart;
        } else {
            while (first > 0 && !chars[static_cast<size_t>(first)].has(kClusterStart)) --first;
            while (last < n - 1 && !chars[static_cast<size_t>(last)].has(kClusterEnd)) ++last;
            // The span has been widened to whole clusters: one on character 5 of a cluster 4..6
            // now covers 4..6. If its last character, or the one before its first, has no glyph,
            // it gets neither a tree node nor a run style.
            if (chars[static_cast<size_t>(last)].glyph == -1 ||
                (first > 0 && chars[static_cast<size_t>(first - 1)].glyph == -1)) {
                continue;
            }
        }
        if (building && rootStyleNode) {
            // The node's style takes the enclosing style and the neutral values: on a copy, as
            // the span's own list belongs to the book's paragraph, which other layouts share.
            auto list = input->createRenderPropertyList(
                span.properties ? span.properties->duplicate() : nullptr);
            if (list) {
                rootStyleNode->insert(static_cast<uint32_t>(first), static_cast<uint32_t>(last),
                                      list, span.affectsLayout != 0, false);
            }
        }
        // The two flags must differ: layout spans pass when secondPass is false, the others when
        // it is true, so each span reaches the runs in just one of the passes.
        if ((span.affectsLayout != 0) != secondPass)
            applyStyleToRange(first, last, span.properties);
    }
}

void TextLayout::finishRunStyles() {
    applyStyleSpans(0, true);
    resolveRunStyleNodes();
    if (input == nullptr) return;
    for (InlineObjectRecord& record : input->getInlineObjectsForLayout()) {
        // Takes the first run ending at or after the object's character, which relies on runs
        // being in text order. A record past the last run keeps the style it had.
        const auto holder = std::find_if(runs.begin(), runs.end(), [&](const TextRun& run) {
            return run.lastChar >= static_cast<int32_t>(record.key);
        });
        if (holder != runs.end()) record.style = holder->style;
    }
}

void TextLayout::resolveRunStyleNodes() {
    if (!rootStyleNode) return;
    // Assigned anew for every run, because splitting runs can leave nodes that no longer fit.
    for (TextRun& run : runs) run.inlineStyleNode = rootStyleNode->findNodeForRun(run, false);
}

bool TextLayout::usesModelBreaks() const {
    // Without a frame or a style the conditions below cannot be tested, and model breaks are used.
    if (frame == nullptr || !style) return true;
    const bool eastAsian =
        Language::isChineseOrJapanese(language ? language->getRecord() : style->getLanguage());
    // False needs all four conditions at once: model word iteration off in the frame, a render
    // context on the style, Chinese or Japanese text, and no list marker. English text, or a
    // Japanese list marker, therefore gives true.
    return !(!frame->usesModelWordIteration() && style->getRenderContext() != nullptr &&
             eastAsian && !frame->isListMarkerText());
}

}  // namespace qz
