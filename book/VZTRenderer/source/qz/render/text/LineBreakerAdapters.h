// The total-fit line breaker over a real paragraph: its glyph clusters read through the
// paragraph cursor, its hyphenation points from the hyphenation dictionaries, and the lines it
// chooses filled into line builders for line building.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "qz/render/text/FittedLine.h"
#include "qz/render/text/ParagraphClusters.h"
#include "qz/render/text/ParagraphCursor.h"
#include "qz/render/text/ParagraphLineBreaker.h"

namespace qz {

class Hyphenator;
class HyphenationSystem;
class TextLayout;

// The paragraph's clusters in order, with what the breaker needs to know of each, read from
// the paragraph's cluster record (filled at the first cluster asked for).
class ParagraphClusterSource final : public BreakerClusterSource {
  public:
    // hangingPunctuation as the paragraph's typography gives it.
    ParagraphClusterSource(TextLayout& layout, bool hangingPunctuation);
    bool nextCluster(BreakerCluster& out) override;

  private:
    TextLayout& layout_;
    bool hanging_;
    bool started_ = false;
    size_t next_ = 0;
    ParagraphClusters clusters_;
};

// The hyphenation points of a segment, by the run's hyphens value, the paragraph's minimum
// word length and the run's dictionary.
class ParagraphHyphenPoints : public HyphenPointSource {
  public:
    explicit ParagraphHyphenPoints(TextLayout& layout);
    ~ParagraphHyphenPoints() override;
    void pointsIn(int32_t segStart, int32_t segEnd, std::vector<HyphenPoint>& out) override;

  private:
    TextLayout& layout_;
    ParagraphCursor cursor_;
    bool automatic_;
    HyphenationSystem* system_ = nullptr;
    const char* dictionaryName_ = nullptr;
    std::unique_ptr<Hyphenator> hyphenator_;
    const TextRun* settingsRun_ = nullptr;  // the run whose settings settings_ holds
    HyphenationDictionaryInfo settings_;
    bool started_ = false;
};

// Builds each chosen line: the first line's slot is moved and narrowed by the indent, the
// line's builder is filled and justified by the text layout, then the line itself is made by
// the given builder of text lines.
class TextLayoutLineSink : public BrokenLineSink {
  public:
    using Build = std::function<std::unique_ptr<TextLine>(text::LineSlot&, const FittedLine&)>;
    TextLayoutLineSink(TextLayout& layout, Build build);
    std::unique_ptr<TextLine> buildBrokenLine(const BrokenLine& line, text::LineSlot& slot,
                                              const Justifier* justifier) override;
    // The record of the last line built.
    const FittedLine& lastLine() const { return last_; }

  private:
    TextLayout& layout_;
    Build build_;
    FittedLine last_;
};

// The hyphenation descriptor of a run: its own, or when that names no dictionary, the one the
// hyphenation system gives the run's language (the paragraph's when the run has none).
HyphenationDictionaryInfo hyphenationSettingsOf(const TextLayout& layout, const TextRun& run);

// A breaker for the layout's paragraph at the line width, with the em of its style.
std::unique_ptr<ParagraphLineBreaker> createLineBreaker(TextLayout& layout, float width);
// collectCandidates over the layout's clusters with the paragraph's text indent.
bool collectParagraphCandidates(ParagraphLineBreaker& breaker, TextLayout& layout,
                                bool breakAtClusterEnds = false);
// addHyphenationCandidates from the layout's hyphenation points.
void addParagraphHyphenation(ParagraphLineBreaker& breaker, TextLayout& layout);

// A cursor over the paragraph's grapheme clusters, at its start.
ParagraphCursor cursorOver(TextLayout& layout);
// Moves the cursor past its current group of clusters; false at the paragraph end.
bool stepPastGroup(ParagraphCursor& cursor);

}  // namespace qz
