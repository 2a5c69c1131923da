// The shaper's view of the renderer's fonts: the process-wide callback table through which
// HarfBuzz asks a font instance for glyphs and metrics, and the glyph and metrics caches that
// those callbacks fill while a text shaper is shaping on the calling thread.
#pragma once

#include <hb.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace qz {

namespace fontaccess {
class FontInstance;
}

// Robert Jenkins' 32-bit integer hash (six add, xor and shift steps).
uint32_t jenkinsHash(uint32_t a);

// A cache key: the stable id of a shaper font and a code point or glyph id. The id is handed
// out once per shaper font and never reused, so an entry cannot outlive its font and answer
// for another one that happens to take the same address.
struct ShaperCacheKey {
    ShaperCacheKey() = default;
    ShaperCacheKey(uint64_t id, uint32_t v) : fontId(id), value(v), fontHash(hashFontId(id)) {}
    // With the font id's hash made once per font.
    ShaperCacheKey(uint64_t id, uint32_t idHash, uint32_t v)
        : fontId(id), value(v), fontHash(idHash) {}

    // H of the id's two 32-bit halves, combined.
    static uint32_t hashFontId(uint64_t id);

    uint64_t fontId = 0;
    uint32_t value = 0;
    uint32_t fontHash = 0;  // follows from fontId

    bool operator==(const ShaperCacheKey& o) const {
        return fontId == o.fontId && value == o.value;
    }
};

struct ShaperCacheKeyHash {
    size_t operator()(const ShaperCacheKey& key) const;
};

// A glyph's pixel metrics as the font instance gives them (y down).
struct CachedGlyphMetrics {
    float xBearing = 0;
    float yBearing = 0;
    float width = 0;
    float height = 0;
    float advance = 0;
};

// The lookups of one text shaper, kept for the life of its layout state.
struct ShaperCaches {
    ShaperCaches();

    std::unordered_map<ShaperCacheKey, uint32_t, ShaperCacheKeyHash> glyphs;
    std::unordered_map<ShaperCacheKey, CachedGlyphMetrics, ShaperCacheKeyHash> metrics;
};

// Points this thread's font callbacks at a shaper's caches for the life of the scope.
class ActiveShaperCaches {
  public:
    explicit ActiveShaperCaches(ShaperCaches* caches);
    ~ActiveShaperCaches();
    ActiveShaperCaches(const ActiveShaperCaches&) = delete;
    ActiveShaperCaches& operator=(const ActiveShaperCaches&) = delete;

    // The caches of the shaper shaping on this thread; null outside shaping.
    static ShaperCaches* current();

  private:
    ShaperCaches* previous_;
};

// The process-wide callback table, made on first use and never freed.
hb_font_funcs_t* shaperFontFuncs();

// A new shaper font on the face, scaled so that font units are 26.6 pixels of the instance,
// answering through shaperFontFuncs with the instance (which must outlive it).
hb_font_t* createShaperFont(fontaccess::FontInstance* instance, hb_face_t* face);

// The stable id of a font made by createShaperFont; 0 for any other font.
uint64_t shaperFontId(hb_font_t* font);

}  // namespace qz
