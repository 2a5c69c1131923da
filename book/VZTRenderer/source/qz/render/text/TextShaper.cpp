// The text shaper: a run's characters, features, script, language and direction into
// HarfBuzz, and the shaped glyphs back into the paragraph's glyph array.
#include "qz/render/text/TextShaper.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "qz/fonts/Font.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/fonts/ShapingData.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/fonts/HBFace.h"
#include "qz/tables/Language.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/OpenTypeFeatures.h"
#include "qz/render/text/ScriptTags.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextRun.h"

namespace qz {

namespace {

constexpr uint32_t kZeroWidthJoiner = 0x200D;
constexpr uint32_t kSpace = 0x20;

// A mark or format character, which HarfBuzz shapes together with the character before or
// after it.
bool leansOnNeighbour(uint32_t c) {
    // Below U+0300 there are no combining marks, and the soft hyphen U+00AD is the one format
    // character, so the ICU lookup is skipped for that range.
    if (c < 0x300) return c == 0xAD;
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_NON_SPACING_MARK:
        case U_ENCLOSING_MARK:
        case U_COMBINING_SPACING_MARK:
        case U_FORMAT_CHAR:
            return true;
        default:
            return false;
    }
}

// 26.6 fixed point to whole pixels, halves rounded up.
float toPixels(hb_position_t v) {
    // The shifts are arithmetic, so negative values follow the same rule: 96 (1.5) gives 1 + 1 =
    // 2, and -96 (-1.5) gives -2 + 1 = -1.
    return static_cast<float>((v >> 6) + ((v >> 5) & 1));
}

// The shaped glyphs into glyph entries: ids, whole-pixel advances and offsets along the line
// (main) and across it (cross), and cells from the pen position.
template <bool kUpright>
void copyPositions(const hb_glyph_position_t* positions, const hb_glyph_info_t* infos, int32_t n,
                   GlyphEntry* out) {
    for (int32_t i = 0; i < n; ++i) {
        GlyphEntry& e = out[i];
        const hb_glyph_position_t& p = positions[i];
        // HarfBuzz's y axis points up, so a top-to-bottom run comes back with negative y advances.
        // Negating them makes the advance positive along the line, as in a horizontal run.
        const float advance = kUpright ? -toPixels(p.y_advance) : toPixels(p.x_advance);
        const float main = kUpright ? -toPixels(p.y_offset) : toPixels(p.x_offset);
        const float cross = kUpright ? toPixels(p.x_offset) : toPixels(p.y_offset);
        e.x = 0;
        e.y = 0;
        e.glyphId = static_cast<int32_t>(infos[i].codepoint);
        e.advance = advance;
        e.naturalAdvance = advance;
        e.offsetMain = main;
        e.offsetCross = cross;
        // The cell is shifted back by the offset and keeps the width of the advance: advance 10
        // with offset 2 gives a cell from -2 to 8. The entry's cluster is not set here; readGlyphs
        // fills it in when it forms the units.
        e.cellStart = -main;
        e.cellEnd = advance - main;
        e.savedCellStart = 0;
        e.savedCellEnd = 0;
    }
}

// The shaper position of paragraph character c in the run's text.
int32_t positionOf(const ShapingSource* source, int32_t runFirst, int32_t c) {
    if (source == nullptr || !source->isTransformed()) return c - runFirst;
    const auto at = [source](int32_t k) {
        // The offsets hold one more entry than the source has characters, so last + 1 is a valid
        // index and gives the end of the last character. Positions outside the source are held at
        // its two ends.
        const int32_t i = std::clamp(k, source->first, source->last + 1) - source->first;
        return source->offsets[i];
    };
    return at(c) - at(runFirst);
}

}  // namespace

void addMissingCharacters(MissingGlyphReport& report, int32_t a, int32_t b) {
    if (report.first < 0) {
        report.first = a;
        report.last = b;
        return;
    }
    if (a <= report.last) {
        report.last = std::max(report.last, b);
        return;
    }
    if (a != report.last + 1) report.contiguous = false;
    report.last = b;
}

