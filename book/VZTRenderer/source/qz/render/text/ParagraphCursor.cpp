// The paragraph cursor: steps by character and by glyph cluster with the current run and
// character group kept in step, the tests on the current group, glyph groups and hit testing.
#include "qz/render/text/ParagraphCursor.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cfloat>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/TextLine.h"

namespace qz {

namespace {

// Keeps a character index, a glyph index (cluster) and the run that holds them in step over arrays
// it borrows by raw pointer, so those arrays must outlive it. init or initOverLine comes first. A
// step moves one index, moveRunTo brings the run along, and a group lookup confined to that run
// supplies the other index. The lookups index runs with the current run, so the run has to be set
// before them. Measuring, unit steps and hit testing write the same run and group fields as the
// plain steps.
constexpr uint32_t kParagraphCursorTab = 0x0009;
constexpr uint32_t kIdeographicSpace = 0x3000;
constexpr int kParagraphCursorWordSpaceClass = 46;
// Either flag is enough to make skipSteppedOver pass a character by.
constexpr uint16_t kSteppedOver = kSingleWhiteSpace | kDetachedObject;

}  // namespace

// The member initializers in the class give a valid empty cursor before the assignment fills it.
ParagraphCursor::ParagraphCursor(const ParagraphCursor& other) {
    *this = other;
}

ParagraphCursor& ParagraphCursor::operator=(const ParagraphCursor& other) {
    // Without this early return, assigning a cursor to itself would wipe its current group through
    // clearGroup().
    if (this == &other) return *this;
    runs = other.runs;
    run = other.run;
    glyphs = other.glyphs;
    cluster = other.cluster;
    unitMode = other.unitMode;
    chars = other.chars;
    charIndex = other.charIndex;
    firstChar = other.firstChar;
    lastChar = other.lastChar;
    firstCluster = other.firstCluster;
    lastCluster = other.lastCluster;
    noBreakCache = other.noBreakCache;
    atEnd = other.atEnd;
    atStart = other.atStart;
    moved = other.moved;
    // The group becomes 0..0, not a real group, so the copy needs a step or a seek before its
    // group tests mean anything.
    clearGroup();
    return *this;
}

ParagraphCursor::ParagraphCursor(TextLine& line, bool fromEnd) {
    initOverLine(line, fromEnd);
}

void ParagraphCursor::clearGroup() {
    groupFirstChar = groupLastChar = groupFirstCluster = groupLastCluster = 0;
}

// Leaves run at -1 and looks up no group: currentRun() is null until a step, a seek or setRun
// picks a run. The reset through a default cursor also clears moved and the no-break cache.
void ParagraphCursor::init(std::vector<TextRun>* runArray, UnicodeEntryArray* characters,
                           GlyphEntryVector* glyphEntries, int mode) {
    *this = ParagraphCursor();
    runs = runArray;
    chars = characters;
    glyphs = glyphEntries;
    unitMode = mode;
    if (empty()) {
        // With both flags set, steps in either direction return false at once.
        atEnd = atStart = true;
        return;
    }
    firstChar = charIndex = runs->front().firstChar;
    lastChar = runs->back().lastChar;
    firstCluster = runs->front().firstGlyph;
    lastCluster = runs->back().lastGlyph;
    // The glyph comes straight from the character entry because no run is set for a group lookup
    // yet. An index outside the array leaves cluster at -1 from the reset.
    if (firstChar >= 0 && firstChar < static_cast<int32_t>(chars->size())) {
        cluster = (*chars)[firstChar].glyph;
    }
    atStart = true;
    atEnd = false;
    clearGroup();
}

void ParagraphCursor::initOverLine(TextLine& line, bool fromEnd) {
    // The first run's character and glyph arrays serve for the whole line, so the indexes of its
    // other runs must refer to the same arrays.
    std::vector<TextRun>& lineRuns = line.getRuns();
    if (lineRuns.empty() || !lineRuns.front().characters || !lineRuns.front().glyphs) {
        *this = ParagraphCursor();
        atEnd = atStart = true;
        return;
    }
    init(&lineRuns, lineRuns.front().characters.get(), lineRuns.front().glyphs.get(),
         kGraphemeUnits);
    if (fromEnd) {
        // init left run at -1, and the lookup below indexes runs with it, so the last run has to
        // be set first.
        setRun(static_cast<int32_t>(lineRuns.size()) - 1);
        charIndex = lastChar;
        lookupGroupOfCharacter(charIndex);
        cluster = groupLastCluster;
        atEnd = true;
        atStart = false;
    }
}

void ParagraphCursor::setRun(int32_t r) {
    // The cached answer belongs to one run. It is dropped on a change and kept when the same run
    // is set again, which saves repeated style lookups.
    if (r != run) noBreakCache = -1;
    run = r;
}

// Walks from the current run rather than from the first, so single steps stay cheap. It relies on
// run ranges that ascend in the chosen index. With runs 0..4 and 5..9, index 5 moves run 0 to 1,
// since 4 < 5. An index outside the runs ends at the first or last run.
void ParagraphCursor::moveRunTo(int32_t index, bool byCluster) {
    const int32_t count = static_cast<int32_t>(runs->size());
    // A cursor fresh from init has run -1 and starts the search at run 0.
    int32_t r = run < 0 ? 0 : run;
    auto first = [&](int32_t i) {
        return byCluster ? (*runs)[i].firstGlyph : (*runs)[i].firstChar;
    };
    auto last = [&](int32_t i) { return byCluster ? (*runs)[i].lastGlyph : (*runs)[i].lastChar; };
    while (r + 1 < count && last(r) < index) ++r;
    while (r > 0 && first(r) > index) --r;
    setRun(r);
}

int ParagraphCursor::lookupGroupOfCharacter(int32_t c) {
    const TextRun& r = (*runs)[run];
    // A character past the run is answered with the group of the run's last one: for a run 0..9, c
    // = 12 looks up 9.
    const int32_t at = std::min(c, r.lastChar);
    const CharacterGroup g = findGroupOfCharacter(at, *chars, InclusiveRange{r.firstChar, r.lastChar},
                                                  *glyphs, InclusiveRange{r.firstGlyph, r.lastGlyph});
    groupFirstChar = g.firstChar;
    groupLastChar = g.lastChar;
    groupFirstCluster = g.firstCluster;
    groupLastCluster = g.lastCluster;
    return g.mapping;
}

// Scans from the first run, so the earlier run does not matter, even when it is -1. charIndex
// takes c unclamped, while the lookup clamps it to the run.
int ParagraphCursor::seekToCharacter(int32_t c) {
    if (empty()) return kOneToOne;
    charIndex = c;
    const int32_t count = static_cast<int32_t>(runs->size());
    int32_t r = 0;
    while (r + 1 < count && (*runs)[r].lastChar < c) ++r;
    setRun(r);
    const int mapping = lookupGroupOfCharacter(c);
    cluster = groupFirstCluster;
    atStart = groupFirstCluster == 0;
    atEnd = groupFirstCluster > lastCluster;
    return mapping;
}

// Inside a ligature charIndex advances while cluster stays on the group's first glyph: if
// characters 3 and 4 share glyph 3, the step from 3 to 4 leaves cluster at 3.
bool ParagraphCursor::nextCharacter() {
    if (empty() || atEnd) return false;
    // Arriving on the last character does not set atEnd; the step that fails beyond it does. With
    // lastChar 9, the step from 8 returns true and the next one returns false, pinned at 9.
    if (charIndex + 1 > lastChar) {
        charIndex = lastChar;
        cluster = lastCluster;
        atEnd = true;
        return false;
    }
    ++charIndex;
    moveRunTo(charIndex, false);
    lookupGroupOfCharacter(charIndex);
    cluster = groupFirstCluster;
    atStart = false;
    moved = true;
    return true;
}

bool ParagraphCursor::previousCharacter() {
    if (empty() || atStart) return false;
    if (charIndex - 1 < firstChar) {
        charIndex = firstChar;
        cluster = firstCluster;
        atStart = true;
        return false;
    }
    --charIndex;
    moveRunTo(charIndex, false);
    lookupGroupOfCharacter(charIndex);
    // Going backwards enters a group at its last glyph, where nextCharacter enters at its first.
    cluster = groupLastCluster;
    atEnd = false;
    moved = true;
    return true;
}

// Steps one glyph at a time, so a character with several glyphs takes several steps: if character
// 5 has glyphs 5 and 6, moving from 6 to 5 leaves charIndex at 5.
bool ParagraphCursor::previousCluster() {
    if (empty() || atStart) return false;
    if (cluster - 1 < firstCluster) {
        charIndex = firstChar;
        cluster = firstCluster;
        atStart = true;
        return false;
    }
    --cluster;
    moveRunTo(cluster, true);
    lookupGroupOfCluster(cluster);
    // nextCluster takes the group's last character too, so a glyph gives the same charIndex from
    // either direction.
    charIndex = groupLastChar;
    atEnd = false;
    moved = true;
    return true;
}

// Moves back to the nearest word start, or to firstChar if none is found. Only charIndex and run
// change; cluster and the group still describe the old position until the next lookup.
void ParagraphCursor::skipNonWordStart() {
    if (empty()) return;
    while (charIndex > firstChar && charIndex < static_cast<int32_t>(chars->size()) &&
           !(*chars)[charIndex].has(kWordStart)) {
        --charIndex;
        moveRunTo(charIndex, false);
    }
}

// Leaves the cursor alone. When nothing remains, the result lies one outside the range, which
// callers must test: with lastChar 9 and characters 8 and 9 flagged, going forwards from 8 gives
// 10.
int32_t ParagraphCursor::skipSteppedOver(int32_t position, bool backwards) const {
    if (empty()) return position;
    const int32_t end = std::min(lastChar, static_cast<int32_t>(chars->size()) - 1);
    while (position >= firstChar && position <= end && ((*chars)[position].flags & kSteppedOver)) {
        position += backwards ? -1 : 1;
    }
    return position;
}

// Null without a current run or a style. The pointer refers to what the run's style returns, so it
// should not be kept beyond the run.
const RunFontInfo* ParagraphCursor::getFontInfo() const {
    const TextRun* r = currentRun();
    return r != nullptr && r->style ? &r->style->getFontInfo() : nullptr;
}

namespace {
bool runIsNoBreak(const TextRun& r) {
    static constexpr qzsdk::SymbolID kNoBreak = qzsdk::qzSymbol("nobreak");
    // A run without a style counts as breakable.
    return r.style && r.style->getProperty(kNoBreak).asBool();
}
}  // namespace

bool ParagraphCursor::isNoBreak(const TextRun& r) {
    return runIsNoBreak(r);
}

bool ParagraphCursor::isNoBreakRun() {
    const TextRun* r = currentRun();
    if (r == nullptr) return false;
    // The cache holds -1 for unknown, 0 for no and 1 for yes; setRun puts it back to -1.
    if (noBreakCache < 0) noBreakCache = runIsNoBreak(*r) ? 1 : 0;
    return noBreakCache == 1;
}

bool ParagraphCursor::isNoBreakUpTo(int32_t c) {
    if (isNoBreakRun()) return true;
    if (runs == nullptr || run < 0) return false;
    // Covers the runs from the current one to the one holding c, and a single no-break run among
    // them decides. With runs 0..4, 5..9 and 10..14 and c = 7, the third is not asked because it
    // starts at 10.
    for (int32_t r = run; r < static_cast<int32_t>(runs->size()) && (*runs)[r].firstChar <= c;
         ++r) {
        if (runIsNoBreak((*runs)[r])) return true;
    }
    return false;
}

uint32_t ParagraphCursor::currentCode() const {
    // Zero for a position outside the array matches neither the tab, the object replacement nor
    // the ideographic space test.
    if (empty() || charIndex < 0 || charIndex >= static_cast<int32_t>(chars->size())) return 0;
    return (*chars)[charIndex].codePoint;
}

// A group of several characters has its start flags on the first and its end flags on the last, so
// both are handed out. An index outside the array leaves its flags at 0.
void ParagraphCursor::getGroupFlags(uint16_t& firstFlags, uint16_t& lastFlags) const {
    firstFlags = lastFlags = 0;
    if (empty()) return;
    const auto n = static_cast<int32_t>(chars->size());
    if (groupFirstChar >= 0 && groupFirstChar < n) firstFlags = (*chars)[groupFirstChar].flags;
    if (groupLastChar >= 0 && groupLastChar < n) lastFlags = (*chars)[groupLastChar].flags;
}

bool ParagraphCursor::isWordSpaceClass() const {
    if (empty() || charIndex < 0 || charIndex >= static_cast<int32_t>(chars->size())) return false;
    // Reads the character at charIndex even inside a larger group, unlike the neighbouring tests
    // that require a single character.
    return (*chars)[charIndex].justifyClass == kParagraphCursorWordSpaceClass;
}

// The order of the tests matters: a matching tab code proves that charIndex is inside the array
// before it is indexed.
bool ParagraphCursor::isClusterEndTab() const {
    return singleCharacter() && currentCode() == kParagraphCursorTab &&
           (*chars)[charIndex].has(kClusterEnd);
}

bool ParagraphCursor::isObjectReplacement() const {
    return singleCharacter() && currentCode() == TextRun::kObjectReplacement;
}

bool ParagraphCursor::isControl() const {
    const uint32_t c = currentCode();
    // Printable ASCII, most of the text, is answered without the property lookup.
    if (c >= 0x20 && c < 0x7F) return false;
    // ICU's test also accepts format characters such as the zero width joiner, so this is wider
    // than the ASCII controls. The tab is excluded, as it has its own test.
    return singleCharacter() && c != kParagraphCursorTab && !empty() &&
           u_iscntrl(static_cast<UChar32>(c));
}

bool ParagraphCursor::isWhiteSpace() const {
    return singleCharacter() && !empty() && isSpaceForJustification(currentCode(), true);
}

bool ParagraphCursor::isIdeographicSpace() const {
    return singleCharacter() && currentCode() == kIdeographicSpace;
}

void ParagraphCursor::getBreakFlags(bool& forced, bool& opportunity, bool& inAnnotation,
                                    bool& annotationEnd) const {
    forced = opportunity = inAnnotation = annotationEnd = false;
    if (empty()) return;
    // The flags sit on the character before a possible break, so a group 5..6 is judged by
    // character 4. At the end there is no following group, and the group's own last character is
    // read. A group at character 0 gives -1 and leaves all four answers false.
    const int32_t c = atEnd ? groupLastChar : groupFirstChar - 1;
    if (c < 0 || c >= static_cast<int32_t>(chars->size())) return;
    const UnicodeEntry& e = (*chars)[c];
    forced = e.has(kBreakMandatory);
    opportunity = e.has(kBreakAllowed);
    // The two annotation answers exclude each other: the last flag turns inAnnotation off and
    // annotationEnd on.
    inAnnotation = e.has(kAnnotationBase) && !e.has(kPerCharacterBaseC);
    annotationEnd = e.has(kPerCharacterBaseC);
}

// Writes into the borrowed glyph array, so everyone who reads those glyphs sees the change.
// Putting the whole advance on one glyph keeps the group's sum equal to it.
void ParagraphCursor::setClusterAdvance(float advance) {
    if (empty() || glyphs == nullptr) return;
    const auto count = static_cast<int32_t>(glyphs->capacity());
    for (int32_t g = groupFirstCluster; g <= groupLastCluster; ++g) {
        if (g < 0 || g >= count) continue;
        GlyphEntry& e = (*glyphs)[static_cast<uint32_t>(g)];
        if (g == groupFirstCluster) {
            e.advance = advance;
        } else {
            e.advance = 0;
            // FLT_MIN is the smallest positive normal float, so the start lies far above the end
            // and the cell is empty.
            e.cellStart = FLT_MAX;
            e.cellEnd = FLT_MIN;
        }
    }
}

bool ParagraphCursor::nextGlyphGroup(GlyphGroup& out, bool& runChanged) {
    runChanged = false;
    if (empty() || atEnd || cluster < firstCluster || cluster > lastCluster) return false;
    const int32_t before = run;
    moveRunTo(cluster, true);
    lookupGroupOfCluster(cluster);
    // Also true for the first group after init, when run goes from -1 to 0.
    runChanged = run != before;
    out = GlyphGroup();
    out.firstChar = groupFirstChar;
    out.lastChar = groupLastChar;
    out.firstCluster = groupFirstCluster;
    out.lastCluster = groupLastCluster;
    const auto n = static_cast<int32_t>(chars->size());
    for (int32_t c = groupFirstChar; c <= groupLastChar && c < n; ++c) {
        if (c >= 0) out.codePoints.push_back((*chars)[c].codePoint);
    }
    // Glyphs are bounded by the filled count, so a group that reaches past it yields fewer
    // entries.
    const auto count = static_cast<int32_t>(glyphs->count);
    const TextRun* current = currentRun();
    const auto font = current != nullptr ? current->getFontInstance() : nullptr;
    for (int32_t g = groupFirstCluster; g <= groupLastCluster && g < count; ++g) {
        if (g < 0) continue;
        const GlyphEntry& e = (*glyphs)[static_cast<uint32_t>(g)];
        out.glyphIds.push_back(e.glyphId);
        out.x.push_back(e.x);
        out.y.push_back(e.y);
        out.offsetMain.push_back(e.offsetMain);
        out.offsetCross.push_back(e.offsetCross);
        out.advances.push_back(e.advance);
        fontaccess::GlyphExtents extents;
        // A failed query may have left partial values, so the extents are reset.
        if (font && !font->getGlyphExtents(static_cast<uint32_t>(e.glyphId), extents)) {
            extents = fontaccess::GlyphExtents();
        }
        // Pushed for each glyph, with or without a font, so that extents keeps the same indexes as
        // glyphIds.
        out.extents.push_back(extents);
    }
    // The last group is still returned with true; atEnd makes the following call return false.
    if (groupLastCluster >= lastCluster) {
        cluster = lastCluster;
        charIndex = lastChar;
        atEnd = true;
    } else {
        // The position moves on, but the group fields keep describing the group just handed out.
        cluster = groupLastCluster + 1;
        charIndex = groupLastChar + 1;
        atStart = false;
    }
    return true;
}

// Moves run and the group fields but not charIndex or cluster, so a caller that goes on walking
// must set the run and group again.
ParagraphCursor::RangeMeasure ParagraphCursor::measureRange(int32_t first, int32_t count,
                                                            float& outAscent, float& outCapHeight,
                                                            bool keepTrailingSpace) {
    RangeMeasure m;
    outAscent = outCapHeight = 0;
    if (empty() || count < 1) return m;
    // The end is computed before the start is clamped, so the range shrinks instead of sliding:
    // with firstChar 0, first = -2 and count 5 measure 0..2.
    int32_t last = first + count - 1;
    first = std::max(first, firstChar);
    last = std::min(last, lastChar);
    if (last >= static_cast<int32_t>(chars->size()) || first > last) return m;
    auto runOf = [&](int32_t c) {
        int32_t r = 0;
        while (r + 1 < static_cast<int32_t>(runs->size()) && (*runs)[r].lastChar < c) ++r;
        return r;
    };
    if (!keepTrailingSpace) {
        // May run past first when the whole range is white space; blank below catches that.
        while (last >= first && isSpaceForJustification((*chars)[last].codePoint, false)) {
            const int32_t r = runOf(last);
            // No step back across the start of a run that changes direction.
            if ((*runs)[r].firstChar == last && r > 0 &&
                (*runs)[r].isRightToLeft() != (*runs)[r - 1].isRightToLeft()) {
                break;
            }
            --last;
        }
    }
    // A range of white space only measures nothing, at its first character's left edge.
    const bool blank = last < first;
    if (blank) last = first;
    float left = FLT_MAX, right = -FLT_MAX;
    // Only the groups of the two end characters are measured. Taking the minimum and maximum over
    // both covers right-to-left text: with the first at 50..60 and the last at 10..20, the result
    // is x 10 and width 50.
    for (int32_t c : {first, last}) {
        setRun(runOf(c));
        lookupGroupOfCharacter(c);
        for (int32_t g = groupFirstCluster; g <= groupLastCluster; ++g) {
            if (g < 0 || g >= static_cast<int32_t>(glyphs->count)) continue;
            const GlyphEntry& e = (*glyphs)[static_cast<uint32_t>(g)];
            left = std::min(left, e.x + e.getCellStart());
            right = std::max(right, e.x + e.getCellEnd());
        }
    }
    // No glyph was measured, so left still exceeds right and the result stays zero.
    if (left > right) return m;
    float ascent = -FLT_MAX, descent = FLT_MAX;
    for (int32_t r = runOf(first); r <= runOf(last); ++r) {
        // This local run hides the member of the same name, which the loop leaves alone.
        const TextRun& run = (*runs)[r];
        ascent = std::max(ascent, run.ascent);
        descent = std::min(descent, run.descent);
        if (run.style) outCapHeight = std::max(outCapHeight, run.getCapHeight());
    }
    outAscent = ascent;
    m.x = left;
    m.width = blank || right - left < 1e-4f ? 0.0f : right - left;
    // Descents are signed: runs with 8/-2 and 12/-3 give 12 - (-3) = 15.
    m.height = ascent - descent;
    return m;
}

// Finds the run without making it current. A character past the end yields the last run.
int32_t ParagraphCursor::runOfCharacter(int32_t c) const {
    int32_t r = 0;
    while (r + 1 < static_cast<int32_t>(runs->size()) && (*runs)[r].lastChar < c) ++r;
    return r;
}

// Needs first <= last, both inside the character array. It measures through measureRange, which
// disturbs run and group, so both unit steps restore them afterwards.
void ParagraphCursor::fillUnit(TextUnit& out, int32_t first, int32_t last) {
    const uint16_t startFlag = unitMode == kGraphemeUnits ? kClusterStart : kWordStart;
    const uint16_t endFlag = unitMode == kGraphemeUnits ? kClusterEnd : kWordEnd;
    out = TextUnit();
    out.firstChar = first;
    out.charCount = last - first + 1;
    out.ascent = -FLT_MAX;
    out.descent = FLT_MAX;
    for (int32_t r = runOfCharacter(first); r <= runOfCharacter(last); ++r) {
        const TextRun& run = (*runs)[r];
        // Counts the overlap of unit and run: for a unit 3..7 over runs 0..4 and 5..9, the counts
        // are 2 and 3.
        const int32_t n = std::min(last, run.lastChar) - std::max(first, run.firstChar) + 1;
        if (n > 0) out.runCounts.emplace_back(r, n);
        out.ascent = std::max(out.ascent, run.ascent);
        out.descent = std::min(out.descent, run.descent);
        // The largest height of a single run, not the combined extent: runs 8/-4 and 10/-1 give
        // 12, while ascent 10 and descent -4 span 14.
        out.lineHeight = std::max(out.lineHeight, run.ascent - run.descent);
    }
    out.bidiLevel = (*runs)[runOfCharacter(first)].bidiLevel;
    // A unit cut off by the start or end of the line lacks the matching boundary flag.
    if ((*chars)[first].has(startFlag)) out.flags |= TextUnit::kStartsAtBoundary;
    if ((*chars)[last].has(endFlag)) out.flags |= TextUnit::kEndsAtBoundary;
    float ascent = 0, capHeight = 0;
    // Trailing space is kept so that a unit made of white space reports its real width.
    const RangeMeasure m = measureRange(first, out.charCount, ascent, capHeight, true);
    out.x = m.x;
    out.width = m.width;
}

bool ParagraphCursor::nextUnit(TextUnit& out, const TextLine& line) {
    if (empty() || atEnd) return false;
    const int32_t end = std::min(lastChar, static_cast<int32_t>(chars->size()) - 1);
    const int32_t first = skipSteppedOver(std::max(charIndex, firstChar), false);
    if (first > end) {
        atEnd = true;
        return false;
    }
    const uint16_t endFlag = unitMode == kGraphemeUnits ? kClusterEnd : kWordEnd;
    int32_t last = first;
    while (last < end && !(*chars)[last].has(endFlag)) ++last;
    fillUnit(out, first, last);
    // Rests one past the unit, which is why previousUnit starts from charIndex - 1.
    charIndex = last + 1;
    atStart = false;
    // A hyphenated line (or one ending in a dash) keeps its last character out of the
    // units once the walk reaches it.
    if (charIndex > end || (charIndex == end && (line.hyphenHistory & 1) != 0)) {
        charIndex = lastChar;
        cluster = lastCluster;
        atEnd = true;
    } else {
        setRun(runOfCharacter(charIndex));
        lookupGroupOfCharacter(charIndex);
        cluster = groupFirstCluster;
    }
    return true;
}

bool ParagraphCursor::previousUnit(TextUnit& out) {
    if (empty() || atStart) return false;
    const int32_t end = std::min(lastChar, static_cast<int32_t>(chars->size()) - 1);
    // At the end charIndex is pinned on lastChar itself, so subtracting one would lose that
    // character: with lastChar 9 the search starts at 9, not 8.
    const int32_t last = skipSteppedOver(std::min(atEnd ? lastChar : charIndex - 1, end), true);
    if (last < firstChar) {
        charIndex = firstChar;
        atStart = true;
        return false;
    }
    const uint16_t startFlag = unitMode == kGraphemeUnits ? kClusterStart : kWordStart;
    int32_t first = last;
    while (first > firstChar && !(*chars)[first].has(startFlag)) --first;
    fillUnit(out, first, last);
    charIndex = first;
    atEnd = false;
    // Set together with the successful step, so the next call returns false without searching.
    atStart = first <= firstChar;
    setRun(runOfCharacter(charIndex));
    lookupGroupOfCharacter(charIndex);
    cluster = groupFirstCluster;
    return true;
}

int32_t ParagraphCursor::hitTest(const TextLine& line, float x, int32_t* lastOut) {
    return hitTest(line.getVisualOrder(), x, lastOut);
}

int32_t ParagraphCursor::hitTest(const std::vector<int32_t>& visualOrder, float x,
                                 int32_t* lastOut) {
    if (lastOut != nullptr) *lastOut = -1;
    if (empty()) return -1;
    std::vector<int32_t> order = visualOrder;
    // A visual order that does not match the runs in number, an empty one included, is replaced by
    // logical order.
    if (order.size() != runs->size()) {
        order.clear();
        for (int32_t i = 0; i < static_cast<int32_t>(runs->size()); ++i) order.push_back(i);
    }
    const TextRun& leftmost = (*runs)[order.front()];
    const TextRun& rightmost = (*runs)[order.back()];
    if (x < leftmost.left || x > rightmost.right) return -1;
    int32_t hitRun = order.back();
    for (int32_t i : order) {
        // The first run from the left whose right edge reaches x wins, so an x exactly on a shared
        // edge belongs to the left run.
        if (x <= (*runs)[i].right) {
            hitRun = i;
            break;
        }
    }
    const TextRun& r = (*runs)[hitRun];
    auto start = [&](int32_t g) {
        const GlyphEntry& e = (*glyphs)[static_cast<uint32_t>(g)];
        // An offset of FLT_MAX counts as none; adding it would put the glyph out of reach.
        return e.x + (e.offsetMain == FLT_MAX ? 0.0f : e.offsetMain);
    };
    const int32_t last = std::min(r.lastGlyph, lastCluster);
    int32_t hit = -1;
    for (int32_t g = r.firstGlyph; g >= 0 && g <= last; ++g) {
        if ((*glyphs)[static_cast<uint32_t>(g)].cluster < 0) continue;  // inside a group
        // Left-to-right starts grow with g, so the last one not beyond x wins: starts 0, 10, 20
        // and x = 14 give the second glyph. Right-to-left starts fall, so the first one at or
        // below x wins: 20, 10, 0 also give the second.
        if (!r.isRightToLeft()) {
            if (x < start(g)) break;
            hit = g;
        } else if (x >= start(g)) {
            hit = g;
            break;
        }
    }
    if (hit < 0) return -1;
    // Only a hit moves run and the group; charIndex and cluster stay where they were either way.
    setRun(hitRun);
    lookupGroupOfCluster(hit);
    if (lastOut != nullptr) *lastOut = groupLastChar;
    return groupFirstChar;
}

}  // namespace qz
