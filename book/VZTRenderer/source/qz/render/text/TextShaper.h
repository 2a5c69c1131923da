// The shaping context of one layout state: turns the characters of a run into glyphs with
// HarfBuzz over the renderer's fonts, and copies the result into the paragraph's glyph array
// with whole-pixel positions and character-to-glyph links.
#pragma once

#include <hb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qz/render/text/ShapedWordCache.h"
#include "qz/render/text/ShaperFont.h"
#include "qz/render/text/UnicodeEntry.h"

namespace qz {

namespace fontaccess {
class FontInstance;
}

class HBFont;
class Language;
class TextLayout;
class TextRun;
struct MissingGlyphReport;

// Extends a missing-glyph report by the characters [a, b]; the report stays contiguous while
// each stretch starts right after the previous one.
void addMissingCharacters(MissingGlyphReport& report, int32_t a, int32_t b);

// The characters a run is shaped from. Without an offset map they are the paragraph's own
// characters. With one they are a transformed copy covering the source characters
// [first, last]: offsets[k] is the index of the first transformed character of source
// character first + k, and offsets[last - first + 1] their total.
struct ShapingSource {
    const UnicodeEntry* characters = nullptr;
    size_t count = 0;
    const int32_t* offsets = nullptr;
    int32_t first = 0;
    int32_t last = -1;

    bool isTransformed() const { return offsets != nullptr; }
};

// The width of a white-space character that the font lacks, em being the font size: the
// fixed widths of the typographic spaces, the font's "0" and "." for the figure and
// punctuation spaces, else the font's space. Never below 0; 0 without a font.
float getAdvanceWidthForSpace(fontaccess::FontInstance* font, uint32_t character);

class TextShaper {
  public:
    TextShaper();
    ~TextShaper();
    TextShaper(const TextShaper&) = delete;
    TextShaper& operator=(const TextShaper&) = delete;

    // The characters the next runs are shaped from.
    void setSource(const ShapingSource& source);
    // The paragraph's case-transform buffer when it holds characters, else its characters.
    void setSource(const TextLayout& layout);
    // Whether the paragraph's justifier compresses East Asian punctuation.
    void setEastAsianJustifier(bool on) { eastAsianJustifier_ = on; }

    // Shapes the run's characters with its font, direction, script, language and features;
    // answers the glyph count (0 when the run has no font). Glyphs come in logical order.
    int shape(const TextRun& run);
    // Copies the glyphs of the last shape into glyphs[firstGlyph ..], links them with the
    // characters [firstChar, lastChar] unit by unit (grapheme clusters joined where a glyph
    // cluster spans them), and reports the characters left without a glyph.
    void readGlyphs(UnicodeEntryArray& characters, int32_t firstChar, int32_t lastChar,
                    GlyphEntryVector& glyphs, int32_t firstGlyph, int32_t lastGlyph,
                    MissingGlyphReport& missing, const TextRun& run);

    // The glyphs of the last shape and their positions, glyphCount() of each.
    unsigned glyphCount() const;
    const hb_glyph_info_t* glyphInfos() const;
    const hb_glyph_position_t* glyphPositions() const;
    // Whether runs of simple scripts whose font keeps spaces apart are shaped word by word,
    // each word shaped once and kept (on unless turned off); the glyphs are the same either way.
    void setWordByWord(bool on) { wordsOn_ = on; }
    // Whether the last shape went word by word.
    bool shapedByWords() const { return byWords_; }
    // Whether readGlyphs links a character that is its own unit with its one glyph at once
    // (on unless turned off); the links are the same either way.
    void setUnitShortcut(bool on) { unitShortcut_ = on; }

    // The shaper input of the last shape (for checks and benchmarks).
    const std::vector<hb_feature_t>& features() const { return features_; }
    const std::vector<uint32_t>& codePoints() const { return codePoints_; }
    ShaperCaches& caches() { return caches_; }