// Computes the width of a space from the font size or from a reference glyph, without looking up a
// glyph for the space character itself. At size 12, U+2009 gives 2.4 and U+200A gives 1. A tab
// counts as one em here, and a character not listed gets the font's ordinary space advance.
float getAdvanceWidthForSpace(fontaccess::FontInstance* font, uint32_t character) {
    if (font == nullptr) {
        std::printf("QZ-ERROR:   getAdvanceWidthForSpace given null fontinstance\n");
        return 0.0f;
    }
    const float em = font->getSize();
    float width = 0;
    switch (character) {
        case 0x0009:
        case 0x2001:
        case 0x2003:
            width = em;
            break;
        case 0x2000:
        case 0x2002:
            width = em * 0.5f;
            break;
        case 0x2004:
            width = em / 3.0f;
            break;
        case 0x2005:
            width = em * 0.25f;
            break;
        case 0x2006:
            width = em / 6.0f;
            break;
        // The figure space is as wide as a digit and the punctuation space as wide as a full stop,
        // so both are measured from the font's own glyphs.
        case 0x2007:
            width = font->glyphAdvance(font->getGlyphIndex('0'));
            break;
        case 0x2008:
            width = font->glyphAdvance(font->getGlyphIndex('.'));
            break;
        case 0x2009:
            width = em * 0.2f;
            break;
        case 0x200A:
            width = em / 12.0f;
            break;
        case 0x202F:
            width = em / 5.0f;
            break;
        case 0x205F:
            width = em * 4.0f / 18.0f;
            break;
        default:
            width = font->getSpaceAdvance();
    }
    // Negative widths become 0, and so does a NaN, since it fails the comparison.
    return width > 0.0f ? width : 0.0f;
}

TextShaper::TextShaper() = default;

TextShaper::~TextShaper() {
    // The buffers are created by fillBuffer at their first use, so one that was not needed is
    // still null.
    if (buffer_ != nullptr) hb_buffer_destroy(buffer_);
    if (wordBuffer_ != nullptr) hb_buffer_destroy(wordBuffer_);
    if (batchBuffer_ != nullptr) hb_buffer_destroy(batchBuffer_);
}

// The source holds pointers to its characters and offsets, not copies. They must stay valid until
// readGlyphs has run, because characterOfCluster searches the offsets again after shaping.
void TextShaper::setSource(const ShapingSource& source) {
    source_ = source;
}

// Takes the case-transformed text when the layout has one, otherwise the paragraph's own
// characters. With neither, the source is emptied and shape falls back on the characters of the
// run.
void TextShaper::setSource(const TextLayout& layout) {
    const CaseTransformBuffer& buffer = layout.caseBuffer;
    if (!buffer.empty() && !buffer.characters.empty()) {
        source_ = {buffer.characters.data(), buffer.characters.size(), buffer.offsets.data(),
                   buffer.first, buffer.last};
    } else if (layout.characters) {
        source_ = {layout.characters->data(), layout.characters->size(), nullptr, 0, -1};
    } else {
        source_ = {};
    }
}

