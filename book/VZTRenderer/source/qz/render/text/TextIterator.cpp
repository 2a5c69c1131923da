// The text iterator over laid-out lines: units through a paragraph cursor on the current
// line, their rectangles turned into page coordinates and cut into visual pieces, and glyph
// groups handed out as chunks.
#include "qz/render/text/TextIterator.h"

#include <algorithm>
#include <cfloat>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/TextRun.h"
#include "qz/render/layout/ContainerUtils.h"

namespace qz {

namespace {

// These two bits sit between the low two, copied from the unit, and the high four, kept as the
// caller left them in the record.
constexpr uint8_t kWordLineStart = 0x4;
constexpr uint8_t kWordLineEnd = 0x8;

Rectangle iteratorPageRect(const TextLine& line, const Rectangle& r) {
    return ContainerUtils::convertRect(r, &line, nullptr, true, false);
}

// The height ratio a page transform gives a rectangle; 1 when the rectangle has none.
float iteratorScaleOf(const Rectangle& before, const Rectangle& after) {
    return before.height > 0 ? after.height / before.height : 1.0f;
}

bool iteratorHasLink(const TextRun& run) {
    return run.style && !run.style->getProperty(qzsdk::qzSymbol("link_to")).isUnset();
}

}  // namespace

// The probe is a cursor of its own, so testing a line moves no iterator. The answer depends on the
// unit kind: a line that yields no unit of that kind is left out, and for this reason both
// constructors filter with the kind they will iterate by.
bool TextIteratorImpl::isUsableLine(TextLine& line, int unitKind) {
    if (line.getRuns().empty() || FloatLayout::isAllFlagged(line)) return false;
    ParagraphCursor probe(line, false);
    probe.unitMode = unitKind;
    TextUnit unit;
    return probe.nextUnit(unit, line);
}

// lines_ holds plain pointers to the container's children, so the iterator must not be used after
// those lines are destroyed or laid out anew. Null children and children of another content type
// than 19 are passed over before the cast.
TextIteratorImpl::TextIteratorImpl(const Container& content, bool fromEnd, int unitKind,
                                   bool reportLineStart, bool reportLineEnd)
    : unitKind_(unitKind), reportLineStart_(reportLineStart), reportLineEnd_(reportLineEnd) {
    for (Container* child : content.getChildren()) {
        if (child == nullptr || child->getContentType() != 19) continue;
        auto* line = static_cast<TextLine*>(child);
        if (isUsableLine(*line, unitKind)) lines_.push_back(line);
    }
    // The check for an empty list keeps size() - 1 from wrapping round; current_ is then 0, which
    // equals the size and counts as past the end.
    current_ = fromEnd && !lines_.empty() ? lines_.size() - 1 : 0;
    resetCursor(fromEnd);
}

TextIteratorImpl::TextIteratorImpl(TextLine* line, int unitKind, bool reportLineStart,
                                   bool reportLineEnd)
    : unitKind_(unitKind), reportLineStart_(reportLineStart), reportLineEnd_(reportLineEnd) {
    const Container* parent = line != nullptr ? line->getParent() : nullptr;
    const bool fits =
        parent == nullptr || parent->getContentType() == 18 || parent->getContentType() == 7;
    // A null line, an unfit parent or an unusable line leaves lines_ empty, which is no error:
    // next and previous then answer 0, and hasLines tells the caller.
    if (line != nullptr && fits && isUsableLine(*line, unitKind)) lines_.push_back(line);
    resetCursor(false);
}

// Puts the cursor on the current line, or marks a blank cursor as both at its start and its end
// when there is none. Wherever a line is entered, unitMode is set right after initOverLine; keep
// the two together.
void TextIteratorImpl::resetCursor(bool fromEnd) {
    if (current_ >= lines_.size()) {
        cursor_ = ParagraphCursor();
        cursor_.atEnd = cursor_.atStart = true;
        return;
    }
    cursor_.initOverLine(*lines_[current_], fromEnd);
    cursor_.unitMode = unitKind_;
    beforeFirst_ = false;
}

int TextIteratorImpl::next(TextWord* word) {
    if (word == nullptr) return 0;
    TextUnit unit;
    bool fresh = false;
    for (;;) {
        if (lines_.empty() || current_ >= lines_.size()) {
            // current_ rests at lines_.size() after the end. Further calls answer 0 again, and
            // previous recognises this value and comes back in at the end of the last line.
            current_ = lines_.size();
            word->startOffset = 0;
            word->length = 0;
            return 0;
        }
        if (cursor_.atEnd || beforeFirst_) {
            if (beforeFirst_) {
                beforeFirst_ = false;
            } else {
                ++current_;
                if (current_ >= lines_.size()) continue;
            }
            cursor_.initOverLine(*lines_[current_], false);
            cursor_.unitMode = unitKind_;
        }
        // This has to be read before nextUnit moves the cursor; afterwards the cursor no longer
        // tells whether the unit was the first of its line.
        fresh = cursor_.charIndex <= cursor_.firstChar && !cursor_.atEnd;
        if (cursor_.nextUnit(unit, *lines_[current_])) break;
        // The line is used up, so the next pass of the loop steps on to another one.
        cursor_.atEnd = true;
    }
    uint8_t flags = static_cast<uint8_t>(unit.flags & 0x3u);
    if (fresh) flags |= kWordLineStart;
    // The line ends here when only characters that make no unit follow (trailing spaces).
    ParagraphCursor ahead = cursor_;
    // The look ahead runs on a copy, so cursor_ stays where the following call needs it.
    TextUnit rest;
    if (cursor_.atEnd || !ahead.nextUnit(rest, *lines_[current_])) flags |= kWordLineEnd;
    word->flags = static_cast<uint8_t>((word->flags & 0xF0u) | flags);
    // completeUnit works from current_ and cursor_, so it must run while both still belong to this
    // unit's line.
    completeUnit(unit, *word);
    return 1;
}

// Mirrors next: units come from the end of the current line backwards, then from the end of the
// line before. A cursor already past the last line comes back to that line first, so a walk
// forward to the end can be turned round.
int TextIteratorImpl::previous(TextWord* word) {
    if (word == nullptr) return 0;
    TextUnit unit;
    bool wasAtEnd = false;
    for (;;) {
        if (lines_.empty()) {
            word->startOffset = 0;
            word->length = 0;
            return 0;
        }
        if (cursor_.atStart || current_ >= lines_.size()) {
            if (current_ >= lines_.size()) {
                current_ = lines_.size() - 1;
            } else if (current_ == 0) {
                // current_ stays 0 and the cursor stays at its start, so repeated calls keep
                // answering 0, while the flag lets next begin with the first line again.
                beforeFirst_ = true;
                word->startOffset = 0;
                word->length = 0;
                return 0;
            } else {
                --current_;
            }
            cursor_.initOverLine(*lines_[current_], true);
            cursor_.unitMode = unitKind_;
            // Makes the first unit taken backwards from this line count as the one that ends it,
            // through wasAtEnd below.
            cursor_.atEnd = true;
        }
        wasAtEnd = cursor_.atEnd;
        if (cursor_.previousUnit(unit)) break;
        cursor_.atStart = true;
    }
    uint8_t flags = static_cast<uint8_t>(unit.flags & 0x3u);
    // Unlike the end flag, this is read after the move: the unit starts the line if taking it
    // brought the cursor to the line's start.
    if (cursor_.atStart) flags |= kWordLineStart;
    if (wasAtEnd) flags |= kWordLineEnd;
    word->flags = static_cast<uint8_t>((word->flags & 0xF0u) | flags);
    completeUnit(unit, *word);
    return 1;
}

// Fills the record from the unit: page rectangle, scaled extents, runs, bidi levels, reading
// position and pieces. The record may be reused from call to call, so its lists are cleared before
// they are filled.
void TextIteratorImpl::completeUnit(const TextUnit& unit, TextWord& word) {
    TextLine& line = *lines_[current_];
    const TextRun* run = cursor_.currentRun();
    // The unit's own first run is preferred, because after a forward step the cursor may already
    // stand in a later run with another top.
    if (!unit.runCounts.empty())
        run = &line.getRuns()[static_cast<size_t>(unit.runCounts[0].first)];
    const float top = run != nullptr ? line.getRunTop(*run) : 0.0f;
    const Rectangle own{unit.x + line.getContentOffsetX(), top + line.getContentOffsetY(),
                        unit.width, unit.lineHeight};
    word.bounds = iteratorPageRect(line, own);
    // Ascent and descent follow the vertical scale of the page transform: a height of 12 that
    // becomes 18 gives 1.5, so an ascent of 10 becomes 15.
    const float scale = iteratorScaleOf(own, word.bounds);
    word.ascent = unit.ascent * scale;
    word.descent = unit.descent * scale;
    word.runs.clear();
    for (const auto& [index, count] : unit.runCounts) {
        word.runs.push_back(&line.getRuns()[static_cast<size_t>(index)]);
    }
    // The two levels differ when the unit runs across a change of direction; a unit without runs
    // gives its own level for both.
    word.level = word.runs.empty() ? unit.bidiLevel : word.runs.front()->bidiLevel;
    word.endLevel = word.runs.empty() ? unit.bidiLevel : word.runs.back()->bidiLevel;
    const qzsdk::Position start = line.positionOf(unit.firstChar);
    word.elementId = start.getElementID();
    // The offset counts within the paragraph's element, not within the line. buildPieces and
    // getText both rely on this, so it must be set before buildPieces is called.
    word.startOffset = static_cast<uint32_t>(start.getElementOffset().value());
    // A negative count is raised to 0 before the cast, which would otherwise turn -1 into a huge
    // length.
    word.length = static_cast<uint32_t>(std::max(unit.charCount, 0));
    word.isStorylineContent = 1;
    if (line.paragraph && line.paragraph->properties()) {
        const qzsdk::PropertyValue v = line.paragraph->properties()->getProperty(
            qzsdk::qzSymbol("PRIVATE_is_storyline_content"));
        if (!v.isUnset()) word.isStorylineContent = v.asBool() ? 1 : 0;
    }
    buildPieces(unit, word);
    // The flags are masked last, so next and previous can set them without regard to what the
    // caller asked to be told.
    if (!reportLineStart_) word.flags &= static_cast<uint8_t>(~kWordLineStart);
    if (!reportLineEnd_) word.flags &= static_cast<uint8_t>(~kWordLineEnd);
}

// Cuts the unit into stretches that can each be drawn as one rectangle. The offsets are first
// noted run by run, so runs of 3, 2 and 4 characters give 0, 3 and 5, and are later replaced by
// those of the merged pieces.
void TextIteratorImpl::buildPieces(const TextUnit& unit, TextWord& word) {
    TextLine& line = *lines_[current_];
    word.pieceOffsets.clear();
    int32_t offset = 0;
    for (const auto& [index, count] : unit.runCounts) {
        word.pieceOffsets.push_back(offset);
        offset += count;
    }
    word.pieceRects.clear();
    word.pieceAscents.clear();
    word.pieceDescents.clear();
    // A unit within a single run needs no pieces: its rectangle lists stay empty and word.bounds
    // already covers it.
    if (word.pieceOffsets.size() < 2) return;
    std::vector<int32_t> starts;
    // Pieces of one raise share the tallest extents among them.
    size_t sequenceStart = 0;
    float maxY = FLT_MIN, maxHeight = FLT_MIN, maxAscent = FLT_MIN, maxDescent = FLT_MIN;
    uint8_t lastLevel = 0;
    bool lastLink = false;
    float lastRaise = 0;
    for (size_t i = 0; i < unit.runCounts.size(); ++i) {
        const TextRun& run = line.getRuns()[static_cast<size_t>(unit.runCounts[i].first)];
        const uint32_t first = word.startOffset + static_cast<uint32_t>(word.pieceOffsets[i]);
        std::vector<Rectangle> rects;
        // The range includes its last character, hence the - 1: a run of 3 characters at offset 10
        // asks for 10 to 12.
        line.getRectsForRange(first, first + static_cast<uint32_t>(unit.runCounts[i].second) - 1,
                              rects);
        if (rects.empty()) return;
        const Rectangle rect = iteratorPageRect(line, rects.front());
        const float scale = iteratorScaleOf(rects.front(), rect);
        const float ascent = run.ascent * scale;
        const float descent = run.descent * scale;
        const bool link = iteratorHasLink(run);
        maxY = std::max(maxY, rect.y);
        maxHeight = std::max(maxHeight, rect.height);
        maxAscent = std::max(maxAscent, ascent);
        maxDescent = std::max(maxDescent, descent);
        // Neighbouring runs alike in bidi level, link state and raise become one piece. If the
        // first two of runs 3, 2 and 4 match, the pieces start at 0 and 5. The test on i also
        // keeps back() from being called on empty lists.
        if (i > 0 && run.bidiLevel == lastLevel && link == lastLink && run.raise == lastRaise) {
            word.pieceRects.back().unite(rect);
            word.pieceAscents.back() = std::max(word.pieceAscents.back(), ascent);
            word.pieceDescents.back() = std::max(word.pieceDescents.back(), descent);
        } else {
            starts.push_back(word.pieceOffsets[i]);
            word.pieceRects.push_back(rect);
            word.pieceAscents.push_back(ascent);
            word.pieceDescents.push_back(descent);
            // Where only the direction changes on the same raise, the pieces made so far in the
            // sequence are evened out: ascents of 8 and 11 both become 11. A piece that differs
            // only by its link does not set this off.
            if (i > 0 && run.bidiLevel != lastLevel && run.raise == lastRaise) {
                for (size_t k = sequenceStart; k < word.pieceRects.size(); ++k) {
                    word.pieceRects[k].y = maxY;
                    word.pieceRects[k].height = maxHeight;
                    word.pieceAscents[k] = maxAscent;
                    word.pieceDescents[k] = maxDescent;
                }
            }
            if (i > 0 && run.raise != lastRaise) {
                // The piece just added opens the new sequence, so later evening out leaves the
                // pieces on the former raise alone.
                sequenceStart = word.pieceRects.size() - 1;
                maxY = maxHeight = maxAscent = maxDescent = FLT_MIN;
            }
        }
        lastLevel = run.bidiLevel;
        lastLink = link;
        lastRaise = run.raise;
    }
    // The offsets name the pieces made, so that offsets and rectangles pair by index.
    if (!starts.empty()) word.pieceOffsets = starts;
}

// Reads from the line the iterator stands on, so it should be asked before moving on; once next
// has answered 0 there is no current line. With a count of 4, a word of 6 characters gives its
// first 3 and the 0.
int TextIteratorImpl::getText(const TextWord* word, uint32_t* buffer, int count) {
    if (word == nullptr || lines_.empty() || current_ >= lines_.size()) return 0;
    const TextLine& line = *lines_[current_];
    const qzsdk::Position first = line.positionOf(static_cast<int32_t>(line.firstChar));
    if (word->elementId != first.getElementID()) return 0;
    if (buffer == nullptr) return 1;
    // Not even the terminating 0 fits.
    if (count < 1) return 0;
    // Turns the offset within the element back into an index into the characters, undoing
    // positionOf in completeUnit. A negative index still succeeds, with an empty text.
    const int32_t start = line.charIndexOf(
        qzsdk::Position(word->elementId, qzsdk::ElementOffset::scalar(word->startOffset)));
    int written = 0;
    if (start >= 0 && line.characters) {
        const UnicodeEntryArray& chars = *line.characters;
        for (uint32_t i = 0; i < word->length && written < count - 1; ++i) {
            const size_t c = static_cast<size_t>(start) + i;
            if (c >= chars.size()) break;
            buffer[written++] = static_cast<uint32_t>(chars[c].codePoint);
        }
    }
    buffer[written] = 0;
    return 1;
}

TextRun* TextIteratorImpl::currentRun() {
    if (beforeFirst_ || lines_.empty()) return nullptr;
    return cursor_.currentRun();
}

qzsdk::Position TextIteratorImpl::currentLinePosition() {
    if (lines_.empty()) return qzsdk::Position();
    // Past the end, current_ equals the number of lines, so it is held to the last line.
    const TextLine& line = *lines_[std::min(current_, lines_.size() - 1)];
    return line.getStartPosition();
}

// Shares current_ and cursor_ with next and previous, so mixing the calls moves both walks.
// Restart goes back to the start of the current line, not of the first one. newLine is set only
// when this call moves on to another line, so the first chunk after a restart reports false.
GlyphChunk* TextIteratorImpl::nextGlyphs(bool restart, bool* newLine) {
    if (!glyphChunk_) glyphChunk_ = std::make_unique<GlyphChunk>();
    if (newLine != nullptr) *newLine = false;
    if (restart && current_ < lines_.size()) {
        cursor_.initOverLine(*lines_[current_], false);
        cursor_.unitMode = unitKind_;
    }
    GlyphGroup group;
    bool runChanged = false;
    while (current_ < lines_.size() && !cursor_.nextGlyphGroup(group, runChanged)) {
        ++current_;
        if (current_ >= lines_.size()) return nullptr;
        cursor_.initOverLine(*lines_[current_], false);
        cursor_.unitMode = unitKind_;
        if (newLine != nullptr) *newLine = true;
    }
    if (current_ >= lines_.size()) return nullptr;
    TextLine& line = *lines_[current_];
    GlyphChunk& chunk = *glyphChunk_;
    chunk.run = cursor_.currentRun();
    chunk.codePoints = group.codePoints;
    chunk.placed.clear();
    const Rectangle content =
        iteratorPageRect(line, Rectangle{line.getContentOffsetX(), line.getContentOffsetY(),
                                         line.getWidth(), line.getHeight()});
    for (size_t i = 0; i < group.glyphIds.size(); ++i) {
        GlyphChunk::PlacedGlyph g;
        g.glyphId = group.glyphIds[i];
        g.x = group.x[i] + content.x;
        // A larger y in the group gives a smaller one on the page: with the content at 100, a line
        // height of 20 and a group y of 5, the glyph lands at 115.
        g.y = content.y + line.getHeight() - group.y[i];
        // The extents may be fewer than the glyphs; a glyph without one keeps the default ink size
        // of PlacedGlyph.
        if (i < group.extents.size()) {
            g.inkWidth = group.extents[i].width;
            g.inkHeight = group.extents[i].height;
        }
        g.advance = group.advances[i];
        chunk.placed.push_back(g);
    }
    const int32_t firstGlyph = group.firstCluster;
    // Points into the line's own glyph array, so it is good only as long as that array. The sign
    // is tested before the cast, and an index outside the array gives null.
    chunk.glyphs =
        line.glyphs && firstGlyph >= 0 && static_cast<uint32_t>(firstGlyph) < line.glyphs->count
            ? &(*line.glyphs)[static_cast<uint32_t>(firstGlyph)]
            : nullptr;
    // The count is capped at 65535 to fit its type, while chunk.placed still holds every glyph of
    // the group.
    chunk.glyphCount = static_cast<uint16_t>(std::min<size_t>(group.glyphIds.size(), UINT16_MAX));
    return &chunk;
}

// Whether a line is usable depends on the unit kind, so the same container can give an iterator
// for one kind and null for another.
std::shared_ptr<__TextIterator> createTextIterator(const Container& content, bool fromEnd,
                                                   int unitKind, bool reportLineStart,
                                                   bool reportLineEnd) {
    auto iterator = std::make_shared<TextIteratorImpl>(content, fromEnd, unitKind, reportLineStart,
                                                       reportLineEnd);
    if (!iterator->hasLines()) return nullptr;
    return iterator;
}

}  // namespace qz
