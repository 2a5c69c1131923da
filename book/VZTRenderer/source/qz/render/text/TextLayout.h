// The layout state of one paragraph, formatting side: its characters and glyphs, language,
// typography, runs and the records that itemisation, shaping, case transforms and drop caps
// leave on it. The line side (line fitting and building) adds its operations on the same
// object.
#pragma once

#include <unicode/uscript.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qz/render/text/CaseTransform.h"
#include "qz/render/text/Language.h"
#include "qz/render/text/LineMetrics.h"
#include "qz/render/text/TextRun.h"
#include "qz/render/text/UnicodeEntry.h"
#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {
class __PropertyList;
}

namespace qz {

class Container;
class BreakIteratorSet;
class InlineStyleNode;
class Justifier;
class LayoutState;
class LineMetricsList;
class PaginationLayoutPolicy;
class RenderPropertyList;
class TextAnnotation;
class TextShaper;
struct DropCapMeasure;

namespace text {
class InputParagraph;
class TextFrame;
}

// The paragraph's typography, rebuilt (never edited) each time the paragraph is set up.
struct ParagraphTypography {
    qzsdk::SymbolID textOverflow = 0;  // text_overflow as a symbol, else normal
    int32_t minHyphenWordLength = 0;
    int32_t minCharsPerLine = 0;
    bool rightToLeft = false;         // bidi_direction is rtl
    bool vertical = false;            // writing_mode is not horizontal_tb
    bool fitText = false;             // fit_text is force
    bool breakAll = false;            // word_break is break_all
    bool hangingPunctuation = false;  // hang_punctuation, auto meaning Japanese
};

// A bidi control character put in front of a character for the bidi algorithm, and the level
// the algorithm gave it.
struct BidiControl {
    uint32_t character = 0;
    uint8_t level = 0;
};
// Controls by the index of the character they precede; the paragraph's length holds those
// that close at its end.
using BidiControlMap = std::unordered_map<int32_t, std::deque<BidiControl>>;

// The total-fit line breaker as the paragraph holds it.
class LineBreakerHandle {
  public:
    virtual ~LineBreakerHandle() = default;
    // The number of lines still to come.
    virtual int32_t remainingLineCount() const = 0;
};

// The first and last character left without a glyph by shaping ((-1, -1) when none), and
// whether the missing characters found so far form one range.
struct MissingGlyphReport {
    int32_t first = -1;
    int32_t last = -1;
    bool contiguous = true;
};

// What the drop-cap sizing answers: the scale of the drop-cap characters, and the side margin
// property and value that go beside them.
struct DropCapScale {
    float scale = 1.0f;
    qzsdk::SymbolID marginProperty = 0;
    float marginValue = 0;
};

class TextLayout {
  public:
    using Runs = std::vector<TextRun>;
    using RunIterator = Runs::iterator;
    // u_strToUpper and u_strToLower.
    using CaseMapping = int32_t (*)(char16_t* dest, int32_t destCapacity, const char16_t* src,
                                    int32_t srcLength, const char* locale, UErrorCode* status);

    TextLayout();
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // --- Set-up and text (paragraph text assembly) ---

    // Binds the layout state (held weakly), its policy, the input paragraph (not owned) and the
    // paragraph style, then reads the language and typography and loads the text.
    void setUp(const std::shared_ptr<LayoutState>& state,
               std::shared_ptr<PaginationLayoutPolicy> policy, text::InputParagraph* input,
               std::shared_ptr<RenderPropertyList> paragraphStyle);
    void loadText();
    void readLanguage();
    void readTypography();
    // Rebinds a laid-out paragraph to a new style from character from on. True when the font or
    // language changed; the paragraph is then formatted again from that character.
    bool restyleFrom(const std::shared_ptr<LayoutState>& state,
                     std::shared_ptr<PaginationLayoutPolicy> policy, text::InputParagraph* input,
                     std::shared_ptr<RenderPropertyList> newStyle, int32_t from);
    // Gives the glyphs from character c on their natural advances and saved cells back.
    void resetGlyphsFrom(int32_t c);
    void startAt(int32_t from);
    // False without a line breaker.
    bool remainingLineCount(int32_t& count) const;
    // The justifier of annotation text: mode 3 (flag) or 4 for space_around, else 2.
    void useJustifierFor(const Language* record, qzsdk::SymbolID rubyTextAlign, bool flag);
    void dropJustifier();

    // --- Paragraph preparation ---