// Shapes one run and returns its glyph count; readGlyphs must follow before the next shape call,
// which overwrites the result. A left-to-right run in a suitable script is first tried word by
// word from the cache, leaving its glyphs in wordInfos_ and wordPositions_. Otherwise the whole
// run goes through HarfBuzz into buffer_. byWords_ records which of the two holds the result.
int TextShaper::shape(const TextRun& run) {
    const UnicodeEntryArray* paragraph = run.characters.get();
    ShapingSource source = source_;
    if (source.characters == nullptr && paragraph != nullptr) {
        source = {paragraph->data(), paragraph->size(), nullptr, 0, -1};
    }
    shapedFirst_ = run.firstChar;
    shapedLast_ = run.lastChar;
    joinerInFront_ = run.prependJoiner != 0;
    // The run's stretch of the source.
    int32_t a = run.firstChar;
    // In a transformed text the run's end is found from the start of the character after it. With
    // offsets 0, 1, 3, 4 for characters 10 to 12, character 11 became two code points, so a run of
    // just that character covers positions 1 to 2.
    int32_t b = run.lastChar;
    if (source.isTransformed()) {
        a = positionOf(&source, source.first, run.firstChar);
        b = positionOf(&source, source.first, run.lastChar + 1) - 1;
    }
    // characterOfCluster adds this to a cluster to get back to a position in the transformed text.
    sourceFirst_ = a;
    a = std::max(a, 0);
    b = std::min(b, static_cast<int32_t>(source.count) - 1);

    features_.clear();
    buildShaperFeatures(run, paragraph != nullptr ? paragraph->data() : nullptr,
                        eastAsianJustifier_, features_);

    const hb_script_t script = hb_script_from_iso15924_tag(iso15924Tag(UScriptCode(run.script)));
    // The HarfBuzz language is looked up again when the language entry changes. The second test
    // covers a first run without a language, where the null pointers match but nothing has been
    // looked up; such a run is shaped as "en".
    if (run.language != lastLanguage_ || hbLanguage_ == HB_LANGUAGE_INVALID) {
        lastLanguage_ = run.language;
        hbLanguage_ = hb_language_from_string(run.language ? run.language->getTag() : "en", -1);
    }
    // An upright run is shaped top to bottom whatever its bidi level, so an odd level matters just
    // for runs that are not upright.
    const bool rightToLeft = !run.isUpright() && run.isRightToLeft();
    const hb_direction_t direction = run.isUpright() ? HB_DIRECTION_TTB
                                     : rightToLeft   ? HB_DIRECTION_RTL
                                                     : HB_DIRECTION_LTR;

    const bool japanese = run.language != nullptr && run.language->getCode() == Language::kJapanese;
    codePoints_.clear();
    // The joiner makes a letter at the run's edge take its joining form, as if the text went on.
    // In front it also moves the clusters of the text up by one, which characterOfCluster undoes
    // through joinerInFront_.
    if (run.prependJoiner) codePoints_.push_back(kZeroWidthJoiner);
    for (int32_t i = a; i <= b; ++i) {
        uint32_t c = source.characters[i].codePoint;
        // In Japanese text both dashes are shaped with the glyph of U+2500. One code point
        // replaces one, so cluster numbers still match the characters.
        if (japanese && (c == 0x2014 || c == 0x2015)) c = 0x2500;
        codePoints_.push_back(c);
    }
    if (run.appendJoiner) codePoints_.push_back(kZeroWidthJoiner);

    std::shared_ptr<HBFont> font = run.style ? run.style->getFontInfo().getShapingFont() : nullptr;
    // The last run's font is usually this run's: its shaper font is kept while it is held.
    if (font != lastFont_) {
        // Holding the font keeps its address from being reused by another font, so comparing the
        // pointers is enough to tell that the shaper font still belongs to it.
        lastFont_ = font;
        lastShaperFont_ = font ? font->getShaperFont() : nullptr;
    }
    // Cleared first because shapeByWords may set it and still return false: that asks for the
    // whole run to be shaped and its words to be kept afterwards.
    pendingWords_ = nullptr;
    byWords_ = direction == HB_DIRECTION_LTR && !run.prependJoiner && !run.appendJoiner &&
               shapesWordByWord(run.script) && shapeByWords(font, script);
    if (byWords_) return static_cast<int>(wordInfos_.size());

    fillBuffer(buffer_, 0, codePoints_.size(), script, direction);
    // Without a shaper font HarfBuzz's empty font is used, so shaping still has a font to work
    // with. The word path needs no such substitute, as shapeByWords refuses a null font.
    hb_font_t* shaperFont = lastShaperFont_ != nullptr ? lastShaperFont_ : hb_font_get_empty();
    {
        ActiveShaperCaches active(&caches_);
        hb_shape(shaperFont, buffer_, features_.data(), static_cast<unsigned>(features_.size()));
    }
    // pendingWords_ can be set only for a left-to-right run without joiners, so the clusters here
    // are plain positions in codePoints_, as keepWordsOf expects.
    if (pendingWords_ != nullptr && !ShapedWordCache::isFull(*pendingWords_)) {
        keepWordsOf(buffer_, *pendingWords_);
    }
    pendingWords_ = nullptr;
    // HarfBuzz returns right-to-left glyphs in visual order, with clusters descending. Reversing
    // them gives logical order, which readGlyphs relies on when it forms units from ascending
    // clusters.
    if (rightToLeft) hb_buffer_reverse(buffer_);
    return static_cast<int>(hb_buffer_get_length(buffer_));
}