  private:
    // The character index of a shaper cluster value of the last shape.
    int32_t characterOfCluster(uint32_t cluster) const;
    // Shapes the code points word by word from the kept words when the run's font and
    // features allow; false (nothing done) when they do not.
    bool shapeByWords(const std::shared_ptr<HBFont>& font, hb_script_t script);
    // The end of the word or space that starts at code point first.
    size_t segmentEnd(size_t first) const;
    // The key of the code points [first, end) under the last run's style.
    const std::string& keyOf(size_t first, size_t end);
    // Keeps the words of the run shaped whole in the buffer.
    void keepWordsOf(hb_buffer_t* buffer, ShapedWordCache::FontWords& words);
    // A word of the run shaped in the batch: its index among the run's words and spaces, its
    // first code point in the run and in the batch, and its glyphs in the batch (none when the
    // batch could not be split there).
    struct BatchWord {
        size_t index = 0;
        size_t source = 0;
        uint32_t at = 0;
        uint32_t firstGlyph = 0;
        uint32_t glyphCount = 0;
    };
    // Shapes the run's words that foundWords_ lacks together, one buffer for all, and keeps
    // them while the font takes more.
    void shapeMissingWords(ShapedWordCache::FontWords& words, hb_script_t script);
    // Appends a batched word's glyphs, clusters counted from the run's code point at.
    void appendBatchGlyphs(const BatchWord& word, size_t at);
    // The buffer (made when null) emptied and filled with the code points [first, end).
    void fillBuffer(hb_buffer_t*& buffer, size_t first, size_t end, hb_script_t script,
                    hb_direction_t direction);
    // Fills the buffer (made when null) with the code points [first, end) and shapes them left
    // to right in the last run's font and features.
    void shapeLeftToRight(hb_buffer_t*& buffer, size_t first, size_t end, hb_script_t script);
    // HarfBuzz's glyphs of the code points [first, end) alone.
    ShapedWord shapeWord(size_t first, size_t end, hb_script_t script);
    // The glyphs [first, end) of a shaped buffer as a word whose first code point stood at at.
    static ShapedWord glyphsOf(const hb_glyph_info_t* infos, const hb_glyph_position_t* positions,
                               size_t first, size_t end, uint32_t at);

    ShapingSource source_;
    bool eastAsianJustifier_ = false;
    std::vector<uint32_t> codePoints_;
    std::vector<hb_feature_t> features_;
    std::vector<int32_t> clusterChars_;
    hb_buffer_t* buffer_ = nullptr;
    const Language* lastLanguage_ = nullptr;
    // The shaping font of the last run, held so that its shaper font stays valid.
    std::shared_ptr<HBFont> lastFont_;
    hb_font_t* lastShaperFont_ = nullptr;
    hb_language_t hbLanguage_ = HB_LANGUAGE_INVALID;
    ShaperCaches caches_;
    // Word by word: the kept words, the key of a word, the last shape's glyphs.
    bool wordsOn_ = true;
    bool unitShortcut_ = true;
    bool byWords_ = false;
    ShapedWordCache wordCache_;
    std::string wordKey_;
    size_t keyPrefix_ = 0;
    std::vector<const ShapedWord*> foundWords_;  // of the run's words and spaces, null if new
    std::vector<uint32_t> batch_;                // the missing words, a space after each
    std::vector<BatchWord> batchWords_;
    hb_buffer_t* batchBuffer_ = nullptr;
    // The words of the run being shaped whole, kept once it is shaped.
    ShapedWordCache::FontWords* pendingWords_ = nullptr;
    hb_buffer_t* wordBuffer_ = nullptr;
    std::vector<hb_glyph_info_t> wordInfos_;
    std::vector<hb_glyph_position_t> wordPositions_;
    // Of the last shape: its first and last character, and whether a joiner went in front.
    int32_t shapedFirst_ = 0;
    int32_t shapedLast_ = -1;
    int32_t sourceFirst_ = 0;
    bool joinerInFront_ = false;
};

}  // namespace qz
