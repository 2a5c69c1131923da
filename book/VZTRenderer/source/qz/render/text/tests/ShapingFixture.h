// Shared set-up of the shaping and run-formatting checks: a paragraph's text laid out as one
// run over a real font, and the same text shaped by HarfBuzz directly over FreeType (hb-ft) on
// the font file for comparison.
#pragma once

#include <hb-ft.h>
#include <hb.h>
#include <unicode/brkiter.h>
#include <unicode/uscript.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>
#include <vector>

#include "RunFixture.h"
#include "qz/tables/Language.h"
#include "qz/render/text/ScriptTags.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextShaper.h"

namespace qz::testing {

// One glyph of a reference shaping, in logical order.
struct ReferenceGlyph {
    // Index of the glyph in the font, not a character code: HarfBuzz overwrites its codepoint
    // field with the glyph index while shaping.
    uint32_t glyph = 0;
    // Index in the text of the first character the glyph stands for. A ligature of characters 3
    // and 4 has cluster 3.
    uint32_t cluster = 0;
    float advance = 0;  // along the text, pixels
};

// HarfBuzz over FreeType on the file, unhinted, default features.
inline std::vector<ReferenceGlyph> referenceShape(const std::string& path, float size,
                                                  const std::u32string& text, UScriptCode script,
                                                  const char* language, bool rightToLeft,
                                                  bool vertical) {
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    std::vector<ReferenceGlyph> out;
    // A font file that cannot be opened leaves the result empty, so a caller should check for
    // glyphs before comparing.
    if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
        // FreeType sizes are in 64ths of a point, and at 72 dpi a point is one pixel: size 12
        // becomes 768 and means 12 pixels.
        const auto units = static_cast<FT_F26Dot6>(size * 64);
        FT_Set_Char_Size(face, units, units, 72, 72);
        hb_font_t* font = hb_ft_font_create_referenced(face);
        hb_ft_font_set_load_flags(font, FT_LOAD_NO_HINTING);
        hb_buffer_t* buffer = hb_buffer_create();
        // Without this flag HarfBuzz may put a dotted circle before a mark that has no base,
        // adding a glyph the text does not contain.
        hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_DO_NOT_INSERT_DOTTED_CIRCLE);
        hb_buffer_set_script(buffer, hb_script_from_iso15924_tag(iso15924Tag(script)));
        hb_buffer_set_language(buffer, hb_language_from_string(language, -1));
        hb_buffer_set_direction(buffer, vertical      ? HB_DIRECTION_TTB
                                        : rightToLeft ? HB_DIRECTION_RTL
                                                      : HB_DIRECTION_LTR);
        hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()),
                            static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
        hb_shape(font, buffer, nullptr, 0);
        // HarfBuzz returns right-to-left text in visual order, leftmost glyph first; reversing
        // restores logical order.
        if (rightToLeft) hb_buffer_reverse(buffer);
        unsigned n = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
        for (unsigned i = 0; i < n; ++i) {
            // HarfBuzz's y axis points up, so advances down a vertical line are negative and are
            // negated here. Dividing by 64 returns to pixels: 416 becomes 6.5.
            const float advance = vertical ? -pos[i].y_advance / 64.0f : pos[i].x_advance / 64.0f;
            out.push_back({infos[i].codepoint, infos[i].cluster, advance});
        }
        hb_buffer_destroy(buffer);
        hb_font_destroy(font);
    }
    // Releases the face as well, so it must come after the HarfBuzz font that uses the face is
    // destroyed.
    FT_Done_FreeType(library);
    return out;
}

// Builds layouts ready for shaping, and finds the font file of a run so that referenceShape can
// shape the same text with the same font. A test calls layoutOf, shapes the result and compares
// its glyphs with the reference.
class ShapingFixture : public RunFixture {
  protected:
    // The layouts go first, while what the base fixture set up for their styles and fonts still
    // exists.
    void TearDown() override {
        layouts_.clear();
        RunFixture::TearDown();
    }

    // A paragraph of the text with its grapheme clusters marked, as one run in the family. The
    // layouts made live until the test ends.
    TextLayout& layoutOf(const std::u32string& textOf, const char* family, float size,
                         UScriptCode script, const char* languageTag, uint8_t level = 0,
                         bool upright = false) {
        // Each layout is held by pointer, so references returned earlier stay valid when the
        // vector grows.
        layouts_.push_back(std::make_unique<TextLayout>());
        TextLayout* layout_ = layouts_.back().get();
        layout_->characters = std::make_shared<UnicodeEntryArray>();
        for (size_t i = 0; i < textOf.size(); ++i) {
            UnicodeEntry e;
            e.codePoint = textOf[i];
            // Characters and glyphs start one to one: character i points to glyph entry i, and the
            // glyph vector made below has the same length.
            e.glyph = static_cast<int32_t>(i);
            layout_->characters->push_back(e);
        }
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> breaks(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        markGraphemeClusters(*breaks, *layout_->characters);
        layout_->glyphs = std::make_shared<GlyphEntryVector>(static_cast<uint32_t>(textOf.size()));
        layout_->shaper = &shaper_;
        // All layouts share this one settings object, and each call overwrites its language.
        settings_.language = Language::lookupOrDefault(languageTag);
        auto s = style(size);
        s->setProperty(qzsdk::qzSymbol("font_family"), text(family), false);
        layout_->style = s;
        // The style is cloned once size and family are set, so the run has its own copy. The last
        // index is inclusive: five characters give 0 to 4.
        layout_->runs.emplace_back(layout_->glyphs, layout_->characters, &settings_, s->clone(true),
                                   0, 0, static_cast<int32_t>(textOf.size()) - 1);
        TextRun& r = layout_->runs.back();
        resolvedRun(r);
        r.script = script;
        r.bidiLevel = level;
        r.setOrientation(upright ? 0 : 1);
        // Adds to the flags already on the run instead of replacing them.
        r.featureFlags |= TextRun::kKerningFeature | 0x2010;  // kern, liga, clig
        return *layout_;
    }

    // Gives an empty string when the run has no font instance or the instance no font.
    std::string fontPathOf(const TextRun& run) {
        auto font = run.getFontInstance();
        return font && font->getFont() ? font->getFont()->getPath() : std::string();
    }

    // Layouts keep a plain pointer to shaper_, and runs are built with the address of settings_.
    // Members are destroyed in reverse order, so layouts_ stays last to go before both.
    TextShaper shaper_;
    LanguageSettings settings_;
    std::vector<std::unique_ptr<TextLayout>> layouts_;
};

}  // namespace qz::testing
