// Shaping a book's paragraphs, one run each, with the paragraph layout's shaper (callbacks over
// the renderer's font instances, glyph and metrics caches, glyphs read into the glyph array
// with their character links), against what a caller would otherwise do: hb_shape directly
// over a HarfBuzz font of the same file with HarfBuzz's own font functions (its fastest
// configuration), buffer reused, on the same runs, every glyph's id, cluster, advance and
// offsets then read out of the buffer as our shaper reads them into its glyph array.
#include <benchmark/benchmark.h>
#include <hb.h>
#include <unicode/brkiter.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qz/fonts/Font.h"
#include "qz/fonts/FontAccess.h"
#include "qz/fonts/FontSetup.h"
#include "qz/render/content/StyleFonts.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/bench/BenchFonts.h"
#include "qz/tables/Language.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextShaper.h"
#include "qzsdk/PropertyList.h"

namespace qz {
namespace {

// Font size for both sides: the style uses it directly, the HarfBuzz font through its scale.
constexpr float kSize = 20;

// Paragraphs of our own words, with ligatures, kerning pairs and punctuation.
std::vector<std::u32string> bookParagraphs() {
    // Words such as "office" and "affluent" bring ligatures, "AVATAR" and "Wavy" kerning pairs,
    // and the escapes a dash and curly quotes outside ASCII.
    const std::u32string words[] = {U"The ",
                                    U"office ",
                                    U"affluent ",
                                    U"reader ",
                                    U"waited, ",
                                    U"quietly ",
                                    U"turning ",
                                    U"pages ",
                                    U"of ",
                                    U"a ",
                                    U"fine ",
                                    U"AVATAR ",
                                    U"story; ",
                                    U"Typography ",
                                    U"flows ",
                                    U"like ",
                                    U"water ",
                                    U"\u2014 ",
                                    U"efficient, ",
                                    U"final, ",
                                    U"and ",
                                    U"Wavy. ",
                                    U"\u201CYes,\u201D ",
                                    U"she said. "};
    std::vector<std::u32string> out;
    size_t k = 0;
    for (int p = 0; p < 40; ++p) {
        std::u32string s;
        // Seven lengths in turn, 300 to 660 in steps of 60; the loop below stops at the first
        // whole word that reaches the length.
        const size_t length = 300 + static_cast<size_t>(p % 7) * 60;
        while (s.size() < length) s += words[k++ % std::size(words)];
        out.push_back(s);
    }
    return out;
}

std::shared_ptr<RenderPropertyList> styleOf(const void* document) {
    // The comma expression runs the font setup once, on the first call, before a style is made;
    // later calls skip it.
    static const bool fonts = (bench::setUpDeviceFonts(), true);
    (void)fonts;
    return bench::georgiaStyle(document, kSize);
}

// One paragraph as the layout holds it, ready to be shaped as one run.
std::unique_ptr<TextLayout> layoutOf(const std::u32string& text,
                                     const std::shared_ptr<RenderPropertyList>& style,
                                     const LanguageSettings& settings, TextShaper& shaper) {
    auto layout = std::make_unique<TextLayout>();
    // The layout's fields are filled by hand, one entry per code point, with character i linked to
    // glyph i before any shaping.
    layout->characters = std::make_shared<UnicodeEntryArray>(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        (*layout->characters)[i].codePoint = text[i];
        (*layout->characters)[i].glyph = static_cast<int32_t>(i);
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Cluster marks are set on the characters before the run is made over them.
    markGraphemeClusters(*breaks, *layout->characters);
    layout->glyphs = std::make_shared<GlyphEntryVector>(static_cast<uint32_t>(text.size()));
    // Only the address is kept here, and the run below gets the address of the settings, so both
    // must outlive the layout.
    layout->shaper = &shaper;
    layout->style = style;
    // The last character is inclusive: a text of 300 code points gives a run ending at 299.
    layout->runs.emplace_back(layout->glyphs, layout->characters, &settings, style, 0, 0,
                              static_cast<int32_t>(text.size()) - 1);
    TextRun& run = layout->runs.back();
    resolvedRun(run);
    // No script itemising is done here, so the script is set by hand, matching the Latin set on
    // the HarfBuzz buffer.
    run.script = USCRIPT_LATIN;
    // The bits are added with |= so that flags already on the run are kept.
    run.featureFlags |= TextRun::kKerningFeature | 0x2010;
    return layout;
}

// Layouts are built before the timed loop, which then shapes the same runs again on each pass.
// Style, settings and shaper are declared ahead of the layouts that refer to them.
void BM_LayoutShaper(benchmark::State& state) {
    int document = 0;
    const auto style = styleOf(&document);
    LanguageSettings settings;
    settings.language = Language::getDefault();
    TextShaper shaper;
    std::vector<std::unique_ptr<TextLayout>> layouts;
    for (const std::u32string& p : bookParagraphs()) {
        layouts.push_back(layoutOf(p, style, settings, shaper));
    }
    size_t glyphs = 0;
    for (auto _ : state) {
        for (auto& layout : layouts) {
            TextRun& run = layout->runs.front();
            // Every pass starts again at glyph 0. This is also what makes lastGlyph + 1 the run's
            // glyph count below: a last glyph of 299 means 300 glyphs.
            run.firstGlyph = 0;
            MissingGlyphReport report;
            layout->shapeRun(run, report);
            glyphs += static_cast<size_t>(run.lastGlyph + 1);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(glyphs));
    // The layouts point at the shaper and the settings, so they are released while both still
    // exist.
    layouts.clear();
}

// What the caller reads of each shaped glyph, added up so that none of it is skipped.
int64_t readGlyphs(hb_buffer_t* buffer) {
    unsigned int count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    // The infos and positions arrays have the same length, so the count from the call above serves
    // for both and null is passed here.
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
    int64_t sum = 0;
    for (unsigned int i = 0; i < count; ++i) {
        // After shaping, codepoint holds the glyph id, no longer the character. The total means
        // nothing in itself; it only makes every field be read.
        sum += infos[i].codepoint + infos[i].cluster + positions[i].x_advance +
               positions[i].x_offset + positions[i].y_offset;
    }
    return sum;
}

void BM_PlainHarfBuzz(benchmark::State& state) {
    int document = 0;
    const auto style = styleOf(&document);
    // The path comes from the face the style resolved to, so both benchmarks shape with the same
    // font file.
    const std::string path = style->getFontInfo().getFontFace()->getPath();
    // Returns null when the file cannot be read; the benchmark is then marked as skipped before
    // any other HarfBuzz object exists, so there is nothing to release.
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
    if (!blob) {
        state.SkipWithError("font file not found");
        return;
    }
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    // Sets positions in 1/64 of a unit: 20 * 64 = 1280 for one em, which keeps fractions in
    // HarfBuzz's integer advances.
    const int scale = static_cast<int>(kSize * 64);
    hb_font_set_scale(font, scale, scale);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_language_t language = hb_language_from_string("en", -1);
    const std::vector<std::u32string> paragraphs = bookParagraphs();
    size_t glyphs = 0;
    for (auto _ : state) {
        for (const std::u32string& p : paragraphs) {
            // A reset also clears flags, script, language and direction, so all four are set again
            // for each paragraph before the text is shaped.
            hb_buffer_reset(buffer);
            hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_DO_NOT_INSERT_DOTTED_CIRCLE);
            hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
            hb_buffer_set_language(buffer, language);
            hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
            // char32_t and uint32_t have the same size, so the text is passed without a copy or
            // conversion on our side. Offset 0 and the full length make each cluster value an
            // index into the paragraph.
            hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(p.data()),
                                static_cast<int>(p.size()), 0, static_cast<int>(p.size()));
            // With no feature list HarfBuzz applies its defaults, which include kerning and
            // standard ligatures.
            hb_shape(font, buffer, nullptr, 0);
            glyphs += hb_buffer_get_length(buffer);
            benchmark::DoNotOptimize(readGlyphs(buffer));
        }
    }
    // glyphs is summed over all passes, as in the other benchmark, so both report glyphs per
    // second.
    state.SetItemsProcessed(static_cast<int64_t>(glyphs));
    // Gives back the one reference held from each create call; the font and face keep their own
    // references to what they use until they are destroyed.
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}

BENCHMARK(BM_LayoutShaper)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainHarfBuzz)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qz

BENCHMARK_MAIN();
