// Font faces and sized font instances. A face (IFont, implemented by Font) is one font file
// or stream registered under a family name with one set of traits; an instance (FontInstance)
// is a face at a size, orientation, baseline style and synthetic style. The back end (the
// Cairo one) supplies what needs the font's rasteriser; everything else lives here.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qz/fonts/BaseTable.h"
#include "qz/fonts/FontTraits.h"
#include "qz/fonts/FontUserData.h"
#include "qz/fonts/KernTable.h"
#include "qzds/StringTable.h"

namespace qz::fontaccess {

class FontInstance;

// Pixel metrics of one glyph; y grows downwards.
struct GlyphExtents {
    float xBearing = 0;
    float yBearing = 0;
    float width = 0;
    float height = 0;
    float advance = 0;
};

// A glyph as the text layout hands it to drawGlyphs: its index and its pen position.
struct GlyphRecord {
    uint32_t glyph = 0;
    float x = 0;
    float y = 0;
};

// The drawing context handed to drawGlyphs; the canvas passes the back end's own kind.
class GraphicsContext {
  public:
    virtual ~GraphicsContext() = default;
};

// A glyph outline in pixels, glyph origin at (0, 0), y down. Counts are 32-bit so that
// outlines with more than 65,535 points keep every point.
struct GlyphOutline {
    struct Point {
        float x;
        float y;
    };
    Point* points = nullptr;
    uint32_t* contourEnds = nullptr;  // index of the last point of each contour
    uint8_t* tags = nullptr;          // 1 on-curve point, 0 control point
    uint32_t contourCount = 0;
    uint32_t pointCount = 0;
    uint32_t pointCapacity = 0;
    uint32_t contourCapacity = 0;
};

// Allocates room for 8 points and 2 contours; counts 0. False when memory runs out.
bool initOutline(GlyphOutline& outline);
void freeOutline(GlyphOutline& outline);
// Counts to 0, room kept.
void resetOutline(GlyphOutline& outline);
// False when the arrays cannot grow (the point is not added).
bool addPoint(GlyphOutline& outline, float x, float y, uint8_t tag);
bool moveTo(GlyphOutline& outline, float x, float y);
bool lineTo(GlyphOutline& outline, float x, float y);
bool quadTo(GlyphOutline& outline, float cx, float cy, float x, float y);
bool cubicTo(GlyphOutline& outline, float c1x, float c1y, float c2x, float c2y, float x, float y);
bool closeContour(GlyphOutline& outline);

// What a caller asks an instance for.
struct FontInstanceParams {
    float size = 0;
    float dpi = 72;
    int32_t settingValue = 0;
    int32_t baselineStyle = 0;  // 0 normal, 1 superscript, 2 subscript
    bool noHinting = false;
    FontTraits traits;        // the traits asked for, possibly not the face's
    int32_t orientation = 0;  // 0 horizontal, 1 vertical
};

// How an instance imitates traits its face lacks.
struct SyntheticStyle {
    int32_t boldDelta = 0;         // weight units; 0 for none
    int32_t stretchPercent = 100;  // 100 for none
    bool italic = false;
    bool hinting = true;

    bool operator==(const SyntheticStyle&) const = default;
};

// CSS-like values of the weight and stretch indices used for synthetic styles.
int syntheticWeightValue(uint8_t weight);
int syntheticStretchValue(uint8_t stretch);
// The synthetic style a face with the given traits uses for a request.
SyntheticStyle syntheticStyleFor(const FontTraits& face, const FontInstanceParams& params,
                                 bool allowsSyntheticBold);

class IFont {
  public:
    using UserData = FaceUserData;

    virtual ~IFont() = default;

