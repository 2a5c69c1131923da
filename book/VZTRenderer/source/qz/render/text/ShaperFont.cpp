// The shaper's font callbacks over font instances, their per-shaper caches, and the shaper
// font that each shaping font object publishes once.
#include "qz/render/text/ShaperFont.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

#include "qz/fonts/Font.h"
#include "qz/fonts/HBFace.h"

namespace qz {

namespace {

// While this is null the callbacks still answer, asking the font instance each time and storing
// nothing.
thread_local ShaperCaches* tCurrentCaches = nullptr;

// What the callbacks receive: the instance and the font's stable cache id.
struct ShaperFontData {
    // Borrowed: deleting this record leaves the instance alone.
    fontaccess::FontInstance* instance;
    uint64_t id;
    // Made once when the font is created, so a cache lookup has to mix in just the code point or
    // glyph id.
    uint32_t idHash;
};

// Starts at 1 because shaperFontId returns 0 for fonts that carry no id.
std::atomic<uint64_t> gNextShaperFontId{1};

hb_user_data_key_t gShaperFontKey;  // the shaper font held by an HBFont's font
hb_user_data_key_t gFontIdKey;      // marks fonts made here with their data

void deleteFontData(void* data) {
    delete static_cast<ShaperFontData*>(data);
}

void destroyShaperFont(void* font) {
    hb_font_destroy(static_cast<hb_font_t*>(font));
}

const ShaperFontData& dataOf(void* fontData) {
    return *static_cast<const ShaperFontData*>(fontData);
}

// 26.6 units of a pixel length, truncated toward zero.
hb_position_t toUnits(float pixels) {
    // Converting a NaN or an out-of-range value to an integer is undefined, so NaN and infinities
    // become 0 and large values are clamped first. 10.3 pixels give 659.2 and so 659; -0.51 gives
    // -32.64 and so -32.
    if (!std::isfinite(pixels)) return 0;
    // A float cannot hold 2147483647 exactly, so the bounds are compared in double.
    const double v = static_cast<double>(pixels) * 64.0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<hb_position_t>(v);
}

// Advances and extents share this entry, so a glyph costs one call to the instance while caches
// are active. When the instance has no extents the metrics stay zero, and that zero entry is
// cached too, so the failure is not retried.
CachedGlyphMetrics glyphMetrics(const ShaperFontData& font, uint32_t glyph) {
    ShaperCaches* caches = tCurrentCaches;
    const ShaperCacheKey key(font.id, font.idHash, glyph);
    if (caches != nullptr) {
        const auto found = caches->metrics.find(key);
        if (found != caches->metrics.end()) return found->second;
    }
    fontaccess::GlyphExtents e;
    CachedGlyphMetrics m;
    if (font.instance->getGlyphExtents(glyph, e)) {
        m = {e.xBearing, e.yBearing, e.width, e.height, e.advance};
    }
    if (caches != nullptr) caches->metrics.emplace(key, m);
    return m;
}

// Line extents are the layout's business: zero, and reported as not provided.
hb_bool_t noFontExtents(hb_font_t*, void*, hb_font_extents_t* extents, void*) {
    *extents = hb_font_extents_t{};
    return false;
}

hb_bool_t nominalGlyph(hb_font_t*, void* fontData, hb_codepoint_t unicode, hb_codepoint_t* glyph,
                       void*) {
    const ShaperFontData& font = dataOf(fontData);
    ShaperCaches* caches = tCurrentCaches;
    const ShaperCacheKey key(font.id, font.idHash, unicode);
    if (caches != nullptr) {
        const auto found = caches->glyphs.find(key);
        if (found != caches->glyphs.end()) {
            *glyph = found->second;
            // Glyph 0 means the font lacks the character. Misses are cached like hits, so the
            // false answer has to be worked out again from the stored value.
            return *glyph != 0;
        }
    }
    *glyph = font.instance->getGlyphIndex(unicode);
    if (caches != nullptr) caches->glyphs.emplace(key, *glyph);
    return *glyph != 0;
}

// The batch forms: one pass over the shaper's arrays, strides in bytes.
template <typename T>
T* advanceBy(T* p, unsigned stride) {
    // HarfBuzz passes pointers to fields inside its own glyph records, so stepping by the size of
    // T would land on a neighbouring field instead of the next glyph.
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(p) + stride);
}

unsigned nominalGlyphs(hb_font_t* font, void* fontData, unsigned count,
                       const hb_codepoint_t* unicode, unsigned unicodeStride, hb_codepoint_t* glyph,
                       unsigned glyphStride, void* user) {
    for (unsigned i = 0; i < count; ++i) {
        // The contract is to return how many leading characters were mapped: if the third of five
        // has no glyph the result is 2, and HarfBuzz deals with that character itself before
        // carrying on.
        if (!nominalGlyph(font, fontData, *unicode, glyph, user)) return i;
        unicode = advanceBy(unicode, unicodeStride);
        glyph = advanceBy(glyph, glyphStride);
    }
    return count;
}

// The cache key has room for one code point and none for a selector, so the instance is asked each
// time. Storing this under the base character would corrupt the answers of nominalGlyph.
hb_bool_t variationGlyph(hb_font_t*, void* fontData, hb_codepoint_t unicode,
                         hb_codepoint_t selector, hb_codepoint_t* glyph, void*) {
    *glyph = dataOf(fontData).instance->getVariantGlyphIndex(unicode, selector);
    return *glyph != 0;
}

hb_position_t horizontalAdvance(hb_font_t*, void* fontData, hb_codepoint_t glyph, void*) {
    return toUnits(glyphMetrics(dataOf(fontData), glyph).advance);
}

void horizontalAdvances(hb_font_t*, void* fontData, unsigned count, const hb_codepoint_t* glyph,
                        unsigned glyphStride, hb_position_t* advance, unsigned advanceStride,
                        void*) {
    // Goes through the same metrics and the same rounding as horizontalAdvance, so the batch and
    // single forms agree on each glyph.
    const ShaperFontData& font = dataOf(fontData);
    for (unsigned i = 0; i < count; ++i) {
        *advance = toUnits(glyphMetrics(font, *glyph).advance);
        glyph = advanceBy(glyph, glyphStride);
        advance = advanceBy(advance, advanceStride);
    }
}

hb_position_t verticalAdvance(hb_font_t* font, void* fontData, hb_codepoint_t glyph, void* user) {
    // HarfBuzz counts y upward while vertical text runs down, hence the sign. The distance is the
    // horizontal advance: 12 pixels become -768.
    return -horizontalAdvance(font, fontData, glyph, user);
}

// Both origins are (0, 0): the back end draws vertical glyphs from their vertical origin.
hb_bool_t zeroOrigin(hb_font_t*, void*, hb_codepoint_t, hb_position_t* x, hb_position_t* y, void*) {
    *x = 0;
    *y = 0;
    return true;
}

hb_position_t horizontalKerning(hb_font_t*, void* fontData, hb_codepoint_t left,
                                hb_codepoint_t right, void*) {
    fontaccess::FontInstance* instance = dataOf(fontData).instance;
    fontaccess::IFont* face = instance->getFont();
    // getKerning takes 16-bit glyph ids; without this check glyph 0x10005 would be cut to 5 and
    // fetch the kerning of another pair.
    if (face == nullptr || left > 0xFFFF || right > 0xFFFF) return 0;
    float value = 0;
    bool overrides = false;
    // Locking the weak pointer hands over shared ownership of the instance, or null if no
    // shared_ptr owns it, where shared_from_this would throw.
    const float found = face->getKerning(static_cast<uint16_t>(left), static_cast<uint16_t>(right),
                                         value, overrides, instance->weak_from_this().lock());
    // A return of exactly 1 marks the value as usable; with any other result the pair gets no
    // kerning.
    return found == 1.0f ? toUnits(value) : 0;
}

// Extents in 26.6 units like every other answer, y upward as the shaper counts it.
hb_bool_t glyphExtents(hb_font_t*, void* fontData, hb_codepoint_t glyph,
                       hb_glyph_extents_t* extents, void*) {
    const CachedGlyphMetrics m = glyphMetrics(dataOf(fontData), glyph);
    extents->x_bearing = toUnits(m.xBearing);
    // The instance counts y downward, so the bearing and the height both change sign: a yBearing
    // of -10 becomes 640, and a height of 12 becomes -768, the negative height HarfBuzz expects
    // for a box that hangs from its top edge.
    extents->y_bearing = toUnits(-m.yBearing);
    extents->width = toUnits(m.width);
    extents->height = toUnits(-m.height);
    // True even when the instance had no extents, in which case HarfBuzz receives an empty box.
    return true;
}

hb_bool_t noContourPoint(hb_font_t*, void*, hb_codepoint_t, unsigned, hb_position_t*,
                         hb_position_t*, void*) {
    return false;
}

hb_bool_t noGlyphName(hb_font_t*, void*, hb_codepoint_t, char* name, unsigned size, void*) {
    if (name != nullptr && size > 0) name[0] = '\0';
    return false;
}

hb_bool_t noGlyphFromName(hb_font_t*, void*, const char*, int, hb_codepoint_t* glyph, void*) {
    *glyph = 0;
    return false;
}

// The table carries no user data of its own: what differs between fonts arrives as the font data
// set in createShaperFont, which lets one table serve every shaper font.
hb_font_funcs_t* makeFontFuncs() {
    hb_font_funcs_t* f = hb_font_funcs_create();
    hb_font_funcs_set_font_h_extents_func(f, noFontExtents, nullptr, nullptr);
    hb_font_funcs_set_font_v_extents_func(f, noFontExtents, nullptr, nullptr);
    hb_font_funcs_set_nominal_glyph_func(f, nominalGlyph, nullptr, nullptr);
    hb_font_funcs_set_nominal_glyphs_func(f, nominalGlyphs, nullptr, nullptr);
    hb_font_funcs_set_variation_glyph_func(f, variationGlyph, nullptr, nullptr);
    hb_font_funcs_set_glyph_h_advance_func(f, horizontalAdvance, nullptr, nullptr);
    hb_font_funcs_set_glyph_h_advances_func(f, horizontalAdvances, nullptr, nullptr);
    hb_font_funcs_set_glyph_v_advance_func(f, verticalAdvance, nullptr, nullptr);
    hb_font_funcs_set_glyph_h_origin_func(f, zeroOrigin, nullptr, nullptr);
    hb_font_funcs_set_glyph_v_origin_func(f, zeroOrigin, nullptr, nullptr);
    hb_font_funcs_set_glyph_h_kerning_func(f, horizontalKerning, nullptr, nullptr);
    hb_font_funcs_set_glyph_extents_func(f, glyphExtents, nullptr, nullptr);
    hb_font_funcs_set_glyph_contour_point_func(f, noContourPoint, nullptr, nullptr);
    hb_font_funcs_set_glyph_name_func(f, noGlyphName, nullptr, nullptr);
    hb_font_funcs_set_glyph_from_name_func(f, noGlyphFromName, nullptr, nullptr);
    // Shared between threads once published, so it is frozen before anyone else can see it.
    hb_font_funcs_make_immutable(f);
    return f;
}

int scaleOf(float scale, float size) {
    // A scale that is zero, negative or not finite falls back to the font size; if that is
    // unusable too, the result is 0.
    float s = std::isfinite(scale) && scale > 0 ? scale : size;
    if (!std::isfinite(s) || s <= 0) return 0;
    // The cap keeps the product at 64,000,000, well inside an int. This rounds to nearest where
    // toUnits truncates: 12.34 gives 789.76 and so 790.
    return static_cast<int>(std::lround(std::min(s, 1.0e6f) * 64.0f));
}

}  // namespace

