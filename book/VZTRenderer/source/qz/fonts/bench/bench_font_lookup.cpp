// Fallback face lookup per code point against fontconfig's own matching (what fc-match does),
// and glyph-index lookups against FreeType's charmap lookup, on the device-font stand-ins.
#include <benchmark/benchmark.h>

// fontconfig.h first: fcfreetype.h builds on its types.
#include <fontconfig/fontconfig.h>

#include <fontconfig/fcfreetype.h>

#include <string>
#include <vector>

#include "qz/fonts/CairoFont.h"
#include "qz/fonts/FontAccess.h"
#include "qz/fonts/FontSetup.h"
#include "qz/render/content/StyleFonts.h"

namespace qz::fontaccess {
namespace {

// Times two kinds of font lookup beside the libraries that offer the same service. The first pair
// picks a face for a code point, through FontFallback and through a fontconfig match; the other
// three map code points to glyph indices in one fixed face. Inputs are cycled with a counter
// modulo the list size, and set-up stays outside the timed loops. Benchmarks that go through
// FontFallback or FontSetup call fonts() first, while the others open and release their own
// library handles.
const std::vector<uint32_t> kCodePoints = {'a', 0x5D0, 0x4E2D, 0xD55C, 0x915, 0x416, 0x3042, 0x627};

struct Fonts {
    Fonts() {
        initializeFonts();
        // The folder is added before the cache update, so that the update runs with the folder
        // already registered.
        FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
        FontSetup::updateFontCache();
    }
    ~Fonts() { shutdownFonts(); }
};

Fonts& fonts() {
    // One set-up is shared by the benchmarks that ask for it and is shut down at program exit. It
    // is built on the first call, so a run filtered to the other benchmarks never pays for it.
    static Fonts f;
    return f;
}

void BM_FallbackPerCodePoint(benchmark::State& state) {
    fonts();
    size_t i = 0;
    for (auto _ : state) {
        const uint32_t cp = kCodePoints[i++ % kCodePoints.size()];
        benchmark::DoNotOptimize(FontFallback::getFontForCodePoint(cp, 45, FontTraits()));
    }
}
BENCHMARK(BM_FallbackPerCodePoint);

// fc-match's work for ":charset=<cp>".
void BM_FontconfigMatchPerCodePoint(benchmark::State& state) {
    // The machine's configuration, as fc-match uses it, with the same font folder added.
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(QZ_DEVICE_FONT_DIR));
    size_t i = 0;
    for (auto _ : state) {
        const uint32_t cp = kCodePoints[i++ % kCodePoints.size()];
        // The pattern and character set are built inside the timed loop because each query needs
        // fresh ones: substitution modifies the pattern.
        FcPattern* pattern = FcPatternCreate();
        FcCharSet* charset = FcCharSetCreate();
        FcCharSetAddChar(charset, cp);
        FcPatternAddCharSet(pattern, FC_CHARSET, charset);
        // FcFontMatch expects both substitutions to have been applied to the pattern beforehand.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        benchmark::DoNotOptimize(match);
        if (match != nullptr) FcPatternDestroy(match);
        // The pattern holds its own reference to the character set, so this drops only the local
        // one; the match is a separate pattern with its own release.
        FcCharSetDestroy(charset);
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
}
BENCHMARK(BM_FontconfigMatchPerCodePoint);

const std::string kFace = std::string(QZ_DEVICE_FONT_DIR) + "/STHeitiMedium.ttf";

std::vector<uint32_t> textCodePoints() {
    std::vector<uint32_t> cps;
    // 256 ideographs from 0x4E00 and the 95 printable ASCII characters from 0x20 to 0x7E give 351
    // inputs per cycle.
    for (uint32_t cp = 0x4E00; cp < 0x4E00 + 256; ++cp) cps.push_back(cp);
    for (uint32_t cp = 0x20; cp < 0x7F; ++cp) cps.push_back(cp);
    return cps;
}

void BM_GlyphIndexThroughFace(benchmark::State& state) {
    fonts();
    auto font = FontSetup::getFactory()->createFont("bench", FontTraits(), kFace);
    const auto cps = textCodePoints();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(font->getGlyphIndex(cps[i++ % cps.size()]));
}
BENCHMARK(BM_GlyphIndexThroughFace);

void BM_FreeTypeCharmapLookup(benchmark::State& state) {
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    FT_New_Face(library, kFace.c_str(), 0, &face);
    const auto cps = textCodePoints();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(FT_Get_Char_Index(face, cps[i++ % cps.size()]));
    // The face goes before the library, since FT_Done_FreeType also discards the faces still open
    // in it.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeCharmapLookup);

void BM_FontconfigCharIndex(benchmark::State& state) {
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    FT_New_Face(library, kFace.c_str(), 0, &face);
    const auto cps = textCodePoints();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(FcFreeTypeCharIndex(face, cps[i++ % cps.size()]));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FontconfigCharIndex);

}  // namespace
}  // namespace qz::fontaccess

BENCHMARK_MAIN();