    virtual const std::string& getFaceFamilyName() = 0;
    virtual const std::string& getPostScriptName() = 0;
    virtual const qzds::ImmutableString& getFamilyName() const = 0;
    virtual const std::string& getPath() const = 0;
    virtual const FontTraits& getTraits() const = 0;
    // The family store writes the generic family through this.
    virtual FontTraits& getTraits() = 0;
    virtual bool hasFace() = 0;
    virtual bool isSameFace(const IFont* other) = 0;
    virtual bool hasGlyph(uint32_t codePoint) = 0;
    // 0 when unmapped.
    virtual uint32_t getGlyphIndex(uint32_t codePoint) = 0;
    virtual bool hasLayoutTables() = 0;
    virtual bool hasTable(uint32_t tag) = 0;
    virtual bool hasColorTables() = 0;
    virtual bool hasBitmapTables() = 0;
    virtual bool hasVerticalMetrics() = 0;
    virtual bool allowsSyntheticBold() = 0;
    // Owned by the face and valid while it lives; null and length 0 when absent.
    virtual const uint8_t* getTableData(uint32_t tag, uint32_t& length) = 0;
    virtual int getUnitsPerEm() = 0;
    virtual bool isInstalled() const = 0;
    virtual void setInstalled(bool installed) = 0;
    // 1.0 when a pair value was found (value and overrides written), else 0.0.
    virtual float getKerning(uint16_t left, uint16_t right, float& value, bool& overrides,
                             std::shared_ptr<FontInstance> instance) = 0;
    virtual float getStrikeoutPositionEm() = 0;
    virtual float getBaseline(uint32_t script, uint32_t baselineTag, bool horizontal) = 0;
    virtual uint32_t getDefaultBaseline(uint32_t script, bool horizontal) = 0;
    virtual std::shared_ptr<FontInstance> getInstance(const FontTraits& traits, float size,
                                                      float dpi, int settingValue,
                                                      int baselineStyle, bool noHinting) = 0;
    virtual std::shared_ptr<FontInstance> getInstance(const FontInstanceParams& params) = 0;
    virtual void setUserData(std::shared_ptr<UserData> data) = 0;
    virtual std::shared_ptr<UserData> getUserData() = 0;
    virtual std::mutex& getUserDataMutex() = 0;
    // A new instance, never cached here.
    virtual std::shared_ptr<FontInstance> createInstance(const FontInstanceParams& params,
                                                         const SyntheticStyle& synthetic) = 0;
    virtual void loadTableDirectory() = 0;
    // A new copy of the table bytes (released with free), null when absent.
    virtual uint8_t* loadTable(uint32_t tag, uint32_t& length) = 0;
};

// The process-wide mutex that guards the table directories and table buffers of all faces.
std::mutex& fontTableMutex();

class Font : public IFont, public std::enable_shared_from_this<Font> {
  public:
    struct TableEntry {
        uint8_t* data = nullptr;  // from malloc; null until loaded
        uint32_t length = 0;
        uint32_t tag = 0;
        bool loaded = false;
    };

    // Interns the family name in the font set-up's string table.
    Font(const char* familyName, const FontTraits& traits, const std::string& path);
    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const qzds::ImmutableString& getFamilyName() const override { return familyName_; }
    const std::string& getPath() const override { return path_; }
    const FontTraits& getTraits() const override { return traits_; }
    FontTraits& getTraits() override { return traits_; }
    bool hasLayoutTables() override;
    bool hasTable(uint32_t tag) override;
    bool hasColorTables() override;
    bool hasBitmapTables() override;
    bool hasVerticalMetrics() override;
    bool allowsSyntheticBold() override;
    const uint8_t* getTableData(uint32_t tag, uint32_t& length) override;
    bool isInstalled() const override { return installed_.load(); }
    void setInstalled(bool installed) override { installed_.store(installed); }
    float getKerning(uint16_t left, uint16_t right, float& value, bool& overrides,
                     std::shared_ptr<FontInstance> instance) override;
    float getStrikeoutPositionEm() override;
    float getBaseline(uint32_t script, uint32_t baselineTag, bool horizontal) override;
    uint32_t getDefaultBaseline(uint32_t script, bool horizontal) override;
    std::shared_ptr<FontInstance> getInstance(const FontTraits& traits, float size, float dpi,
                                              int settingValue, int baselineStyle,
                                              bool noHinting) override;
    std::shared_ptr<FontInstance> getInstance(const FontInstanceParams& params) override;
    void setUserData(std::shared_ptr<UserData> data) override { userData_ = std::move(data); }
    std::shared_ptr<UserData> getUserData() override { return userData_; }
    std::mutex& getUserDataMutex() override { return userDataMutex_; }

    // How many instances the face has made (for checks of the cache).
    size_t instanceCount();

  protected:
    // The back end records its table directory here (under the table mutex).
    void setTableDirectory(std::vector<TableEntry> entries);
    // Cleared by the back end when the face cannot be opened.
    std::atomic<bool> loadable_{true};

  private:
    struct InstanceCacheEntry {
        FontInstanceParams params;
        SyntheticStyle synthetic;
        std::shared_ptr<FontInstance> instance;
        uint8_t factoryMode = 0;
    };

    void ensureTableDirectory();
    bool anyTable(std::atomic<int>& answer, std::initializer_list<const char*> tags);
    std::shared_ptr<BaseTable> baseTable();

    std::unique_ptr<KernTable> kernTable_;
    std::shared_ptr<BaseTable> baseTable_;
    FontTraits traits_;
    qzds::ImmutableString familyName_;
    std::vector<TableEntry> tableDirectory_;  // guarded by fontTableMutex
    std::atomic<bool> directoryLoaded_{false};
    std::atomic<bool> installed_{true};
    bool kernLoaded_ = false;
    std::atomic<bool> baseLoaded_{false};
    std::string path_;
    std::vector<InstanceCacheEntry> instances_;
    std::mutex instanceMutex_;
    std::mutex kernMutex_;
    std::mutex baseMutex_;
    std::mutex userDataMutex_;
    std::shared_ptr<UserData> userData_;
    // Cached answers: 0 not yet asked, 1 yes, 2 no.
    std::atomic<int> verticalMetrics_{0};
    std::atomic<int> layoutTables_{0};
    std::atomic<int> colorTables_{0};
    std::atomic<int> bitmapTables_{0};
};

class FontInstance : public std::enable_shared_from_this<FontInstance> {
  public:
    using UserData = InstanceUserData;

