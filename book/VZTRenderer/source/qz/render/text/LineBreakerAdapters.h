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

// The group of the cluster after `cluster` as the group table records it, when that cluster
// lies in `run` (and not past `lastCluster`) and the group stays inside the run; null where any
// of that does not hold, and the caller looks the group up its own way.
inline const CharacterGroup* groupOfNextClusterInRun(const CharacterGroupTable& table,
                                                     const TextRun& run, int32_t cluster,
                                                     int32_t lastCluster) {
    const int32_t next = cluster + 1;
    const int32_t lowest = run.firstGlyph > 0 ? run.firstGlyph : 0;
    if (next > lastCluster || next < lowest || next > run.lastGlyph) return nullptr;
    const CharacterGroupTable::ClusterOwner* owner = table.ownerOf(next);
    if (owner == nullptr || owner->character < 0 || owner->anchor < lowest) return nullptr;
    const CharacterGroup& known = table.groupAt(owner->character);
    if (known.firstChar < run.firstChar || known.lastChar > run.lastChar ||
        known.lastCluster > run.lastGlyph) {
        return nullptr;
    }
    return &known;
}

// The common step: the cursor stands on the last cluster of its group, the next cluster lies
// in the same run and the group table answers for it. Sets the group the cursor's own lookup
// would find and answers true; false (the cursor untouched) where any of that does not hold.
inline bool stepToNextClusterByTable(ParagraphCursor& cursor) {
    if (cursor.runs == nullptr || cursor.chars == nullptr || cursor.glyphs == nullptr ||
        cursor.atEnd || cursor.cluster != cursor.groupLastCluster) {
        return false;
    }
    const TextRun* run = cursor.currentRun();
    if (run == nullptr) return false;
    const UnicodeEntryArray& chars = *cursor.chars;
    const CharacterGroupTable& table = cursor.glyphs->groups;
    if (!table.answersFor(std::to_address(chars.begin()), std::to_address(chars.end()),
                          cursor.glyphs->count)) {
        return false;
    }
    const CharacterGroup* known =
        groupOfNextClusterInRun(table, *run, cursor.cluster, cursor.lastCluster);
    if (known == nullptr) return false;
    cursor.cluster += 1;
    cursor.groupFirstChar = known->firstChar;
    cursor.groupLastChar = known->lastChar;
    cursor.groupFirstCluster = known->firstCluster;
    cursor.groupLastCluster = known->lastCluster;
    cursor.charIndex = known->lastChar;
    cursor.atStart = false;
    cursor.moved = true;
    return true;
}

// The cursor's own step past its group: cluster by cluster, each looked up.
bool stepPastGroupByClusters(ParagraphCursor& cursor);

// Moves the cursor past its current group of clusters; false at the paragraph end. Inline:
// measuring a line takes it for every group.
inline bool stepPastGroup(ParagraphCursor& cursor) {
    return stepToNextClusterByTable(cursor) || stepPastGroupByClusters(cursor);
}

}  // namespace qz
