// Tests of the Cairo font back end: size bounds, synthetic bold, face slots, stream fonts,
// bitmap-only fonts, missing files and the glyph extents each thread keeps.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "FontTestSupport.h"
#include "qz/fonts/SimpleFontStream.h"
#include "qz/fonts/CairoContext.h"

// Freed memory is overwritten, so that a library reaching into a freed memory record fails
// here rather than by chance.
extern "C" const char* __asan_default_options() {
    return "max_free_fill_size=4096";
}

namespace qz::fontaccess {
namespace {

using testing::FontSetUpFixture;
using testing::sized;
using testing::testFont;
using testing::traitsOf;

class CairoFontTest : public FontSetUpFixture {
  protected:
    void TearDown() override {
        ::unsetenv("EMB_WEIGHT");
        FontSetUpFixture::TearDown();
    }
};

// A stream that tells whether it was read and can claim any size.
class FakeStream : public FontStream {
  public:
    FakeStream(bool valid, uint64_t size) : valid_(valid), size_(size) {}
    bool hasSource() override { return true; }
    unsigned read(uint8_t*, unsigned) override {
        ++reads;
        return 0;
    }
    bool isValid() override { return valid_; }
    uint64_t position() override { return 0; }
    bool seek(uint64_t) override { return true; }
    uint64_t size() override { return size_; }
    int reads = 0;

  private:
    bool valid_;
    uint64_t size_;
};

TEST_F(CairoFontTest, SizesBelowTheLowerBoundAreRaised) {
    auto font = face(testFont("face-plain.ttf"));
    auto inst = instance(*font, sized(0.3f));
    ASSERT_TRUE(inst && inst->isValid());
    EXPECT_FLOAT_EQ(inst->getSize(), 0.51f);
    EXPECT_NEAR(inst->getScaleX(), 0.51f, 1e-6);
    EXPECT_NEAR(inst->getScaleY(), 0.51f, 1e-6);
}

TEST_F(CairoFontTest, SyntheticBoldDrawsTwiceForTrueTypeAndEmboldensCff) {
    auto tt = face(testFont("face-plain.ttf"));
    auto regular = instance(*tt, sized(20));
    auto medium = instance(*tt, sized(20, traitsOf(kWeightMedium)));
    auto bold = instance(*tt, sized(20, traitsOf(kWeightBold)));
    EXPECT_EQ(regular->emboldenOffset(), 0);
    EXPECT_EQ(medium->emboldenOffset(), 0);
    ASSERT_EQ(bold->emboldenOffset(), 1);
    const uint32_t a = tt->getGlyphIndex('A');
    EXPECT_FLOAT_EQ(bold->getAdvance(a), regular->getAdvance(a) + 1);
    GlyphExtents r;
    GlyphExtents b;
    ASSERT_TRUE(regular->getGlyphExtents(a, r));
    ASSERT_TRUE(bold->getGlyphExtents(a, b));
    EXPECT_FLOAT_EQ(b.width, r.width + 1);
    EXPECT_FLOAT_EQ(b.advance, r.advance + 1);

    auto cff = face(testFont("face-cff.otf"));
    ASSERT_TRUE(cff->hasTable(makeTag("CFF ")));
    EXPECT_EQ(instance(*cff, sized(20, traitsOf(kWeightBold)))->emboldenOffset(), 0);
}

TEST_F(CairoFontTest, PrivateTableChoosesTheFaceSlot) {
    struct Case {
        const char* file;
        bool flag;
        bool ftyp;
        bool switchesWithEnvironment;
    };
    const Case cases[] = {
        {"face-plain.ttf", false, false, false},      {"face-quor-v1.ttf", true, false, false},
        {"face-quor-flag0.ttf", false, true, true},   {"face-quor-flag1.ttf", true, true, false},
        {"face-quor-short.ttf", false, false, false},  // record count runs past the end
    };
    for (const Case& c : cases) {
        ::unsetenv("EMB_WEIGHT");
        auto font = face(testFont(c.file));
        FT_Face first = font->face();
        ASSERT_NE(first, nullptr) << c.file;
        EXPECT_EQ(font->flagSet(), c.flag) << c.file;
        EXPECT_EQ(font->ftypPresent(), c.ftyp) << c.file;
        ::setenv("EMB_WEIGHT", "1", 1);
        FT_Face second = font->face();
        EXPECT_EQ(second != first, c.switchesWithEnvironment) << c.file;
        ::setenv("EMB_WEIGHT", "0", 1);
        EXPECT_EQ(font->face(), first) << c.file;
    }
}

TEST_F(CairoFontTest, StreamFontsOpenFromMemoryAndBadStreamsGiveNothing) {
    auto factory = FontSetup::getFactory();
    EXPECT_EQ(factory->createFontFromStream("x", FontTraits(), nullptr), nullptr);
    EXPECT_EQ(
        factory->createFontFromStream("x", FontTraits(), std::make_shared<FakeStream>(false, 10)),
        nullptr);
    // A stream claiming more than the size limit is refused before anything is read.
    auto huge = std::make_shared<FakeStream>(true, kMaxStreamFontBytes + 1);
    auto hugeFont = factory->createFontFromStream("x", FontTraits(), huge);
    ASSERT_NE(hugeFont, nullptr);
    EXPECT_FALSE(hugeFont->hasFace());
    EXPECT_EQ(huge->reads, 0);

    auto stream = std::make_shared<SimpleFontStream>(testFont("face-plain.ttf").c_str());
    auto fromStream = factory->createFontFromStream("qzface", FontTraits(), stream);
    ASSERT_TRUE(fromStream && fromStream->hasFace());
    EXPECT_TRUE(fromStream->getPath().empty());
    auto fromFile = face(testFont("face-plain.ttf"));
    for (uint32_t cp : {0x20u, 0x2Du, 0x41u, 0x78u, 0x30u}) {
        EXPECT_EQ(fromStream->getGlyphIndex(cp), fromFile->getGlyphIndex(cp)) << cp;
    }
    EXPECT_EQ(fromStream->getPostScriptName(), "QzFace-Regular");
    EXPECT_EQ(fromStream->getFaceFamilyName(), "QzFace");
    EXPECT_FALSE(fromStream->isSameFace(fromFile.get()));
    EXPECT_TRUE(fromFile->isSameFace(fromFile.get()));
}

// Bytes held in memory as a stream font.
class BytesStream : public FontStream {
  public:
    explicit BytesStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    bool hasSource() override { return true; }
    unsigned read(uint8_t* buffer, unsigned count) override {
        const size_t n = std::min<size_t>(count, bytes_.size() - position_);
        std::copy_n(bytes_.data() + position_, n, buffer);
        position_ += n;
        return unsigned(n);
    }
    bool isValid() override { return true; }
    uint64_t position() override { return position_; }
    bool seek(uint64_t p) override {
        if (p > bytes_.size()) return false;
        position_ = size_t(p);
        return true;
    }
    uint64_t size() override { return bytes_.size(); }