    FontInstance(IFont* font, int baselineStyle, int orientation);
    virtual ~FontInstance() = default;
    FontInstance(const FontInstance&) = delete;
    FontInstance& operator=(const FontInstance&) = delete;

    virtual bool isValid() = 0;
    virtual bool isEquivalent(const FontInstance& other) = 0;
    virtual const qzds::ImmutableString& getFamilyName() const;
    virtual int getGlyphCount() = 0;
    virtual uint32_t getGlyphIndex(uint32_t codePoint) = 0;
    virtual IFont* getFont() const { return font_; }
    virtual void extensionHook1() {}
    virtual float getAscent() = 0;
    virtual float getDescent() = 0;
    virtual float getBaselineShift();
    virtual float getBaselineShift(int style);
    virtual float getUnderlineThickness() = 0;
    virtual float getUnderlinePosition() = 0;
    virtual float getStrikeoutThickness() = 0;
    virtual float getStrikeoutPosition() = 0;
    virtual float getDecorationThickness();
    virtual float getMiddleLine();
    virtual float getCapHeight();
    virtual float getXHeight() = 0;
    virtual float getSize() = 0;
    virtual float getScaleX() = 0;
    virtual float getScaleY() = 0;
    virtual void extensionHook2() {}
    virtual int extensionQuery() { return 0; }
    virtual bool getGlyphBounds(uint32_t glyph, GlyphExtents& extents);
    virtual std::shared_ptr<void> extensionObject() { return {}; }
    virtual bool isHinted() = 0;
    virtual bool getGlyphOutline(uint32_t glyph, GlyphOutline& outline) = 0;
    virtual bool getGlyphExtents(uint32_t glyph, GlyphExtents& extents) = 0;
    virtual uint32_t getVariantGlyphIndex(uint32_t codePoint, uint32_t selector);
    virtual bool drawGlyphs(std::shared_ptr<GraphicsContext> context, uint32_t color,
                            const GlyphRecord* glyphs, int count, int rotation) = 0;
    virtual float getAdvance(uint32_t glyph) = 0;
    virtual void getAdvances(uint32_t glyph, float* horizontal, float* vertical) = 0;

    float glyphAdvance(uint32_t glyph) { return getAdvance(glyph); }
    float getGlyphLeftBearing(uint32_t glyph);
    uint32_t getSpaceGlyph();
    float getSpaceAdvance();
    uint32_t getHyphenGlyph();
    float getHyphenAdvance();
    float getZeroAdvance();
    uint32_t getEllipsisChar() const { return vertical_ != 0 ? 0x22EE : 0x2026; }
    uint32_t getEllipsisGlyph();
    float getEllipsisAdvance();
    float getLineThroughOffset();
    float getBaselinePosition(uint32_t script, uint32_t baselineTag, bool horizontal);
    uint32_t getDefaultBaseline(uint32_t script, bool horizontal);
    bool isVertical() const { return vertical_ != 0; }
    int baselineStyle() const { return baselineStyle_; }
    const SyntheticStyle& synthetic() const { return synthetic_; }
    void setSynthetic(const SyntheticStyle& style) { synthetic_ = style; }

    // Callers hold getUserDataMutex around these.
    std::shared_ptr<UserData> getUserData() { return userData_; }
    void setUserData(std::shared_ptr<UserData> data) { userData_ = std::move(data); }
    std::mutex& getUserDataMutex() { return userDataMutex_; }

  private:
    float horizontalAdvance(uint32_t glyph);

    SyntheticStyle synthetic_;
    IFont* font_;
    int32_t baselineStyle_;
    int32_t vertical_;
    // Caches shared by the threads that lay out with this instance; a race computes and
    // stores the same value.
    std::atomic<float> spaceAdvance_{0};
    std::atomic<float> hyphenAdvance_{0};
    std::atomic<float> ellipsisAdvance_{0};
    std::atomic<float> zeroAdvance_{0};
    std::atomic<float> lineThroughOffset_{0};
    std::atomic<uint32_t> hyphenGlyph_{0};
    std::atomic<int32_t> ellipsisGlyph_{-1};
    std::atomic<uint32_t> spaceGlyph_{0};
    std::shared_ptr<UserData> userData_;
    std::mutex userDataMutex_;
};

}  // namespace qz::fontaccess
