// One unit of laid-out text as the text iterator reports it (a word, or a grapheme cluster),
// with the reading positions of its ends; and the glyph chunk from which vector graphics take
// glyph outlines.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qz/fonts/Font.h"
#include "qz/graphics/Geometry.h"
#include "qz/render/text/UnicodeEntry.h"
#include "qzsdk/Position.h"

namespace qz {

class TextRun;

struct TextWord {
    uint32_t elementId = 0;  // the unit's paragraph
    // Element offset of its first character (the record's start field; start() names the
    // exported operation).
    uint32_t startOffset = 0;
    uint32_t length = 0;  // characters (a word may be longer than 65535)
    uint8_t isStorylineContent = 1;
    // The unit's rectangle in page coordinates.
    Rectangle bounds;
    // The largest ascent and descent of its runs, scaled as the rectangle.
    float ascent = 0;
    float descent = 0;
    // Direction bytes of its first and last run.
    uint8_t level = 0;
    uint8_t endLevel = 0;
    // Bit 0: begins at a unit start; bit 1: ends at a unit end; bit 2: first unit of its line;
    // bit 3: last unit of its line (kept only when the iterator reports them); bits 4-7 are
    // the caller's.
    uint8_t flags = 0;
    // Its visual pieces: start offsets relative to the unit, page rectangles and extents.
    std::vector<int32_t> pieceOffsets;
    std::vector<Rectangle> pieceRects;
    std::vector<float> pieceAscents;
    std::vector<float> pieceDescents;
    // The runs it touches (not owned).
    std::vector<TextRun*> runs;

    // The first and last character as reading positions; offset 0 outside the storyline.
    __attribute__((visibility("default"))) qzsdk::Position start() const;
    __attribute__((visibility("default"))) qzsdk::Position end() const;
};

// Glyphs of one run taken by the iterator.
struct GlyphChunk {
    GlyphChunk() = default;
    ~GlyphChunk();
    GlyphChunk(const GlyphChunk&) = delete;
    GlyphChunk& operator=(const GlyphChunk&) = delete;

    const GlyphEntry* glyphs = nullptr;
    uint16_t glyphCount = 0;
    TextRun* run = nullptr;
    // What the text iterator fills for each chunk: the characters, and per glyph its id, pen
    // position in page coordinates (y upwards from the line's bottom), ink size and advance.
    struct PlacedGlyph {
        int32_t glyphId = 0;
        float x = 0;
        float y = 0;
        float inkWidth = 0;
        float inkHeight = 0;
        float advance = 0;
    };
    std::vector<uint32_t> codePoints;
    std::vector<PlacedGlyph> placed;

    // The outline of glyph i in the chunk's own record (overwritten by the next call), or
    // null for an index outside the chunk or a glyph without an outline.
    fontaccess::GlyphOutline* getGlyphOutline(int i);

  private:
    std::unique_ptr<fontaccess::GlyphOutline> outlinePath_;
};

}  // namespace qz