    // Full preparation from character 0: runs, break opportunities, cluster classes and
    // annotations.
    void prepareParagraph();
    // prepareParagraph, every run formatted, then the run styles finished.
    void prepareAndFormat();
    // Prepares the paragraph again from character fromChar after a style change; the runs are
    // formatted again from 0 when restartFromZero.
    void reformatFrom(int32_t fromChar, bool unused, bool restartFromZero);
    // Keeps a held justifier; otherwise the record's (the default record's for a monospace
    // family), in centring mode for centred paragraphs.
    void selectJustifier(const Language* record);
    void acquireBreakIterators(const Language* record);
    void releaseBreakIterators();
    // Gives every cluster its justification class and punctuation alignment.
    void classifyClusters();
    void prepareAnnotations(int32_t fromChar);
    void markRubyRanges(int32_t fromChar);
    // Flags the ruby base [first, last]: a segment starts at first and ends at last, and no line
    // breaks inside it.
    void markRubyBase(int32_t first, int32_t last);
    void collectAnnotations(int32_t fromChar);
    void clearAnnotations();
    // Builds the inline style tree (first pass from 0) and applies the paragraph's style spans
    // to the runs: those that affect layout in the first pass, the others in the second.
    void applyStyleSpans(int32_t fromChar, bool secondPass);
    void finishRunStyles();
    // Each run takes the inline style node that covers it.
    void resolveRunStyleNodes();
    // Whether break analysis takes the book's word boundaries.
    bool usesModelBreaks() const;

    // --- First-line style and annotation styles of the paragraph preparation ---

    // Before the first line: when the style has a first-line style, the paragraph is formatted
    // in it (the paragraph style kept in savedStyle) and the line count or percentage it
    // covers is read.
    void applyFirstLineStyle();
    // Ends the first-line style after its range [drop-cap characters, last]: the range keeps
    // the first-line properties, the paragraph style comes back and the paragraph is prepared
    // again from last + 1 (its runs formatted from 0 in percentage mode).
    void endFirstLineStyle(int32_t last, bool percentageMode);
    // A new list of the book under base, given the annotation text style.
    std::shared_ptr<RenderPropertyList> annotationStyleOver(
        const std::shared_ptr<const RenderPropertyList>& base, bool isEmphasis) const;

    // --- Itemisation by bidi level, script and orientation ---

    void itemizeBidi();
    int32_t insertBidiControls();
    void itemizeScripts();
    void itemizeOrientation();
    bool hasRightToLeftText() const;
    // ICU's script with every kana counted as Han; common on an ICU error.
    static UScriptCode icuGetScriptWrapper(uint32_t codePoint);
    // The first character of the run with a script other than common or inherited, and that
    // script (also stored on the run); else the last character looked at and its script.
    void firstStrongScript(TextRun& run, int32_t& index, int32_t& script) const;

    // --- The run list ---

    // The first run whose range holds character c, or the end.
    RunIterator runAt(int32_t c);
    // Splits so that [first, last] of the run is a run of its own; run then points at it. It
    // gets a private style unless it already holds the only reference.
    void isolateRunRange(RunIterator& run, int32_t first, int32_t last);
    // Isolates [first, last] run by run, applies the properties (when given) and resolves each.
    void applyStyleToRange(int32_t first, int32_t last,
                           const std::shared_ptr<qzsdk::__PropertyList>& properties);
    void setBidiLevelForRange(int32_t first, int32_t last, uint8_t level);

    // --- Run formatting and shaping (built with the shaper) ---

    void prepareRuns(uint32_t from, bool rebuild);
    void formatRuns(uint32_t from, int32_t last);
    void formatRun(TextRun& run);
    void refreshGlyphRange(int32_t first, int32_t last);
    void returnCharacters(int32_t first, int32_t end);
    float carriedAscent(const TextRun& run, uint32_t dropCapLines, float carried) const;
    float embeddedBaseline(Container* container, const TextRun& run) const;
    void fitRunLineHeights();
    void shapeRun(TextRun& run, MissingGlyphReport& report);
    void fallbackRun(RunIterator& run, MissingGlyphReport& report, int32_t firstChar,
                     int32_t lastChar, int32_t firstGlyph, int32_t lastGlyph);
    void applyFallbackFont(RunIterator& run, const std::shared_ptr<fontaccess::FontInstance>& font,
                           int32_t firstChar, int32_t lastChar);

    // --- Case transforms and small capitals ---

    // Maps characters a..b of source into the buffer; false (buffer unchanged) on an ICU error.
    static bool mapCase(const char* locale, const UnicodeEntry* source, int32_t a, int32_t b,
                        CaseMapping mapping, CaseTransformBuffer& buffer);
    // Title case; a run that begins inside a word keeps its first letter lower case.
    static bool mapTitleCase(const char* locale, const UnicodeEntry* source, int32_t a, int32_t b,
                             CaseTransformBuffer& buffer);
    // The case-transform step of run formatting for one run: the layout's buffer gets the
    // run's text_transform (from the cache when it covers the run), and for small capitals at
    // least an identity copy of the run's characters.
    void transformRunCase(RunIterator& run);
    void selectSmallCaps(RunIterator& run);
    void synthesizeSmallCaps(RunIterator& run);

