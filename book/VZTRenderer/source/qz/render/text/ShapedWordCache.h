// The words a text shaper already shaped, kept per font: a run of a simple script whose font
// never lets a space take part in a substitution or a positioning comes out of HarfBuzz as the
// glyphs of its words and spaces shaped one by one, so those are shaped once and reused.
#pragma once

#include <hb.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qz/render/text/FlatWordMap.h"

namespace qz {

class HBFont;

// One word's glyphs as HarfBuzz gave them, clusters counted from the word's first character.
struct ShapedWord {
    std::vector<hb_glyph_info_t> infos;
    std::vector<hb_glyph_position_t> positions;
};

// Whether every shaping of the font treats a space as a wall: the font positions glyphs with
// its GPOS table, has no legacy or AAT kerning or morphing table, and no GSUB or GPOS lookup
// names its space glyph (so no ligature, context or kerning reaches across a space).
bool spaceStaysApart(hb_font_t* font);

// Whether the script's text shapes with HarfBuzz's default shaper, which reads no characters
// beyond those it is given.
bool shapesWordByWord(int32_t script);

class ShapedWordCache {
  public:
    static constexpr size_t kMaxFonts = 4;
    // Room for the distinct words (with their punctuation and capitals) of a novel in one
    // font, at a few hundred bytes a word: a full font shapes each later new word every time.
    static constexpr size_t kMaxWordsPerFont = 8192;

    // The words of a font, or null when the font does not keep its spaces apart. Holds the
    // font while its words are kept.
    struct FontWords {
        std::shared_ptr<HBFont> font;
        bool apart = false;
        // What else decides the glyphs (script, language, features), one entry per kind seen;
        // a word's key starts with the index of its kind.
        std::vector<std::string> styles;
        FlatWordMap<ShapedWord> words;
        // A word shaped once a font holds kMaxWordsPerFont words: the latest only, not kept.
        ShapedWord passing;
    };
    static constexpr size_t kMaxStylesPerFont = 64;
    FontWords* wordsOf(const std::shared_ptr<HBFont>& font, hb_font_t* shaperFont);

    // The index of the style among the font's (every word forgotten when they are too many).
    static uint32_t styleOf(FontWords& words, const std::string& style);

    // The shaped word under key; null when not kept.
    static const ShapedWord* find(FontWords& words, const std::string& key);
    // Whether the font takes no more words: the kMaxWordsPerFont it keeps are the first seen,
    // which on prose are mostly its frequent ones (forgetting them all to make room would
    // shape them again and churn the heap).
    static bool isFull(const FontWords& words) { return words.words.size() >= kMaxWordsPerFont; }
    // Keeps a shaped word under key; once the font is full the word is only held until the
    // next one is added.
    static const ShapedWord& add(FontWords& words, const std::string& key, ShapedWord word);

  private:
    std::vector<std::unique_ptr<FontWords>> fonts_;
};

}  // namespace qz