  private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
};

// Two tiny Windows FNT bitmap fonts: FreeType opens them, but cairo cannot draw or outline
// their glyphs (it reads a null bitmap) nor size their strike (it leaks). Stream fonts that
// FreeType cannot scale are refused like any unreadable face.
TEST_F(CairoFontTest, BitmapOnlyStreamFontsAreRefused) {
    struct Case {
        const char* name;
        std::vector<std::pair<size_t, uint8_t>> bytes;
    } cases[] = {
        {"glyph_without_bitmap",
         {{0, 0x00}, {1, 0x02}, {2, 0x7C}, {0x45, 1}, {0x59, 3}, {0x77, 0x64}}},
        {"strike_without_size", {{0, 0x00}, {1, 0x02}, {2, 0x7C}, {0x58, 1}}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(148, 0);
        for (auto [at, value] : c.bytes) bytes[at] = value;
        auto font = FontSetup::getFactory()->createFontFromStream(
            "fnt", FontTraits(), std::make_shared<BytesStream>(bytes));
        ASSERT_NE(font, nullptr) << c.name;
        EXPECT_FALSE(font->hasFace()) << c.name;
        auto instance = font->getInstance(sized(12));
        if (instance) {
            GlyphOutline outline;
            ASSERT_TRUE(initOutline(outline));
            EXPECT_FALSE(instance->getGlyphOutline(1, outline)) << c.name;
            freeOutline(outline);
        }
    }
}

TEST_F(CairoFontTest, MissingFilesGiveNoFace) {
    EXPECT_EQ(FontSetup::getFactory()->createFont("x", FontTraits(), "no-such-font.ttf"), nullptr);
    // A file that is not a font makes a face that never opens.
    auto notFont = face(testFont("../make_face_test_fonts.py"));
    ASSERT_NE(notFont, nullptr);
    EXPECT_FALSE(notFont->hasFace());
    EXPECT_EQ(notFont->getGlyphIndex('A'), 0u);
    EXPECT_EQ(notFont->getFaceFamilyName(), "invalid");
    EXPECT_EQ(notFont->getInstance(sized(12)), nullptr);
}

TEST_F(CairoFontTest, DecorationMetricsKeepTheirSigns) {
    auto font = face(testFont("face-plain.ttf"));
    auto inst = instance(*font, sized(10));
    EXPECT_LE(inst->getDescent(), 0.0f);
    EXPECT_FLOAT_EQ(inst->getAscent(), 8.0f);
    // FreeType reports the middle of the stroke: post's -100 less half the 50 thickness.
    EXPECT_FLOAT_EQ(inst->getUnderlinePosition(), -1.25f);
    EXPECT_FLOAT_EQ(inst->getUnderlineThickness(), 1.0f);  // 0.5 px raised to 1
    EXPECT_FLOAT_EQ(inst->getStrikeoutThickness(), 0.6f);
    EXPECT_FLOAT_EQ(inst->getStrikeoutPosition(), -3.0f);
    EXPECT_FLOAT_EQ(inst->getCapHeight(), 7.0f);
    EXPECT_NEAR(inst->getXHeight(), 5.0f, 1.0f);
    EXPECT_EQ(inst->getGlyphCount(), 5);
    EXPECT_FALSE(inst->isEquivalent(*instance(*font, sized(11))));
    EXPECT_TRUE(inst->isEquivalent(*inst));
}

TEST_F(CairoFontTest, OutlineMatchesTheGlyphExtents) {
    auto font = face(testFont("face-plain.ttf"));
    font->setInstalled(false);
    FontInstanceParams params = sized(100);
    params.noHinting = true;
    auto inst = instance(*font, params);
    EXPECT_FALSE(inst->isHinted());
    GlyphOutline outline;
    ASSERT_TRUE(initOutline(outline));
    ASSERT_TRUE(inst->getGlyphOutline(font->getGlyphIndex('A'), outline));
    ASSERT_EQ(outline.contourCount, 1u);
    EXPECT_EQ(outline.contourEnds[0], outline.pointCount - 1);
    float minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (uint32_t i = 0; i < outline.pointCount; ++i) {
        minX = std::min(minX, outline.points[i].x);
        maxX = std::max(maxX, outline.points[i].x);
        minY = std::min(minY, outline.points[i].y);
        maxY = std::max(maxY, outline.points[i].y);
    }
    GlyphExtents e;
    inst->getGlyphExtents(font->getGlyphIndex('A'), e);
    EXPECT_NEAR(minX, e.xBearing, 0.01);
    EXPECT_NEAR(maxX, e.xBearing + e.width, 0.01);
    EXPECT_NEAR(minY, e.yBearing, 0.01);
    EXPECT_NEAR(maxY, e.yBearing + e.height, 0.01);
    EXPECT_NEAR(minY, -70.0f, 0.01);  // 700 units up, y down
    freeOutline(outline);
}

// What cairo itself gives for the glyph of the instance's scaled font.
cairo_text_extents_t cairoExtents(CairoFontInstance& inst, uint32_t glyph) {
    cairo_glyph_t g{glyph, 0, 0};
    cairo_text_extents_t extents{};
    cairo_scaled_font_glyph_extents(inst.scaledFont(), &g, 1, &extents);
    return extents;
}

// The instance's extents and advances of the glyphs, asked twice (the second time from what the
// thread kept), against cairo's: the failures, none when they agree.
std::vector<std::string> extentsDisagreements(CairoFontInstance& inst,
                                              const std::vector<uint32_t>& glyphs) {
    std::vector<std::string> wrong;
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t glyph : glyphs) {
            const cairo_text_extents_t want = cairoExtents(inst, glyph);
            GlyphExtents got;
            float horizontal = 0;
            float vertical = 0;
            inst.getAdvances(glyph, &horizontal, &vertical);
            if (!inst.getGlyphExtents(glyph, got) || got.xBearing != float(want.x_bearing) ||
                got.yBearing != float(want.y_bearing) || got.width != float(want.width) ||
                got.height != float(want.height) || got.advance != float(want.x_advance) ||
                horizontal != float(want.x_advance) || vertical != float(want.y_advance)) {
                wrong.push_back("size " + std::to_string(inst.getSize()) + " glyph " +
                                std::to_string(glyph) + " pass " + std::to_string(pass));
            }
        }
    }
    return wrong;
}

// Each thread keeps the extents it asked for; an instance made where a freed one stood, at
// another size, and another thread answer with their own.
TEST_F(CairoFontTest, GlyphExtentsKeptByEachThreadAreThoseOfTheirInstance) {
    auto font = face(testFont("face-plain.ttf"));
    const std::vector<uint32_t> glyphs = {font->getGlyphIndex('A'), font->getGlyphIndex('g'),
                                          font->getGlyphIndex('W'), 0};
    for (float size : {10.0f, 20.0f, 37.5f, 20.0f}) {
        auto inst = instance(*font, sized(size));
        ASSERT_TRUE(inst && inst->isValid());
        EXPECT_EQ(extentsDisagreements(*inst, glyphs), std::vector<std::string>());
        std::vector<std::string> elsewhere;
        std::thread([&] { elsewhere = extentsDisagreements(*inst, glyphs); }).join();
        EXPECT_EQ(elsewhere, std::vector<std::string>());
    }
    GlyphExtents small;
    GlyphExtents large;
    ASSERT_TRUE(instance(*font, sized(10))->getGlyphExtents(glyphs[0], small));
    ASSERT_TRUE(instance(*font, sized(40))->getGlyphExtents(glyphs[0], large));
    EXPECT_GT(large.width, small.width * 2);  // hinting rounds the small one's
}

// The bounding box of the ink on an A8 surface.
struct Ink {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    int width() const { return maxX - minX + 1; }
    int height() const { return maxY - minY + 1; }
};

Ink inkOf(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    Ink ink;
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y) {
        for (int x = 0; x < cairo_image_surface_get_width(surface); ++x) {
            if (data[y * stride + x] > 128) {
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
            }
        }
    }
    return ink;
}

