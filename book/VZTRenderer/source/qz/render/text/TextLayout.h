// The layout state of one paragraph, formatting side: its characters and glyphs, language,
// typography, runs and the records that itemisation, shaping, case transforms and drop caps
// leave on it. The line side (line fitting and building) adds its operations on the same
// object.
#pragma once

#include <unicode/uscript.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qz/render/layout/IntrinsicWidths.h"
#include "qz/render/text/CaseTransform.h"
#include "qz/render/text/Hyphenation.h"
#include "qz/tables/Language.h"
#include "qz/render/text/LineMetrics.h"
#include "qz/render/text/LineSlot.h"
#include "qz/render/text/TextRun.h"
#include "qz/render/text/UnicodeEntry.h"
#include "qz/render/text/VisualRunOrder.h"
#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {
class __PropertyList;
}

namespace qz {

class Container;
class ContainerCache;
class BreakIteratorSet;
class TextLine;
struct ClusterRange;
struct DecorationGroup;
struct LinePlacement;
class InlineStyleNode;
class Justifier;
class ILayoutState;
class LineBuilder;
class LineMetricsList;
class MeasureContext;
class ParagraphClusters;
class ParagraphCursor;
struct BrokenLine;
struct BreakerLayoutFacts;
struct FittedLine;
class PaginationLayoutPolicy;
class RenderPropertyList;
class TextAnnotation;
class TextShaper;
struct DropCapMeasure;
struct InlineObjectRecord;

namespace text {
class InputParagraph;
class TextFrame;
}  // namespace text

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
    void setUp(const std::shared_ptr<ILayoutState>& state,
               std::shared_ptr<PaginationLayoutPolicy> policy, text::InputParagraph* input,
               std::shared_ptr<RenderPropertyList> paragraphStyle);
    void loadText();
    void readLanguage();
    void readTypography();
    // Rebinds a laid-out paragraph to a new style from character from on. True when the font or
    // language changed; the paragraph is then formatted again from that character.
    bool restyleFrom(const std::shared_ptr<ILayoutState>& state,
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

    // --- Line building ---

    // The text line of the builder's line in the slot; null when the paragraph has no
    // characters or the input paragraph made no line.
    std::unique_ptr<TextLine> buildTextLine(text::LineSlot& slot, const LineBuilder& line,
                                            float baselineOffset, bool isFirstLine,
                                            bool isLastLine);
    // The whole paragraph as one line (annotation text), from a filled builder.
    std::unique_ptr<TextLine> buildUnbrokenLine(LineBuilder& builder);
    void placeRuns(TextLine* line, LineBuilder& builder, bool endAligned, bool& hasVisibleContent,
                   int32_t dropcapCharacters, bool startsAfterBreak, bool endsParagraphOrBreak);
    // Places one run's clusters in its direction; isLastRun: the line's last run in logical
    // order, which takes the hyphen of a hyphenated line.
    void placeRunClusters(TextLine* line, TextRun& run, TextRun* previousRun,
                          LineBuilder& builder, LinePlacement& placement, bool isLastRun);
    // Puts the annotations whose base overlaps the cluster's characters on the line, centred
    // over the extent of their base clusters placed so far.
    void placeClusterAnnotations(const ClusterRange& cluster, TextLine* line,
                                 LinePlacement& placement);
    void collectDecoration(TextLine* line, TextRun* run, qzsdk::PropertyName kind,
                           DecorationGroup& group);
    void flushDecoration(qzsdk::PropertyName kind, DecorationGroup& group);

    // --- Paragraph layout driver ---

    // The frame and the current slot that the next line continues from.
    void setFrame(text::TextFrame* textFrame, const text::LineSlot& slot);
    // The next line, by cached line, total fit or greedy fitting; null when none was made
    // (outOfSpace tells whether the frame had no room).
    std::unique_ptr<TextLine> layoutNextLine(bool& outOfSpace, bool breakAnywhereFlag);
    // True when the cache answered the request (with a line, or with outOfSpace and none).
    bool getCachedTextLine(bool& outOfSpace, std::unique_ptr<TextLine>& line);
    // Null means that greedy fitting takes over.
    std::unique_ptr<TextLine> breakWithLineBreaker(float minWidth, bool mayForce,
                                                   bool& outOfSpace, const Justifier* lineJustifier);
    // Bookkeeping of the first-line style after every line; the out-of-space flag of a first
    // line laid out again.
    bool finishFirstLineStyle(float slotWidth, std::unique_ptr<TextLine>& line);
    float getFirstWordWidth(int32_t fromChar) const;
    // The first character from c on that is not the anchor of a float (the last one at most).
    int32_t afterFloatAnchors(int32_t c) const;
    // The merged vertical metrics of characters [from, to].
    void measureLineMetrics(int32_t from, int32_t to, LineMetrics& out) const;
    // The same as far as the stretch of equal metrics that holds character from reaches;
    // answers the character after the stretch measured.
    int32_t measureFirstStretch(int32_t from, int32_t to, LineMetrics& out) const;
    // The paragraph's first line when it starts with a drop cap: the drop cap is given room
    // beside the lines it spans, or is given up and the line laid out without it.
    std::unique_ptr<TextLine> layoutDropcapLine(bool& outOfSpace, bool breakAnywhereFlag);
    // The drop cap's height, the part of it below the first line, the lines it spans and its
    // characters (0 when too few lines remain); false when the paragraph has no drop cap.
    bool computeDropcapGeometry(float& height, float& extraHeight, int32_t& lines,
                                int32_t& dropCharacters) const;
    // Hands the first float anchored in the text at or before character c that is not placed
    // yet to the frame: kFloatPlaced, kFloatNoRoom, or kFitted when there is none to place.
    int placeAnchoredFloat(int32_t c);
    // The float anchored at the record's character was placed in the current layout state.
    bool isAnchoredFloatPlaced(const InlineObjectRecord& record) const;
    // A fitted line taller than the page it must fit on, while nothing may overflow the page,
    // is ended before the first cluster that makes it too tall (at its last break opportunity
    // before that cluster when there is one); when its first cluster is already too tall, at
    // its first break opportunity.
    void limitLineToPageHeight(int32_t startChar, float leftIndent, float width,
                               LineBuilder& line);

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

    // --- Measuring ---

    // The paragraph's intrinsic widths: laid out greedily at a width no line reaches, the
    // widest unbreakable piece, the widest line, the indents (with the box spacing when
    // asked), the widest cluster and the sample widths of neighbouring pieces. The context is
    // not consulted.
    IntrinsicWidths measureParagraph(const MeasureContext& context, bool includeBoxSpacing);

    // --- Fitting one line at a time ---

    // Called at every accepted line end with the line's natural width and whether the break
    // is mandatory.
    using FitCallback = std::function<void(float naturalWidth, bool mandatory)>;
    // Answers of the fitting walk and of fitLine.
    static constexpr int kFitted = 0;
    static constexpr int kNoInput = 2;      // the walk: no input paragraph
    static constexpr int kFloatPlaced = 2;  // a float anchored in the text was placed
    static constexpr int kFloatNoRoom = 3;  // a float anchored in the text did not fit
    static constexpr int kWalkEnded = 4;    // the walk ended normally

    // Fits the line that starts at startChar into the slot width (snapped to the grid),
    // resolves its alignment and justifies it: 0 fitted, 2 ask for a new slot, 3 no room.
    int fitLine(float leftIndent, float slotWidth, int32_t startChar, LineBuilder& result);
    // The walk from startChar and the choice between its candidates; result is left
    // unjustified.
    int fitLineAtWidth(int32_t startChar, float leftIndent, float width, bool heightLimited,
                       const FitCallback& callback, ParagraphCursor& cursor, LineBuilder& result);
    // Adds clusters from startChar to current and keeps the longest line that fits (fit) and
    // the first that overflows (overflow); 4 when the walk ended normally.
    int collectLineCandidates(int32_t startChar, int32_t startCluster, float leftIndent,
                              float width, bool heightLimited, bool breakAnywhere,
                              bool breakInsideRuby, const FitCallback& callback,
                              ParagraphCursor& cursor, LineBuilder& current, LineBuilder& fit,
                              LineBuilder& overflow, bool& inFixedWidthRun);
    // The width down to whole units of the paragraph's line grid.
    float snapWidthToGrid(float width) const;
    // The last-line alignment for a line ending at a mandatory break or the paragraph's end,
    // else the paragraph's alignment.
    void resolveLineAlignment(LineBuilder& line) const;
    // Starting from fit (which may hold no line), hyphenates the first or the overflowing
    // word when the hyphenation rules ask for it; result gets the line to take.
    void tryHyphenation(int32_t startChar, float leftIndent, float width, const LineBuilder& fit,
                        const LineBuilder& overflow, LineBuilder& result);
    // Extends line by the part of the word [wordFirst, wordLast] up to its best hyphenation
    // point, hyphen included. mode is the run's hyphens value (manual: the word's own points
    // only). False when no point was taken.
    bool fitHyphenatedWord(LineBuilder& line, int32_t lineStart, float leftIndent, float width,
                           int32_t wordFirst, int32_t wordLast, qzsdk::SymbolID mode);
    // Adds the run font's hyphen after character last of a line that ends inside a word.
    bool appendHyphen(LineBuilder& line, int32_t wordFirst, int32_t last, bool allowHang);
    // Marks emergency break opportunities in [from, to], pass by pass, until a refit gives a
    // line that needs no more than the justifier's largest stretch; result is then replaced.
    bool addEmergencyBreaks(int32_t lineStart, float leftIndent, float width, int32_t from,
                            int32_t to, LineBuilder& result);
    // Walks the line again; a new fit at least as good as result replaces it. True when the
    // line then needs no more than the largest stretch.
    bool refitWithBreaks(int32_t lineStart, float leftIndent, float width, LineBuilder& result);
    // The last resort for a line that neither candidate gave: lets a ruby group be cut at a
    // cluster boundary (its annotation with it); overflow becomes the line to take.
    void splitRubyAcrossLines(int32_t lineStart, float leftIndent, float width,
                              LineBuilder& overflow);

    // --- Annotation text ---

    // Fits annotation text from startChar into width, breaking anywhere; the last character
    // that fits. With holdBackLastCluster at least one cluster is left over.
    int32_t fitAnnotationText(int32_t startChar, float leftIndent, float width, LineBuilder& result,
                              bool holdBackLastCluster);
    // Adds the clusters of [first, last] (last -1: to the paragraph's end) as one line.
    void fillLineBuilder(LineBuilder& out, int32_t first, int32_t last);

    // --- Lines and characters ---

    // The first character of glyph g's cluster and the last character of it.
    int32_t firstCharacterOfGlyph(int32_t g) const;
    int32_t lastCharacterOfGlyph(int32_t g) const;
    // The fitted-line record of a builder: its characters and place in the paragraph.
    void describeFittedLine(FittedLine& line) const;

    // --- The whole paragraph at once (total fit) ---

    // What decides whether total fit may be tried on this paragraph now.
    BreakerLayoutFacts breakerFacts() const;
    // Fills and justifies with the justifier the builder of a line the total-fit breaker chose:
    // the line's clusters, its hyphen and its alignment, at width less the first line's
    // indent.
    void buildBrokenLine(const BrokenLine& line, float width, const Justifier* lineJustifier,
                         FittedLine& out);

    // --- Formatting fields ---

    const Justifier* justifier = nullptr;  // static, never deleted
    std::unique_ptr<TextLanguage> language;
    std::unique_ptr<LineBreakerHandle> lineBreaker;
    // The cluster record the total-fit breaker's candidates were collected from, kept for the
    // walks that measure its lines while it still describes the paragraph; null before.
    std::unique_ptr<ParagraphClusters> clusterRecord;
    GlyphEntries glyphs;
    UnicodeEntries characters;
    CaseTransformBuffer caseBuffer;
    // The last text transform built, kept for the segments a run is later split into, and the
    // text_transform value it was made for.
    CaseTransformBuffer caseCache;
    qzsdk::SymbolID caseCacheTransform = 0;
    text::InputParagraph* input = nullptr;
    std::shared_ptr<RenderPropertyList> style;
    std::weak_ptr<ILayoutState> layoutState;
    std::shared_ptr<PaginationLayoutPolicy> layoutPolicy;
    // The book's own hyphenation dictionary, taken from the paragraph's document; empty when
    // the book has none or the paragraph has no document.
    HyphenDictPtr bookHyphenation;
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
    // Line side: the band of the last line laid out (its hyphenation history feeds the
    // hyphenation rules), the last request's break-anywhere flag, and the paragraph whose
    // total fit failed (0 after total fit produced a line).
    text::LineSlot currentSlot;
    bool breakAnywhere = false;
    uint32_t breakerFailedElement = 0;
    // The paragraph style kept while a first-line style applies, and the lines still to set in
    // it (-1: none pending).
    std::shared_ptr<RenderPropertyList> savedStyle;
    int32_t firstLineCount = -1;
    // Line side: the cache of laid-out lines (not owned), the first-line style's share of the
    // first line (-1: counted in lines) and the lines laid out in the first-line style (owned
    // by their callers, kept only until the style ends).
    ContainerCache* lineCache = nullptr;
    float firstLinePercentage = -1;
    std::vector<TextLine*> firstStyleLines;
    // The floats anchored in the text that the frame placed, by character, and the layout
    // state they were placed in (a new state starts with none placed).
    std::weak_ptr<ILayoutState> placedFloatsState;
    std::vector<uint32_t> placedFloats;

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
