// Glyph runs written straight into a cairo image surface, pixel for pixel as cairo_show_glyphs
// composites them, without its per-call work (glyph transformation, extents, a mask as large
// as the run). Each glyph's coverage is taken from cairo itself once per scaled font.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace qz::fontaccess {

// One glyph's coverage as cairo rasterises it: rows of 8-bit alpha, the first at (left, top)
// from the glyph's pen position rounded to whole pixels (empty for a glyph without ink), and
// the glyph's box from its metrics in 1/256 pixels from the pen position, as cairo keeps it.
struct GlyphCoverage {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;
    int32_t boxLeft = 0;
    int32_t boxTop = 0;
    int32_t boxRight = 0;
    int32_t boxBottom = 0;
};

struct RunScratch;
struct RunContext;

// The coverages of one scaled font's glyphs, taken on first use; at most kMaxGlyphs at once.
class GlyphCoverageCache {
  public:
    static constexpr size_t kMaxGlyphs = 2048;

    // The cache does not hold the font: it lives as long as the font's owner.
    explicit GlyphCoverageCache(cairo_scaled_font_t* font);
    ~GlyphCoverageCache();
    GlyphCoverageCache(const GlyphCoverageCache&) = delete;
    GlyphCoverageCache& operator=(const GlyphCoverageCache&) = delete;

    // Draws the glyphs (positions in user space) through the context as cairo_show_glyphs
    // would, when the outcome is known to be the same: an image target of 32-bit pixels
    // without device offset or scale, the OVER operator, an opaque solid source of 8-bit
    // channels, a translation for the transformation, a clip of whole-pixel rectangles (or
    // none), and grey or no antialiasing. Whether it drew; false leaves the surface untouched.
    bool draw(cairo_t* cr, const cairo_glyph_t* glyphs, int count);

  private:
    // Glyph indices below this are found through a table.
    static constexpr uint32_t kMaxIndexed = 4096;

    // The glyph's coverage in drawn_, taken from cairo when new; null when it cannot be.
    const GlyphCoverage* coverageOf(uint32_t glyph);
    void forgetGlyphs();
    // Keeps the coverages of drawn (the font cairo draws with), with room for count more.
    void keepCoveragesOf(cairo_scaled_font_t* drawn, int count);
    // The glyphs at their pixels on the target, in scratch_; false when one cannot be drawn.
    bool placeGlyphs(const RunContext& context, const cairo_glyph_t* glyphs, int count);

    cairo_scaled_font_t* font_;
    // The font cairo draws font_ with on image surfaces (held), whose coverages are kept.
    cairo_scaled_font_t* drawn_ = nullptr;
    std::mutex mutex_;  // held through a draw: the coverages are not dropped under it
    std::unordered_map<uint32_t, std::unique_ptr<GlyphCoverage>> glyphs_;
    std::vector<const GlyphCoverage*> byIndex_;  // the kept coverages of the low indices
    std::unique_ptr<RunScratch> scratch_;        // a run's working storage
};

}  // namespace qz::fontaccess