TEST_F(CairoFontTest, DrawingTurnsGlyphShapesButKeepsTheirPlaces) {
    auto font = face(testFont("face-plain.ttf"));
    auto inst = instance(*font, sized(100));
    const uint32_t a = font->getGlyphIndex('A');
    // The box glyph spans 5..55 px across and 0..70 px up from its origin at (150, 150);
    // turned by 90 degrees it lies to the left of the origin instead.
    struct Case {
        int rotation;
        int width;
        int height;
        int minX;
        int minY;
    };
    for (const Case c : {Case{0, 50, 70, 155, 80}, Case{90, 70, 50, 80, 95}}) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 300, 300);
        cairo_t* cr = cairo_create(surface);
        auto context = std::make_shared<CairoContext>(cr);
        const GlyphRecord glyph{a, 150, 150};
        ASSERT_TRUE(inst->drawGlyphs(context, 0xFF000000, &glyph, 1, c.rotation));
        const Ink ink = inkOf(surface);
        EXPECT_NEAR(ink.width(), c.width, 2) << c.rotation;
        EXPECT_NEAR(ink.height(), c.height, 2) << c.rotation;
        EXPECT_NEAR(ink.minX, c.minX, 2) << c.rotation;
        EXPECT_NEAR(ink.minY, c.minY, 2) << c.rotation;
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}

