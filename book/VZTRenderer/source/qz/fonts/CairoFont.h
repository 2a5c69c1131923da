// The renderer's font back end: faces opened with FreeType, characters mapped through
// fontconfig, instances drawn as cairo scaled fonts. CairoFontFactory makes the faces.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_TRUETYPE_TABLES_H

#include "qz/fonts/Font.h"
#include "qz/fonts/FontStream.h"
#include "qz/fonts/GlyphRunBlit.h"
#include "qz/fonts/IFontFactory.h"

namespace qz::fontaccess {

// The largest font stream read into memory; anything bigger is refused unopened.
inline constexpr uint64_t kMaxStreamFontBytes = 256ull << 20;

// The FreeType faces of one CairoFont, shared with every cairo font face made from it.
struct FaceHolder;

class CairoFontFactory : public IFontFactory {
  public:
    CairoFontFactory();
    ~CairoFontFactory() override;
    CairoFontFactory(const CairoFontFactory&) = delete;
    CairoFontFactory& operator=(const CairoFontFactory&) = delete;

    void setDpi(float dpi) override;
    int reservedQuery() override { return 0; }
    bool setRenderOption(bool option) override;
    uint8_t getRenderMode() override { return 0; }
    std::shared_ptr<IFont> createFont(const std::string& familyName, const FontTraits& traits,
                                      const std::string& path) override;
    std::shared_ptr<IFont> createFontFromStream(const std::string& familyName,
                                                const FontTraits& traits,
                                                std::shared_ptr<FontStream> stream) override;
    std::shared_ptr<IFont> createPlatformFont(const std::string& familyName,
                                              const FontTraits& traits, const std::string& name,
                                              bool exact) override;
    std::shared_ptr<IFont> createFallbackFont(const std::vector<uint32_t>& codePoints,
                                              const FontTraits& traits, const void* further,
                                              uint32_t languageData) override;

    FT_Library library() const { return library_; }

  private:
    FT_Library library_ = nullptr;
};

class CairoFont : public Font {
  public:
    CairoFont(const std::string& familyName, const FontTraits& traits, FT_Library library,
              const std::string& path);
    CairoFont(const std::string& familyName, const FontTraits& traits, FT_Library library,
              std::shared_ptr<FontStream> stream);
    ~CairoFont() override;

    const std::string& getFaceFamilyName() override;
    const std::string& getPostScriptName() override;
    bool hasFace() override { return face() != nullptr; }
    bool isSameFace(const IFont* other) override;
    bool hasGlyph(uint32_t codePoint) override { return getGlyphIndex(codePoint) != 0; }
    uint32_t getGlyphIndex(uint32_t codePoint) override;
    int getUnitsPerEm() override;
    std::shared_ptr<FontInstance> createInstance(const FontInstanceParams& params,
                                                 const SyntheticStyle& synthetic) override;
    void loadTableDirectory() override;
    uint8_t* loadTable(uint32_t tag, uint32_t& length) override;

    // The FreeType face in use (opening it on first use); null when it cannot be opened.
    FT_Face face();
    // A variation-selector glyph, or 0.
    uint32_t getVariantGlyph(uint32_t codePoint, uint32_t selector);
    // The private table's "FLAG" bit (or a version-1 table) and "FTYP" record.
    bool flagSet() { return face() != nullptr && flagSet_.load(); }
    bool ftypPresent() { return face() != nullptr && ftypPresent_.load(); }

  private:
    FT_Face openFace();
    void readPrivateTable(FT_Face face);
    std::atomic<FT_Face>& chooseSlot();

    FaceHolder* holder_;
    std::atomic<FT_Face> primaryFace_{nullptr};
    std::atomic<FT_Face> alternateFace_{nullptr};
    std::mutex faceMutex_;
    std::atomic<bool> ftypPresent_{false};
    std::atomic<bool> flagSet_{false};
    FT_Library library_;
    std::shared_ptr<FontStream> stream_;
    std::mutex cacheMutex_;  // the name caches and the glyph-index cache
    std::string faceFamilyName_;
    std::string postScriptName_;
    std::unordered_map<uint32_t, uint32_t> glyphIndexCache_;
};

class CairoFontInstance : public FontInstance {
  public:
    // Takes over the reference to scaledFont.
    CairoFontInstance(cairo_scaled_font_t* scaledFont, float size, uint8_t emboldenOffset,
                      int baselineStyle, int orientation, CairoFont* font);
    ~CairoFontInstance() override;

    bool isValid() override;
    bool isEquivalent(const FontInstance& other) override;
    int getGlyphCount() override;
    uint32_t getGlyphIndex(uint32_t codePoint) override;
    float getAscent() override;
    float getDescent() override;
    float getUnderlineThickness() override;
    float getUnderlinePosition() override;
    float getStrikeoutThickness() override;
    float getStrikeoutPosition() override;
    float getCapHeight() override;
    float getXHeight() override;
    float getSize() override { return size_; }
    float getScaleX() override;
    float getScaleY() override;
    bool isHinted() override { return hinted_; }
    bool getGlyphOutline(uint32_t glyph, GlyphOutline& outline) override;
    bool getGlyphExtents(uint32_t glyph, GlyphExtents& extents) override;
    uint32_t getVariantGlyphIndex(uint32_t codePoint, uint32_t selector) override;
    bool drawGlyphs(std::shared_ptr<GraphicsContext> context, uint32_t color,
                    const GlyphRecord* glyphs, int count, int rotation) override;
    float getAdvance(uint32_t glyph) override;
    void getAdvances(uint32_t glyph, float* horizontal, float* vertical) override;

    cairo_scaled_font_t* scaledFont() const { return scaledFont_; }
    uint8_t emboldenOffset() const { return emboldenOffset_; }

  private:
    // Runs use (face) between cairo's lock and unlock of the scaled font's FreeType face.
    template <typename Use>
    auto withLockedFace(Use&& use) -> decltype(use(FT_Face{}));
    float textHeight(const char* text);

    CairoFont* cairoFont_;
    cairo_scaled_font_t* scaledFont_;
    float size_;
    std::atomic<float> xHeight_{-1};
    std::atomic<float> capHeight_{-1};
    float scale_ = 0;  // size / units per em
    std::atomic<float> underlinePosition_{0};
    std::atomic<bool> underlinePositionKnown_{false};
    std::atomic<float> underlineThickness_{-1};
    std::atomic<float> strikeoutPosition_{-1};
    std::atomic<float> strikeoutThickness_{-1};
    std::atomic<float> scaleX_{0};
    std::atomic<float> scaleY_{0};
    uint8_t emboldenOffset_;
    bool hinted_;
    // This instance's number among all the process made: its glyphs' extents are kept by it.
    const uint64_t serial_;
    // The coverages of the glyphs drawn, for runs written straight into image surfaces.
    GlyphCoverageCache coverages_;
};

}  // namespace qz::fontaccess
