// One unit of laid-out text as the text iterator reports it (a word, or a grapheme cluster),
// with the reading positions of its ends; and the glyph chunk from which vector graphics take
// glyph outlines.
#pragma once

#include <cstdint>
#include <memory>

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
    Rectangle bounds;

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

    // The outline of glyph i in the chunk's own record (overwritten by the next call), or
    // null for an index outside the chunk or a glyph without an outline.
    fontaccess::GlyphOutline* getGlyphOutline(int i);

  private:
    std::unique_ptr<fontaccess::GlyphOutline> outlinePath_;
};

}  // namespace qz