    // --- Drop caps ---

    DropCapScale computeDropcapScale();
    // Adds the drop-cap node over the first characters to the inline style tree (under the
    // first-line-style node while one is in force).
    void addDropCapNode(uint32_t dropCapChars, const DropCapScale& scale);
    float applyDropcapScale(float scale, float shift, float rise, int32_t count,
                            const LineMetrics& metrics,
                            const std::shared_ptr<RenderPropertyList>& style);

    // --- Formatting fields ---

    const Justifier* justifier = nullptr;  // static, never deleted
    std::unique_ptr<TextLanguage> language;
    std::unique_ptr<LineBreakerHandle> lineBreaker;
    GlyphEntries glyphs;
    UnicodeEntries characters;
    CaseTransformBuffer caseBuffer;
    // The last text transform built, kept for the segments a run is later split into, and the
    // text_transform value it was made for.
    CaseTransformBuffer caseCache;
    qzsdk::SymbolID caseCacheTransform = 0;
    text::InputParagraph* input = nullptr;
    std::shared_ptr<RenderPropertyList> style;
    std::weak_ptr<LayoutState> layoutState;
    std::shared_ptr<PaginationLayoutPolicy> layoutPolicy;
    // The shaper of the layout state, bound with it.
    TextShaper* shaper = nullptr;
    Runs runs;
    // The paragraph's vertical metrics by character range, made with the layout.
    std::unique_ptr<LineMetricsList> lineMetrics;
    std::unique_ptr<ParagraphTypography> typography;
    int32_t linesLaidOut = 0;
    int32_t nextChar = 0;
    bool linePending = false;
    bool isPlainLeftToRight = true;  // every run has bidi level 0
    bool fallbackUsed = false;
    double annotationWidth = 0;  // the settings' fixed annotation width and gap, in pixels
    double annotationGap = 0;
    bool hasAnnotationLengths = false;
    BidiControlMap bidiControls;
    // Preparation state: the frame being filled (not owned), the paragraph's inline style
    // tree, the first-line properties, the break iterators held from the pool, the ruby
    // annotations by the first and last character of their base, the other annotations.
    text::TextFrame* frame = nullptr;
    std::shared_ptr<InlineStyleNode> rootStyleNode;
    std::shared_ptr<qzsdk::__PropertyList> firstLineStyle;
    std::unique_ptr<BreakIteratorSet> breakIterators;
    std::unordered_map<int32_t, std::shared_ptr<TextAnnotation>> rubyAnnotations;
    std::vector<std::shared_ptr<TextAnnotation>> annotations;
    bool isDone = false;
    // The paragraph style kept while a first-line style applies, and the lines still to set in
    // it (-1: none pending).
    std::shared_ptr<RenderPropertyList> savedStyle;
    int32_t firstLineCount = -1;
    // The share of the first line that the first-line style covers (-1: a line count).
    float firstLinePercentage = -1;

  private:
    // Characters [first, last] at one bidi level.
    struct LevelStretch {
        int32_t first;
        int32_t last;
        uint8_t level;
    };
    void cutRunsByLevel(const std::vector<LevelStretch>& stretches);
    DropCapMeasure measureDropCapRuns(int32_t count, bool eastAsianParagraph);
    // The side margin beside the drop cap's last character c.
    float sideMarginOf(const TextRun& run, int32_t c, qzsdk::SymbolID side,
                       const LineMetrics& metrics) const;

    // Cuts run r where a cluster's strong script differs from the current one, starting after
    // character from whose script is given; answers the number of runs it became.
    size_t splitByScript(size_t r, int32_t from, int32_t script);
    // firstStrongScript without storing the script on the run.
    void strongScriptOf(const TextRun& run, int32_t& index, int32_t& script) const;
    // The script a run without a strong one takes from its neighbours.
    int32_t neighbourScript(size_t r, int32_t found);
    // A segment of one case of synthesised small capitals: a lower-case segment is shown
    // upper-cased at a smaller size; the buffer is cut to the segment.
    void showSegmentInSmallCaps(TextRun& segment);
};

// The physical side where a style's text starts (left for ltr) and ends.
qzsdk::SymbolID startSideOf(const RenderPropertyList& style);
qzsdk::SymbolID endSideOf(const RenderPropertyList& style);

}  // namespace qz