// The sums are meant to wrap modulo 2^32, so the arithmetic has to stay in unsigned 32-bit values.
uint32_t jenkinsHash(uint32_t a) {
    a = (a + 0x7ed55d16u) + (a << 12);
    a = (a ^ 0xc761c23cu) ^ (a >> 19);
    a = (a + 0x165667b1u) + (a << 5);
    a = (a + 0xd3a2646cu) ^ (a << 9);
    a = (a + 0xfd7046c5u) + (a << 3);
    a = (a ^ 0xb55a4f09u) ^ (a >> 16);
    return a;
}

uint32_t ShaperCacheKey::hashFontId(uint64_t id) {
    return jenkinsHash(static_cast<uint32_t>(id)) ^ jenkinsHash(static_cast<uint32_t>(id >> 32));
}

size_t ShaperCacheKeyHash::operator()(const ShaperCacheKey& key) const {
    // Different keys may share a hash; equality still compares the id and the value, so a
    // collision costs time and does not mix up fonts.
    return key.fontHash ^ jenkinsHash(key.value);
}

ShaperCaches::ShaperCaches() {
    // reserve works out its bucket count from the load factor, so the factor is set first.
    glyphs.max_load_factor(1.0f);
    metrics.max_load_factor(1.0f);
    glyphs.reserve(1024);
    metrics.reserve(1024);
}

