// The total-fit breaker's cluster source, hyphenation points and line sink over a paragraph's
// text layout.
#include "qz/render/text/LineBreakerAdapters.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "qz/fonts/Font.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/render/text/Hyphenation.h"
#include "qz/render/text/InputParagraph.h"
#include "qz/render/text/Justifier.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/RunSymbols.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/TextSymbols.h"
#include "qz/tables/Language.h"

namespace qz {
namespace {

// Connects a paragraph's text layout to the total-fit line breaker. The breaker is created from
// the paragraph's settings, receives the clusters as break candidates, and is given extra
// candidates inside words from the hyphenation points. The sink then turns a chosen line into a
// text line, by way of the layout and a build callback. The layout is the state they share: it
// supplies runs, characters and glyphs, and keeps the cluster records for later measuring.
constexpr qzsdk::SymbolID kManual = qzsdk::qzSymbol("manual");

// A null name matches only another null, which keeps null away from strcmp. Comparing contents
// means that equal names held at different addresses do not reload a hyphenator.
bool sameDictionary(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return a == b;
    return std::strcmp(a, b) == 0;
}

}  // namespace

ParagraphCursor cursorOver(TextLayout& layout) {
    ParagraphCursor cursor;
    cursor.init(&layout.runs, layout.characters.get(), layout.glyphs.get(),
                ParagraphCursor::kGraphemeUnits);
    return cursor;
}

// The group's last cluster is saved first, because stepping can move the cursor into another
// group. From a group covering clusters 4 to 6 the walk stops at 7 and returns true; false means
// the clusters ran out.
bool stepPastGroupByClusters(ParagraphCursor& cursor) {
    const int32_t last = cursor.groupLastCluster;
    while (cursor.nextCluster()) {
        if (cursor.cluster > last) return true;
    }
    return false;
}

// --- Clusters ---

ParagraphClusterSource::ParagraphClusterSource(TextLayout& layout, bool hangingPunctuation)
    : layout_(layout), hanging_(hangingPunctuation) {}

// The records are filled on the first call, not in the constructor, and are not refreshed
// afterwards. At the end the output is left untouched.
bool ParagraphClusterSource::nextCluster(BreakerCluster& out) {
    if (!started_) {
        started_ = true;
        clusters_.fill(layout_, hanging_);
    }
    if (next_ >= clusters_.records().size()) return false;
    out = clusters_.breakerCluster(next_++);
    return true;
}

// --- Hyphenation points ---

ParagraphHyphenPoints::ParagraphHyphenPoints(TextLayout& layout)
    : layout_(layout), cursor_(cursorOver(layout)) {
    // Titles switch off dictionary hyphenation for runs set to auto; a layout without input is
    // treated as body text.
    automatic_ = layout.input == nullptr || !layout.input->isTitle();
}

ParagraphHyphenPoints::~ParagraphHyphenPoints() = default;

// Both bounds are inclusive character indexes. Points are appended to the output, and each early
// return leaves it as it was.
void ParagraphHyphenPoints::pointsIn(int32_t segStart, int32_t segEnd,
                                     std::vector<HyphenPoint>& out) {
    if (!layout_.characters || layout_.runs.empty()) return;
    const UnicodeEntryArray& chars = *layout_.characters;
    const int32_t n = static_cast<int32_t>(chars.size());
    if (segStart < 0 || segEnd >= n || segEnd < segStart) return;
    // If there is no hyphenation system, started_ stays false and the next call tries again.
    // Otherwise the first run's dictionary is loaded once, ready for the runs that share it.
    if (!started_) {
        system_ = HyphenationSystem::instance();
        if (system_ == nullptr) return;
        started_ = true;
        const HyphenationDictionaryInfo first =
            hyphenationSettingsOf(layout_, layout_.runs.front());
        dictionaryName_ = first.dictionaryName;
        hyphenator_ = system_->getHyphenator(first, layout_.bookHyphenation);
    }
    const int32_t minLength = layout_.typography ? layout_.typography->minHyphenWordLength : 0;
    if (segEnd - segStart + 1 < minLength) return;
    // A word too short once the punctuation around it is dropped has no points, whatever its
    // run says: most segments end here, before their run is looked up.
    int32_t first = segStart;
    int32_t last = segEnd;
    const int trimmed = trimWordEdges(chars, first, last);
    const int32_t length = last - first + 1;
    // The trimmed count is added back for the minimum only. With a minimum of 6, length 5 and
    // trimmed 1 pass; length 3 fails whatever was trimmed.
    if (length <= 3 || length + trimmed < minLength) return;
    cursor_.seekToCharacter(segStart);
    if (cursor_.isNoBreakUpTo(segEnd)) return;
    // The run at the segment's start decides for the whole segment, even if later characters
    // belong to other runs.
    TextRun* run = cursor_.currentRun();
    if (run == nullptr) return;

    // None ends here, auto follows the paragraph, and manual clears the flag yet still reaches
    // hyphenateWord. Other values leave the dictionary on.
    bool dictionary = true;
    const qzsdk::SymbolID hyphens = resolvedRun(*run).hyphens;
    if (hyphens == textsym::kNone) return;
    if (hyphens == runsym::kAuto) dictionary = automatic_;
    if (hyphens == kManual) dictionary = false;

    // Runs keep their settings while the paragraph's points are collected.
    if (run != settingsRun_) {
        settingsRun_ = run;
        settings_ = hyphenationSettingsOf(layout_, *run);
    }
    const HyphenationDictionaryInfo& info = settings_;
    if (!sameDictionary(info.dictionaryName, dictionaryName_)) {
        dictionaryName_ = info.dictionaryName;
        hyphenator_ = system_->getHyphenator(info, layout_.bookHyphenation);
    }
    if (info.restricting != 0) return;
    if (!hyphenator_ || !hyphenator_->getPatterns()) return;
    // Mask positions count from this variable, so the index computed in the walk must be taken
    // from it too. The end passed along is exclusive, hence last + 1.
    int32_t wordStart = first;
    auto mask = hyphenateWord(hyphenator_.get(), chars, wordStart, last + 1, dictionary, info);
    if (!mask) return;

    auto font = run->getFontInstance();
    const float hyphen = font ? font->getHyphenAdvance() : 0;
    const GlyphEntryVector& glyphs = *layout_.glyphs;
    // The width is measured from segStart, not from the trimmed word, so leading punctuation is
    // included.
    float running = 0;
    ParagraphCursor walk = cursorOver(layout_);
    walk.seekToCharacter(segStart);
    // Caps the walk at one more step than there are characters, so it ends even if the cursor
    // stops advancing.
    const int32_t bound = n + 1;
    for (int32_t guard = 0; !walk.atEnd && guard < bound; ++guard) {
        if (walk.groupFirstChar > last) break;
        TextRun* here = walk.currentRun();
        for (int32_t g = walk.groupFirstCluster; g <= walk.groupLastCluster; ++g) {
            const float a = glyphs[static_cast<uint32_t>(g)].advance;
            // FLT_MAX marks an advance that must not be summed; adding it would swamp the running
            // width.
            if (a != FLT_MAX) running += a;
        }
        const int32_t c = walk.groupLastChar;
        // Letter spacing is added once per group, not once per glyph.
        if (here != nullptr) running += resolvedRun(*here).letterSpacing;
        const int32_t k = c - wordStart;
        // Points fall only at group ends, so a grapheme is not split. With wordStart 10 and last
        // 17, a group ending at 13 asks for a break after position 3; a group ending at 10 or 17
        // is refused.
        if (k > 0 && c < last && mask->breakAfter(static_cast<uint32_t>(k))) {
            out.push_back(HyphenPoint{c, running, hyphen});
        }
        if (!stepPastGroup(walk)) break;
    }
}

// --- Lines ---

TextLayoutLineSink::TextLayoutLineSink(TextLayout& layout, Build build)
    : layout_(layout), build_(std::move(build)) {}

std::unique_ptr<TextLine> TextLayoutLineSink::buildBrokenLine(const BrokenLine& line,
                                                              text::LineSlot& slot,
                                                              const Justifier* justifier) {
    // Saved before the indent is applied: the layout receives the full width and the callback the
    // narrowed slot. With width 300 and indent 20, the layout gets 300 and the slot becomes 280
    // wide, starting 20 further right unless the text runs right to left. The caller's slot is
    // changed as well.
    const float width = slot.width;
    // The first line's indent moves its start (left to right) and narrows it.
    if (line.firstLine && line.indent != 0) {
        const bool rtl = layout_.typography && layout_.typography->rightToLeft;
        if (!rtl) slot.x += line.indent;
        slot.width -= line.indent;
    }
    layout_.buildBrokenLine(line, width, justifier, last_);
    if (!build_ || !last_.hasLine()) return nullptr;
    return build_(slot, last_);
}

// The run's own settings win, then its language, then the layout's. If none of these leads to a
// lookup, the run's settings come back with a null dictionary name.
HyphenationDictionaryInfo hyphenationSettingsOf(const TextLayout& layout, const TextRun& run) {
    if (run.hyphenationSettings.dictionaryName != nullptr) return run.hyphenationSettings;
    HyphenationSystem* system = HyphenationSystem::instance();
    const Language* record = run.language;
    if (record == nullptr && layout.language) record = layout.language->getRecord();
    if (system == nullptr || record == nullptr) return run.hyphenationSettings;
    return system->lookupDictionary(record->getCode(), record->getTag());
}

// Returns null without an input paragraph, so callers must check. A missing style leaves the font
// size at 0.
std::unique_ptr<ParagraphLineBreaker> createLineBreaker(TextLayout& layout, float width) {
    if (layout.input == nullptr) return nullptr;
    float fontSize = 0;
    if (layout.style) fontSize = layout.style->getFontInfo().getFontSize();
    const bool hanging = layout.typography && layout.typography->hangingPunctuation;
    return std::make_unique<ParagraphLineBreaker>(
        BreakerSettings::of(*layout.input, fontSize, hanging), width);
}

bool collectParagraphCandidates(ParagraphLineBreaker& breaker, TextLayout& layout,
                                bool breakAtClusterEnds) {
    if (layout.input == nullptr) return false;
    // Derived exactly as in createLineBreaker, so the breaker's settings and the cluster records
    // agree on hanging punctuation.
    const bool hanging = layout.typography && layout.typography->hangingPunctuation;
    // Kept on the layout (its vectors reused by the next fill) for the walks that measure the
    // chosen lines.
    if (!layout.clusterRecord) layout.clusterRecord = std::make_unique<ParagraphClusters>();
    ParagraphClusters& clusters = *layout.clusterRecord;
    clusters.fill(layout, hanging);
    return breaker.collectCandidates(clusters, layout.input->getTextIndent(), breakAtClusterEnds);
}

// The points object ends with this call, so the breaker must have finished with it by the time
// addHyphenationCandidates returns.
void addParagraphHyphenation(ParagraphLineBreaker& breaker, TextLayout& layout) {
    ParagraphHyphenPoints points(layout);
    breaker.addHyphenationCandidates(points);
}

}  // namespace qz
