// Walking the laid-out text of a text content, or of one line, unit by unit (words or
// grapheme clusters) in both directions, with each unit's text, reading position and page
// rectangles, or glyph chunk by glyph chunk for outlines.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qz/render/text/ParagraphCursor.h"
#include "qz/render/text/TextWord.h"
#include "qzsdk/Position.h"

namespace qz {

class Container;
class TextLine;
class TextRun;

class __TextIterator {
  public:
    virtual ~__TextIterator() = default;
    // The next unit into the record; 0 at the end (its start and length then 0), else 1.
    virtual int next(TextWord* word) = 0;
    // next when the record is given, else 0.
    virtual int nextIfGiven(TextWord* word) = 0;
    // The previous unit; 0 before the first.
    virtual int previous(TextWord* word) = 0;
    virtual int previousIfGiven(TextWord* word) = 0;
    // The unit's characters as code points, at most count - 1 of them and a terminating 0;
    // 0 (nothing written) for no record, no current line, a unit of another paragraph or a
    // count below 1. A null buffer only checks.
    virtual int getText(const TextWord* word, uint32_t* buffer, int count) = 0;
    // The run the iterator stands in; null before the first unit.
    virtual TextRun* currentRun() = 0;
    // The current line's first position; empty without lines.
    virtual qzsdk::Position currentLinePosition() = 0;
    // The next glyph chunk (valid until the next call); null at the end. newLine is set when
    // the chunk starts a line.
    virtual GlyphChunk* nextGlyphs(bool restart, bool* newLine) = 0;
};

class TextIteratorImpl : public __TextIterator {
  public:
    // Over the usable lines among the container's text lines, from its start or its end.
    TextIteratorImpl(const Container& content, bool fromEnd, int unitKind, bool reportLineStart,
                     bool reportLineEnd);
    // Over one line, when it is usable and its parent (if any) is a text content or list item.
    TextIteratorImpl(TextLine* line, int unitKind, bool reportLineStart, bool reportLineEnd);

    int next(TextWord* word) override;
    int nextIfGiven(TextWord* word) override { return word != nullptr ? next(word) : 0; }
    int previous(TextWord* word) override;
    int previousIfGiven(TextWord* word) override { return word != nullptr ? previous(word) : 0; }
    int getText(const TextWord* word, uint32_t* buffer, int count) override;
    TextRun* currentRun() override;
    qzsdk::Position currentLinePosition() override;
    GlyphChunk* nextGlyphs(bool restart, bool* newLine) override;

    bool hasLines() const { return !lines_.empty(); }
    // A line has runs, visible characters and at least one unit.
    static bool isUsableLine(TextLine& line, int unitKind);

  private:
    void resetCursor(bool fromEnd);
    void completeUnit(const TextUnit& unit, TextWord& word);
    void buildPieces(const TextUnit& unit, TextWord& word);

    std::vector<TextLine*> lines_;
    size_t current_ = 0;
    ParagraphCursor cursor_;
    int unitKind_ = 0;
    std::unique_ptr<GlyphChunk> glyphChunk_;
    bool beforeFirst_ = false;
    bool reportLineStart_ = false;
    bool reportLineEnd_ = false;
};

// The iterator over a text content or list item (all its lines), or null when it holds no
// usable line.
std::shared_ptr<__TextIterator> createTextIterator(const Container& content, bool fromEnd,
                                                   int unitKind, bool reportLineStart,
                                                   bool reportLineEnd);

}  // namespace qz