// Scopes nest: the pointer found here is put back on destruction, so an inner shaper does not cut
// off an outer one. Scopes must end in reverse order on the thread that opened them. Passing null
// turns caching off for the scope.
ActiveShaperCaches::ActiveShaperCaches(ShaperCaches* caches) : previous_(tCurrentCaches) {
    tCurrentCaches = caches;
}

ActiveShaperCaches::~ActiveShaperCaches() {
    tCurrentCaches = previous_;
}

ShaperCaches* ActiveShaperCaches::current() {
    return tCurrentCaches;
}

hb_font_funcs_t* shaperFontFuncs() {
    static std::atomic<hb_font_funcs_t*> funcs{nullptr};
    static std::mutex mutex;
    // The acquire load pairs with the release store below, so a thread that sees the pointer also
    // sees the filled table. After the first call this path takes no lock.
    hb_font_funcs_t* f = funcs.load(std::memory_order_acquire);
    if (f != nullptr) return f;
    std::lock_guard lock(mutex);
    // Another thread may have built the table while this one waited for the lock.
    f = funcs.load(std::memory_order_acquire);
    if (f == nullptr) {
        f = makeFontFuncs();
        funcs.store(f, std::memory_order_release);
    }
    return f;
}

hb_font_t* createShaperFont(fontaccess::FontInstance* instance, hb_face_t* face) {
    hb_font_t* font = hb_font_create(face);
    // Without an instance the caller gets a plain HarfBuzz font: default callbacks and scale,
    // still mutable, and an id of 0 from shaperFontId. In either case the caller owns the
    // reference.
    if (instance == nullptr) return font;
    const float size = instance->getSize();
    hb_font_set_scale(font, scaleOf(instance->getScaleX(), size),
                      scaleOf(instance->getScaleY(), size));
    const uint64_t id = gNextShaperFontId.fetch_add(1);
    auto* data = new ShaperFontData{instance, id, ShaperCacheKey::hashFontId(id)};
    hb_font_set_funcs(font, shaperFontFuncs(), data, deleteFontData);
    // The same record is attached a second time so that shaperFontId can find it. It has no
    // destroy function here because the callback table's deleteFontData already frees it; a second
    // one would delete it twice.
    hb_font_set_user_data(font, &gFontIdKey, data, nullptr, true);
    // Has to come last: HarfBuzz ignores changes of scale or callbacks on an immutable font.
    hb_font_make_immutable(font);
    return font;
}

uint64_t shaperFontId(hb_font_t* font) {
    const auto* data = static_cast<const ShaperFontData*>(hb_font_get_user_data(font, &gFontIdKey));
    return data != nullptr ? data->id : 0;
}

// Made on first use and kept on the shaping font's own font object, which owns it from then
// on. HarfBuzz's user-data store is made lazily and published inside the library, where a
// thread checker cannot follow it; a process-wide lock around reading and setting it keeps
// every access ordered.
hb_font_t* HBFont::getShaperFont() const {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (auto* made = static_cast<hb_font_t*>(hb_font_get_user_data(font_, &gShaperFontKey))) {
        // Callers borrow this pointer: it lives as long as font_ and must not be destroyed by
        // them.
        return made;
    }
    hb_font_t* made = createShaperFont(instance_, hb_font_get_face(font_));
    // On success font_ takes over the reference and releases it through destroyShaperFont. On
    // failure it is still held here, so it is dropped before returning null.
    if (!hb_font_set_user_data(font_, &gShaperFontKey, made, destroyShaperFont, false)) {
        hb_font_destroy(made);
        return nullptr;
    }
    return made;
}

}  // namespace qz
