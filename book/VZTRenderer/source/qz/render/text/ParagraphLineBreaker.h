// The total-fit line breaker: cuts a paragraph at its break opportunities into segments with
// natural widths and word-space stretchability, and picks the set of line ends whose spacing is
// the most even, by a dynamic program from the paragraph end backwards.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qz/render/text/TextLayout.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

class Justifier;
class ParagraphClusters;
class TextLine;

namespace text {
class InputParagraph;
struct LineSlot;
}  // namespace text

// One permitted break; candidate i closes segment i (the characters after candidate i-1's
// character up to and including its own).
struct BreakCandidate {
    static constexpr uint8_t kForced = 0x1;
    static constexpr uint8_t kHyphen = 0x2;

    float width = 0;        // natural width from the paragraph start through this segment
    float stretch = 0;      // word-space stretchability through this segment
    float endAdjust = 0;    // added when a line ends here
    float startAdjust = 0;  // added when a line starts with this segment
    float cost = 0;         // least cost of the rest of the paragraph from this segment on
    int32_t charIndex = 0;  // the segment's last character
    uint16_t next = 0;      // the segment that opens the following line; the count at the end
    uint8_t hyphenHistory = 0;
    uint8_t flags = 0;

    bool isForced() const { return (flags & kForced) != 0; }
    bool isHyphen() const { return (flags & kHyphen) != 0; }
};

// What the breaker reads of the paragraph: its alignment, title treatment and drop cap, and the
// em of its style.
struct BreakerSettings {
    qzsdk::SymbolID alignment = 0;
    qzsdk::SymbolID alignmentLast = 0;
    bool title = false;
    bool hangingPunctuation = false;
    uint32_t dropCapChars = 0;
    uint32_t dropCapLines = 0;
    float fontSize = 0;
    float textIndent = 0;

    static BreakerSettings of(const text::InputParagraph& input, float fontSize,
                              bool hangingPunctuation);
};

// One glyph cluster as the paragraph walk reports it to the breaker.
struct BreakerCluster {
    float advance = 0;     // already 0 for a zeroed control or drop-cap space
    int32_t lastChar = 0;  // the last character of the cluster's character group
    bool formatFailed = false;
    bool hasTab = false;
    bool lastOfGroup = true;
    bool mandatory = false;    // the group's last character must break after
    bool opportunity = false;  // the group's last character may break after
    bool clusterEnd = false;   // the group's last character ends a cluster
    bool noBreakRun = false;
    bool wordSpace = false;  // the group's last character is of the word-space class
    bool hasSpace = false;   // some character is a justification space (U+3000 included)
    float letterSpacing = 0;
    float wordSpacing = 0;
    float spaceAdvance = 0;  // the run font's space advance
    // Hanging punctuation: the number of characters tested before one may hang (-1: none
    // may), and the font's edge allowance.
    int32_t hangAt = -1;
    int32_t testedCount = 1;
    float edgeAllowance = 0;
    // Inline-box edges when the cluster opens (ends) its run.
    bool runStart = false;
    bool runEnd = false;
    float startEdge = 0, startMargin = 0;
    float endEdge = 0, endMargin = 0;
};

// The paragraph walk, one cluster at a time.
class BreakerClusterSource {
  public:
    virtual ~BreakerClusterSource() = default;
    // Fills out with the next cluster; false at the paragraph end.
    virtual bool nextCluster(BreakerCluster& out) = 0;
};

// A hyphenation point inside a segment: the character it follows, the width of the word's
// clusters from the segment start through it, and the hyphen advance of the run's font.
struct HyphenPoint {
    int32_t charIndex = 0;
    float widthFromSegmentStart = 0;
    float hyphenAdvance = 0;
};

// The hyphenation points of segments, in character order; the source applies the paragraph's
// and the run's rules (word length, hyphens, no-break runs, dictionaries).
class HyphenPointSource {
  public:
    virtual ~HyphenPointSource() = default;
    virtual void pointsIn(int32_t segStart, int32_t segEnd, std::vector<HyphenPoint>& out) = 0;
};