// Builds the run's glyphs from words shaped apart from each other, and returns false when the
// whole run must be shaped instead. The text is cut into segments, each looked up in the cache;
// missing ones are shaped in a batch or alone, and the results are joined in order with their
// clusters moved to the word's place in the run.
bool TextShaper::shapeByWords(const std::shared_ptr<HBFont>& font, hb_script_t script) {
    if (!wordsOn_ || !font || lastShaperFont_ == nullptr) return false;
    // A feature limited to a range refers to positions in the whole run, which mean nothing for a
    // word on its own. The rand feature picks alternates at random, and a kept word would repeat
    // one pick.
    for (const hb_feature_t& f : features_) {
        if (f.start != HB_FEATURE_GLOBAL_START || f.end != HB_FEATURE_GLOBAL_END ||
            f.tag == HB_TAG('r', 'a', 'n', 'd')) {
            return false;
        }
    }
    const size_t n = codePoints_.size();
    for (size_t i = 0; i < n; ++i) {
        // A mark next to a space, as in U+0020 U+0301, is shaped together with it, so cutting the
        // text at that space could change the glyphs.
        if (codePoints_[i] == kSpace && ((i > 0 && leansOnNeighbour(codePoints_[i - 1])) ||
                                         (i + 1 < n && leansOnNeighbour(codePoints_[i + 1])))) {
            return false;
        }
    }
    ShapedWordCache::FontWords* words = nullptr;
    {
        ActiveShaperCaches active(&caches_);
        words = wordCache_.wordsOf(font, lastShaperFont_);
    }
    if (words == nullptr) return false;

    // What else decides the glyphs: the script, the language and the features, as an index.
    wordKey_.clear();
    // The values go in as raw bytes. HarfBuzz returns the same pointer for the same language tag,
    // so the pointer's bytes can stand for the language.
    const auto append = [this](const void* p, size_t bytes) {
        wordKey_.append(static_cast<const char*>(p), bytes);
    };
    append(&script, sizeof script);
    append(&hbLanguage_, sizeof hbLanguage_);
    append(features_.data(), features_.size() * sizeof(hb_feature_t));
    // The long description is exchanged for a small index, which becomes the fixed start of the
    // word keys. A three-letter word then has a key of 4 + 12 = 16 bytes, instead of repeating the
    // features in each key.
    const uint32_t style = ShapedWordCache::styleOf(*words, wordKey_);
    wordKey_.assign(reinterpret_cast<const char*>(&style), sizeof style);
    keyPrefix_ = wordKey_.size();

    // Words not kept yet are shaped alone while they are few; with many of them the run is
    // shaped whole (a word alone costs HarfBuzz more than within its run) and its words are
    // kept from what it gave.
    foundWords_.clear();
    size_t missing = 0;
    // Every space of the run is the same one-character word: it is looked up once.
    const ShapedWord* space = nullptr;
    bool spaceLookedUp = false;
    for (size_t s = 0; s < n;) {
        const size_t e = segmentEnd(s);
        if (e == s + 1 && codePoints_[s] == kSpace) {
            if (!spaceLookedUp) space = ShapedWordCache::find(*words, keyOf(s, e));
            spaceLookedUp = true;
            foundWords_.push_back(space);
        } else {
            foundWords_.push_back(ShapedWordCache::find(*words, keyOf(s, e)));
        }
        if (foundWords_.back() == nullptr) ++missing;
        s = e;
    }
    // The run is shaped whole when more than two fifths of its segments are missing, spaces
    // included. Of 10 segments, 4 missing give 20 against 20 and stay with the words; 5 missing
    // give 25 and do not.
    if (missing * 5 > foundWords_.size() * 2) {
        pendingWords_ = words;
        return false;
    }
    batchWords_.clear();
    // A single missing word gains nothing from a batch and is shaped alone in the loop below. The
    // batch list is cleared above in either case, so that entries from an earlier run are not
    // used.
    if (missing >= 2) shapeMissingWords(*words, script);
    wordInfos_.clear();
    wordPositions_.clear();
    wordInfos_.reserve(n);
    wordPositions_.reserve(n);
    // Kept words stay where they are while others are added: only the missing are looked up.
    auto batched = batchWords_.begin();
    for (size_t s = 0, k = 0; s < n; ++k) {
        const size_t e = segmentEnd(s);
        const ShapedWord* word = foundWords_[k];
        // Batch entries are in segment order, so one iterator keeps step with k. It moves on even
        // when the entry has no glyphs; such a word falls through and is shaped alone.
        if (batched != batchWords_.end() && batched->index == k) {
            const BatchWord& b = *batched++;
            if (b.glyphCount > 0) {
                appendBatchGlyphs(b, s);
                s = e;
                continue;
            }
        }
        if (word == nullptr) {
            const std::string& key = keyOf(s, e);
            // Looked up again because the same word, or the space, may have been added earlier in
            // this run. The key stays valid through shapeWord, which does not call keyOf.
            word = ShapedWordCache::find(*words, key);
            if (word == nullptr) word = &ShapedWordCache::add(*words, key, shapeWord(s, e, script));
        }
        const size_t at = wordInfos_.size();
        const size_t count = word->infos.size();
        wordInfos_.insert(wordInfos_.end(), word->infos.begin(), word->infos.end());
        wordPositions_.insert(wordPositions_.end(), word->positions.begin(),
                              word->positions.begin() + static_cast<std::ptrdiff_t>(count));
        for (size_t g = at; g < at + count; ++g) {
            // Kept clusters count from the start of the word: cluster 2 of a word at position 4
            // becomes 6 in the run.
            wordInfos_[g].cluster += static_cast<uint32_t>(s);
        }
        s = e;
    }
    return true;
}