TEST_F(CairoFontTest, ManyGlyphsAndRefusedContexts) {
    auto font = face(testFont("face-plain.ttf"));
    auto inst = instance(*font, sized(4));
    std::vector<GlyphRecord> glyphs;
    for (int i = 0; i < 129; ++i) glyphs.push_back({font->getGlyphIndex('x'), float(i * 3), 10});
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 400, 20);
    cairo_t* cr = cairo_create(surface);
    auto context = std::make_shared<CairoContext>(cr);
    ASSERT_TRUE(inst->drawGlyphs(context, 0, glyphs.data(), int(glyphs.size()), 0));
    // The last glyph of the heap-buffer path was drawn too.
    EXPECT_GE(inkOf(surface).maxX, 128 * 3);
    EXPECT_FALSE(inst->drawGlyphs(context, 0, nullptr, 1, 0));
    EXPECT_FALSE(inst->drawGlyphs(std::make_shared<GraphicsContext>(), 0, glyphs.data(), 1, 0));
    EXPECT_FALSE(inst->drawGlyphs(std::make_shared<CairoContext>(nullptr), 0, glyphs.data(), 1, 0));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// Cairo may keep a font instance's face after the font set-up is shut down; dropping it then
// must still find the library's memory functions.
TEST(CairoFontLifetime, AnInstanceOutlivesTheFactoryThatMadeIt) {
    FontSetup::initialize(nullptr, false);
    std::shared_ptr<FontInstance> kept;
    {
        auto font =
            FontSetup::getFactory()->createFont("qzface", FontTraits(), testFont("face-plain.ttf"));
        ASSERT_NE(font, nullptr);
        kept = font->getInstance(sized(12.0f));
        ASSERT_NE(kept, nullptr);
    }
    FontSetup::shutdown();
    kept.reset();
    cairo_debug_reset_static_data();  // cairo lets go of the face: FreeType frees it
    FontSetup::initialize(nullptr, false);
    EXPECT_NE(
        FontSetup::getFactory()->createFont("qzface", FontTraits(), testFont("face-plain.ttf")),
        nullptr);
    FontSetup::shutdown();
}

}  // namespace
}  // namespace qz::fontaccess