// A line chosen by the breaker, as the paragraph layout builds it.
struct BrokenLine {
    int32_t firstChar = 0;
    int32_t lastChar = 0;
    int32_t wordStart = -1;  // of the hyphenated word when the line ends in a hyphen
    bool forced = false;
    bool hyphenated = false;
    bool firstLine = false;
    bool lastLine = false;
    float indent = 0;  // moves the start (left to right) and narrows the line
    qzsdk::SymbolID alignment = 0;
};

// Builds the text line of a broken line (line builder, clusters, hyphen, justification).
class BrokenLineSink {
  public:
    virtual ~BrokenLineSink() = default;
    virtual std::unique_ptr<TextLine> buildBrokenLine(const BrokenLine& line, text::LineSlot& slot,
                                                      const Justifier* justifier) = 0;
};

// The facts of the paragraph layout that decide whether total fit may be tried.
struct BreakerLayoutFacts {
    int32_t nextChar = 0;
    uint32_t failedElement = 0;  // the paragraph whose total fit failed, 0 for none
    int32_t textLength = 0;
    qzsdk::SymbolID textOverflow = 0;
    bool fitTextForce = false;
    bool firstLineStyle = false;
    bool eastAsianJustifier = false;
    bool settingsLengths = false;
    bool hasAnnotations = false;
};

class ParagraphLineBreaker : public LineBreakerHandle {
  public:
    static constexpr float kRejected = 1000000.0f;
    static constexpr int32_t kMaxCharacters = 2500;

    static bool isApplicable(const BreakerLayoutFacts& layout, const text::InputParagraph& input);

    ParagraphLineBreaker(const BreakerSettings& settings, float width);

    bool collectCandidates(BreakerClusterSource& source, float textIndent,
                           bool breakAtClusterEnds = false);
    // The same over a paragraph's cluster record, read in order.
    bool collectCandidates(const ParagraphClusters& clusters, float textIndent,
                           bool breakAtClusterEnds = false);
    void addHyphenationCandidates(HyphenPointSource& source);
    bool computeBreaks(float x);
    float lineWidth(int32_t a, int32_t b) const;
    float lineCost(int32_t a, int32_t b, float x, float* outNatural = nullptr) const;
    bool chooseLineEnd(int32_t a, int32_t& limit, float x, bool acceptOverfull);
    void setSingleLine();
    bool seekToCharacter(int32_t c);
    int32_t currentLineEndCharacter() const;
    int32_t remainingLineCount() const override;
    std::unique_ptr<TextLine> emitLine(BrokenLineSink& sink, text::LineSlot& slot, int32_t first,
                                       int32_t last, const Justifier* justifier) const;
    std::unique_ptr<TextLine> nextLine(BrokenLineSink& sink, text::LineSlot& slot,
                                       const Justifier* justifier);
    bool refitToWidth(float x);

    // The line starting at segment first (the candidate ending it, and the next line's start).
    BrokenLine describeLine(int32_t first, int32_t last) const;

    const std::vector<BreakCandidate>& getCandidates() const { return candidates; }
    int32_t getForcedBreakCount() const { return forcedBreakCount; }
    int32_t getCurrentLine() const { return currentLine; }
    float getWidth() const { return width; }
    bool isBalanced() const { return balanced; }

  private:
    // lineCost's body, inline where the search for line ends asks it for every candidate end.
    inline float costOfLine(int32_t a, int32_t b, float x, float* outNatural) const;
    float stretchOf(int32_t a, int32_t b) const;
    float hyphenPenalty(uint8_t history) const;
    int32_t count() const { return static_cast<int32_t>(candidates.size()); }
    void settleTail(float x, int32_t& stop);

    std::vector<BreakCandidate> candidates;
    BreakerSettings settings;
    float width = 0;
    float inverseEm = 1.0f;
    int32_t forcedBreakCount = 0;
    int32_t currentLine = -1;
    int32_t refitCountdown = 0;
    bool balanced = false;
};

}  // namespace qz