// Shapes the missing words in one HarfBuzz call and records for each where its glyphs lie in
// batchBuffer_. An entry left with a glyphCount of 0 tells shapeByWords to shape that word alone.
// That buffer must stay untouched until shapeByWords has copied the glyphs out, which is why
// shapeWord uses a buffer of its own.
void TextShaper::shapeMissingWords(ShapedWordCache::FontWords& words, hb_script_t script) {
    // The words go in one after the other, a space after each: one call to HarfBuzz costs
    // about what the glyphs of a dozen words cost within it. A word that starts or ends with a
    // character leaning on its neighbour would lean on the space: it is shaped alone.
    batch_.clear();
    batchWords_.clear();
    size_t k = 0;
    for (size_t s = 0; s < codePoints_.size(); ++k) {
        const size_t e = segmentEnd(s);
        if (foundWords_[k] == nullptr && codePoints_[s] != kSpace &&
            !leansOnNeighbour(codePoints_[s]) && !leansOnNeighbour(codePoints_[e - 1])) {
            batchWords_.push_back({k, s, static_cast<uint32_t>(batch_.size()), 0, 0});
            batch_.insert(batch_.end(), codePoints_.begin() + static_cast<std::ptrdiff_t>(s),
                          codePoints_.begin() + static_cast<std::ptrdiff_t>(e));
            batch_.push_back(kSpace);
        }
        s = e;
    }
    // Nothing was suitable for the batch, for example when the missing segments are spaces or
    // touch marks.
    if (batchWords_.empty()) return;
    // The batch stands in for the run's code points while it is shaped.
    std::swap(codePoints_, batch_);
    shapeLeftToRight(batchBuffer_, 0, codePoints_.size(), script);
    // Swapped back before the results are read, since segmentEnd and keyOf below work on the run's
    // own code points.
    std::swap(codePoints_, batch_);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(batchBuffer_, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(batchBuffer_, nullptr);
    unsigned g = 0;
    // Walks the glyphs and words together. For "the" and "cat" the batch is "the cat " with the
    // words at 0 and 4: clusters below 3 belong to the first word, cluster 3 is its space, and the
    // second word ends at 7.
    for (BatchWord& word : batchWords_) {
        // Its glyphs, then the space's; clusters out of order leave the rest to be shaped alone.
        const size_t end = word.at + segmentEnd(word.source) - word.source;
        const unsigned first = g;
        while (g < count && infos[g].cluster < end) {
            if (infos[g].cluster < word.at) return;
            ++g;
        }
        if (g == first) return;
        word.firstGlyph = first;
        word.glyphCount = g - first;
        while (g < count && infos[g].cluster == end) ++g;
        // With a full cache the word is not kept, but its glyph range is already recorded and
        // still serves this run.
        if (ShapedWordCache::isFull(words)) continue;
        ShapedWordCache::add(words, keyOf(word.source, segmentEnd(word.source)),
                             glyphsOf(infos, positions, first, first + word.glyphCount, word.at));
    }
}

void TextShaper::appendBatchGlyphs(const BatchWord& word, size_t at) {
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(batchBuffer_, nullptr);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(batchBuffer_, nullptr);
    const size_t first = wordInfos_.size();
    wordInfos_.insert(wordInfos_.end(), infos + word.firstGlyph,
                      infos + word.firstGlyph + word.glyphCount);
    wordPositions_.insert(wordPositions_.end(), positions + word.firstGlyph,
                          positions + word.firstGlyph + word.glyphCount);
    for (size_t g = first; g < wordInfos_.size(); ++g) {
        // Moves the cluster from the word's place in the batch to its place in the run: cluster 5
        // of a word at 4 in the batch and at 9 in the run becomes 10.
        wordInfos_[g].cluster = wordInfos_[g].cluster - word.at + static_cast<uint32_t>(at);
    }
}

// A segment is either one U+0020 or the longest stretch without it, so two spaces in a row are two
// segments. Other white space, such as a tab or a no-break space, stays inside its word. The index
// must lie within codePoints_.
size_t TextShaper::segmentEnd(size_t first) const {
    size_t end = first + 1;
    if (codePoints_[first] != kSpace) {
        while (end < codePoints_.size() && codePoints_[end] != kSpace) ++end;
    }
    return end;
}

// Cuts the shared key back to the style index and appends the code points. The returned reference
// is to that shared string, so the next call overwrites it.
const std::string& TextShaper::keyOf(size_t first, size_t end) {
    wordKey_.resize(keyPrefix_);
    wordKey_.append(reinterpret_cast<const char*>(codePoints_.data() + first),
                    (end - first) * sizeof(uint32_t));
    return wordKey_;
}

// Cuts the glyphs of a run that was shaped whole into its segments and adds those not kept yet. It
// stops when the cache is full, or when a segment has no glyphs of its own, as when HarfBuzz
// merged its cluster into the one before.
void TextShaper::keepWordsOf(hb_buffer_t* buffer, ShapedWordCache::FontWords& words) {
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
    unsigned g = 0;
    for (size_t s = 0; s < codePoints_.size() && !ShapedWordCache::isFull(words);) {
        const size_t e = segmentEnd(s);
        unsigned end = g;
        while (end < count && infos[end].cluster < e) {
            if (infos[end].cluster < s) return;  // out of order: keep nothing more
            ++end;
        }
        if (end == g) return;
        const std::string& key = keyOf(s, e);
        if (ShapedWordCache::find(words, key) == nullptr) {
            ShapedWordCache::add(words, key,
                                 glyphsOf(infos, positions, g, end, static_cast<uint32_t>(s)));
        }
        g = end;
        s = e;
    }
}

void TextShaper::fillBuffer(hb_buffer_t*& buffer, size_t first, size_t end, hb_script_t script,
                            hb_direction_t direction) {
    if (buffer == nullptr) {
        buffer = hb_buffer_create();
    } else {
        // A reset also drops the flags, script, language and direction, so they are set again
        // below for each use.
        hb_buffer_reset(buffer);
    }
    // Without this flag HarfBuzz may add a dotted circle for a mark that has no base, a glyph that
    // stands for no character of the text.
    hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_DO_NOT_INSERT_DOTTED_CIRCLE);
    hb_buffer_set_script(buffer, script);
    hb_buffer_set_language(buffer, hbLanguage_);
    hb_buffer_set_direction(buffer, direction);
    const int length = static_cast<int>(end - first);
    // The text handed over starts at first, so clusters count from 0 there, and HarfBuzz sees no
    // neighbouring characters as context. This makes a word's glyphs independent of where it
    // stands.
    hb_buffer_add_utf32(buffer, codePoints_.data() + first, length, 0, length);
}

