// The shaped words of a text shaper, kept per font, and the checks that let a run be shaped
// word by word.
#include "qz/render/text/ShapedWordCache.h"

#include <hb-ot.h>
#include <unicode/uscript.h>

#include "qz/fonts/HBFace.h"

namespace qz {

namespace {

// HarfBuzz answers a request for an absent table with an empty blob rather than null, so the
// length decides, and a table of zero bytes counts as absent. The reference taken here has to be
// given back once the length is read.
bool hasTable(hb_face_t* face, hb_tag_t tag) {
    hb_blob_t* blob = hb_face_reference_table(face, tag);
    const bool present = hb_blob_get_length(blob) > 0;
    hb_blob_destroy(blob);
    return present;
}

// Whether a lookup of the table (GSUB or GPOS) names the glyph anywhere: in what it matches
// before, at or after its input, or in what it puts out.
bool lookupsName(hb_face_t* face, hb_tag_t table, hb_codepoint_t glyph) {
    hb_set_t* lookups = hb_set_create();
    // The null script, language and feature filters mean no filtering, so lookups of features that
    // are off by default are collected too.
    hb_ot_layout_collect_lookups(face, table, nullptr, nullptr, nullptr, lookups);
    hb_set_t* sets[4] = {hb_set_create(), hb_set_create(), hb_set_create(), hb_set_create()};
    bool named = false;
    // HB_SET_VALUE_INVALID makes hb_set_next start at the first member, and the walk stops at the
    // first lookup that names the glyph.
    for (hb_codepoint_t index = HB_SET_VALUE_INVALID; !named && hb_set_next(lookups, &index);) {
        for (hb_set_t* s : sets) hb_set_clear(s);
        hb_ot_layout_lookup_collect_glyphs(face, table, index, sets[0], sets[1], sets[2], sets[3]);
        for (hb_set_t* s : sets) named = named || hb_set_has(s, glyph);
    }
    for (hb_set_t* s : sets) hb_set_destroy(s);
    hb_set_destroy(lookups);
    return named;
}

}  // namespace

bool spaceStaysApart(hb_font_t* font) {
    if (font == nullptr) return false;
    hb_face_t* face = hb_font_get_face(font);
    for (const char* tag : {"kern", "kerx", "morx", "mort", "trak"}) {
        if (hasTable(face, hb_tag_from_string(tag, -1))) return false;
    }
    if (!hb_ot_layout_has_positioning(face)) return false;
    hb_codepoint_t space = 0;
    if (!hb_font_get_nominal_glyph(font, 0x20, &space)) return false;
    // Walking the lookups is the costly part, so it comes after the cheaper refusals; wordsOf
    // keeps the answer with the font.
    return !lookupsName(face, HB_OT_TAG_GSUB, space) && !lookupsName(face, HB_OT_TAG_GPOS, space);
}

bool shapesWordByWord(int32_t script) {
    return script == USCRIPT_LATIN || script == USCRIPT_COMMON || script == USCRIPT_GREEK ||
           script == USCRIPT_CYRILLIC;
}

ShapedWordCache::FontWords* ShapedWordCache::wordsOf(const std::shared_ptr<HBFont>& font,
                                                     hb_font_t* shaperFont) {
    if (!font || shaperFont == nullptr) return nullptr;
    for (const auto& f : fonts_) {
        // A font that failed the check keeps its entry as well, so the check is not repeated while
        // the entry lasts.
        if (f->font == font) return f->apart ? f.get() : nullptr;
    }
    // The entry added first goes, however recently it was used: with four fonts held, a fifth
    // drops the first, and FontWords pointers handed out for that one die with it.
    if (fonts_.size() >= kMaxFonts) fonts_.erase(fonts_.begin());
    auto made = std::make_unique<FontWords>();
    made->font = font;
    made->apart = spaceStaysApart(shaperFont);
    fonts_.push_back(std::move(made));
    return fonts_.back()->apart ? fonts_.back().get() : nullptr;
}

uint32_t ShapedWordCache::styleOf(FontWords& words, const std::string& style) {
    for (size_t i = 0; i < words.styles.size(); ++i) {
        if (words.styles[i] == style) return static_cast<uint32_t>(i);
    }
    // Keys begin with a style index, so the words must go together with the styles: the 65th style
    // becomes index 0 and would otherwise match words shaped under the old style 0.
    if (words.styles.size() >= kMaxStylesPerFont) {
        words.styles.clear();
        words.words.clear();
    }
    words.styles.push_back(style);
    return static_cast<uint32_t>(words.styles.size() - 1);
}

const ShapedWord* ShapedWordCache::find(FontWords& words, const std::string& key) {
    return words.words.find(key);
}

// On a full font the returned reference points at the single passing slot, so the next add
// overwrites the word behind it. Even a key that is already kept goes there, and its kept entry
// stays as it was.
const ShapedWord& ShapedWordCache::add(FontWords& words, const std::string& key, ShapedWord word) {
    if (isFull(words)) {
        words.passing = std::move(word);
        return words.passing;
    }
    return words.words.insertOrAssign(key, std::move(word));
}

}  // namespace qz