// Shapes a stretch of codePoints_ with the current font, language and features. lastShaperFont_
// must not be null; shapeByWords checks that before any of its words get here.
void TextShaper::shapeLeftToRight(hb_buffer_t*& buffer, size_t first, size_t end,
                                  hb_script_t script) {
    fillBuffer(buffer, first, end, script, HB_DIRECTION_LTR);
    ActiveShaperCaches active(&caches_);
    hb_shape(lastShaperFont_, buffer, features_.data(), static_cast<unsigned>(features_.size()));
}

ShapedWord TextShaper::shapeWord(size_t first, size_t end, hb_script_t script) {
    shapeLeftToRight(wordBuffer_, first, end, script);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(wordBuffer_, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(wordBuffer_, nullptr);
    return glyphsOf(infos, positions, 0, count, 0);
}

// Copies the glyphs [first, end) into a word of their own. Subtracting at, the word's position in
// the shaped text, makes the clusters start from 0, so the word can be placed anywhere later.
ShapedWord TextShaper::glyphsOf(const hb_glyph_info_t* infos, const hb_glyph_position_t* positions,
                                size_t first, size_t end, uint32_t at) {
    ShapedWord word;
    word.infos.assign(infos + first, infos + end);
    word.positions.assign(positions + first, positions + end);
    for (hb_glyph_info_t& info : word.infos) info.cluster -= at;
    return word;
}

unsigned TextShaper::glyphCount() const {
    if (byWords_) return static_cast<unsigned>(wordInfos_.size());
    return buffer_ != nullptr ? hb_buffer_get_length(buffer_) : 0;
}

// The pointer leads into the shaper's own storage and holds until the next shape call.
const hb_glyph_info_t* TextShaper::glyphInfos() const {
    if (byWords_) return wordInfos_.data();
    return buffer_ != nullptr ? hb_buffer_get_glyph_infos(buffer_, nullptr) : nullptr;
}

const hb_glyph_position_t* TextShaper::glyphPositions() const {
    if (byWords_) return wordPositions_.data();
    return buffer_ != nullptr ? hb_buffer_get_glyph_positions(buffer_, nullptr) : nullptr;
}

// Turns a cluster into the paragraph character it came from, held within the shaped run. Cluster 0
// of a leading joiner goes to the first character, and the cluster of a trailing joiner is brought
// back to the last.
int32_t TextShaper::characterOfCluster(uint32_t cluster) const {
    int32_t position = static_cast<int32_t>(cluster);
    if (joinerInFront_ && position > 0) --position;
    int32_t c = shapedFirst_ + position;
    if (source_.isTransformed()) {
        const int32_t p = sourceFirst_ + position;
        const int32_t count = source_.last - source_.first + 1;
        const int32_t* end = source_.offsets + count + 1;
        // Finds the last character whose offset is not beyond p. With offsets 0, 1, 3, 4 and first
        // 10, positions 1 and 2 both lead to character 11, so both halves of an expanded letter
        // map to it.
        const int32_t k =
            static_cast<int32_t>(std::upper_bound(source_.offsets, end, p) - source_.offsets) - 1;
        c = source_.first + k;
    }
    // The max keeps the upper bound from falling below the lower one for an empty run, which
    // std::clamp does not allow.
    return std::clamp(c, shapedFirst_, std::max(shapedFirst_, shapedLast_));
}

// Writes the last shaped run into the paragraph's arrays and links characters and glyphs both
// ways. The glyph array must already have room from firstGlyph for the glyphs written. Afterwards
// the text is split into units, the smallest pieces in which whole grapheme clusters match whole
// glyph clusters, and characters shown with glyph 0 are reported as missing.
void TextShaper::readGlyphs(UnicodeEntryArray& characters, int32_t firstChar, int32_t lastChar,
                            GlyphEntryVector& glyphs, int32_t firstGlyph, int32_t lastGlyph,
                            MissingGlyphReport& missing, const TextRun& run) {
    glyphs.groups.reset();  // the links are rewritten below
    const unsigned length = glyphCount();
    const hb_glyph_info_t* infos = glyphInfos();
    const hb_glyph_position_t* positions = glyphPositions();
    if (length == 0 || infos == nullptr || positions == nullptr) return;
    // Glyphs beyond the room given by the caller are dropped; the last glyph group kept then takes
    // the remaining characters.
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(length), lastGlyph - firstGlyph + 1);
    lastChar = std::min<int32_t>(lastChar, static_cast<int32_t>(characters.size()) - 1);
    if (n <= 0 || firstChar > lastChar) return;
    const bool upright = run.isUpright();

    clusterChars_.resize(static_cast<size_t>(n));
    int32_t* const clusterChars = clusterChars_.data();
    if (source_.isTransformed()) {
        for (int32_t i = 0; i < n; ++i) clusterChars[i] = characterOfCluster(infos[i].cluster);
        // Clusters never go backwards in logical order; a stray one is held at its predecessor.
        for (int32_t i = 1; i < n; ++i) {
            clusterChars[i] = std::max(clusterChars[i], clusterChars[i - 1]);
        }
    } else {
        // characterOfCluster without a transformed text: an offset from the first shaped
        // character, held within the shaped characters, and never before its predecessor's.
        const int32_t first = shapedFirst_ - (joinerInFront_ ? 1 : 0);
        const int32_t highest = std::max(shapedFirst_, shapedLast_);
        int32_t previous = INT32_MIN;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t position = static_cast<int32_t>(infos[i].cluster);
            // With a joiner in front and the run starting at 20, clusters 0 and 1 both give 20,
            // and cluster 2 gives 21.
            const int32_t c = position > 0 ? first + position : shapedFirst_ + position;
            previous = std::max(std::clamp(c, shapedFirst_, highest), previous);
            clusterChars[i] = previous;
        }
    }

    GlyphEntry* const out = &glyphs[static_cast<uint32_t>(firstGlyph)];
    if (upright) {
        copyPositions<true>(positions, infos, n, out);
    } else {
        copyPositions<false>(positions, infos, n, out);
    }

    // Units: grapheme clusters and glyph clusters grown until they end together.
    UnicodeEntry* const chars = characters.data();
    const auto graphemeEnd = [&](int32_t c) {
        while (c < lastChar && !chars[c + 1].has(kClusterStart)) ++c;
        return c;
    };
    const auto glyphGroupEnd = [&](int32_t g) {
        while (g + 1 < n && clusterChars[g + 1] == clusterChars[g]) ++g;
        return g;
    };
    int32_t c = firstChar;
    int32_t g = 0;
    const bool shortcut = unitShortcut_;
    while (c <= lastChar && g < n) {
        // Characters that are each their own grapheme cluster and their glyph's only
        // character, each glyph alone in its cluster: the units the general steps below find.
        while (shortcut && g < n) {
            // Past the last glyph the next cluster is taken to start after lastChar, so a last
            // glyph that covers several characters fails the test and goes to the general steps.
            const int32_t nextCluster = g + 1 < n ? clusterChars[g + 1] : lastChar + 1;
            if (nextCluster != c + 1 || clusterChars[g] == nextCluster ||
                (c != lastChar && !chars[c + 1].has(kClusterStart))) {
                break;
            }
            chars[c].glyph = firstGlyph + g;
            out[g].cluster = c;
            if (infos[g].codepoint == 0) addMissingCharacters(missing, c, c);
            ++c;
            ++g;
            if (c > lastChar) break;
        }
        if (c > lastChar || g >= n) break;
        int32_t ce = graphemeEnd(c);
        int32_t ge = glyphGroupEnd(g);
        for (;;) {
            // The glyph group covers the characters up to the one before the next group's first.
            // For the last group that is lastChar, so the branch that adds glyphs is not reached
            // without a further glyph to add.
            const int32_t glyphsEnd = ge + 1 < n ? clusterChars[ge + 1] - 1 : lastChar;
            if (ce == glyphsEnd) break;
            if (ce < glyphsEnd) {
                // The glyphs reach past this grapheme cluster, as with a ligature: one glyph for
                // characters 5 and 6 gives glyphsEnd 6 while ce is 5. The boundary between the two
                // is erased in the paragraph's own characters, so they count as one cluster from
                // here on.
                chars[ce].flags &= ~kClusterEnd;
                chars[ce + 1].flags &= ~kClusterStart;
                ce = graphemeEnd(ce + 1);
            } else {
                // The grapheme cluster reaches past the glyphs, as when a base and its mark at 8
                // and 9 have separate glyph clusters: ce is 9 and glyphsEnd 8, so the mark's glyph
                // joins the unit.
                ge = glyphGroupEnd(ge + 1);
            }
        }
        if (c == ce && g == ge) {
            chars[c].glyph = firstGlyph + g;
            out[g].cluster = c;
        } else {
            setGroupMapping(characters, glyphs, c, ce, firstGlyph + g, firstGlyph + ge);
        }
        for (int32_t k = g; k <= ge; ++k) {
            // One glyph 0 is enough to report the whole unit, and the break keeps it from being
            // reported twice.
            if (infos[k].codepoint == 0) {
                addMissingCharacters(missing, c, ce);
                break;
            }
        }
        c = ce + 1;
        g = ge + 1;
    }
}

}  // namespace qz
