// Tests of font faces and instances: synthetic styles, glyph outlines, instance sharing,
// tables, cached glyphs, baseline shifts, kerning and shaping objects.
#include <gtest/gtest.h>

#include "FontTestSupport.h"
#include "qz/fonts/ShapingData.h"
#include "qz/fonts/TableReader.h"

namespace qz::fontaccess {
namespace {

using testing::FontSetUpFixture;
using testing::sized;
using testing::testFont;
using testing::traitsOf;

// The expected style lists the bold delta, the width in percent of the face's own width, whether
// to slant, and whether hinting is on.
struct SyntheticCase {
    const char* what;
    FontTraits face;
    FontTraits wanted;
    bool noHinting;
    SyntheticStyle expected;
};

// Bold is added only for a large enough gap: 300 from normal to bold and 220 from book to semibold
// are kept as they are, while 100 from normal to medium gives 0. A face that is too heavy is not
// thinned. Width works both ways, 80 narrowing a normal face and 111 widening a semicondensed one.
TEST(SyntheticStyle, ImitatesOnlyWhatTheFaceLacks) {
    const SyntheticCase cases[] = {
        {"regular asked for bold",
         traitsOf(kWeightNormal),
         traitsOf(kWeightBold),
         false,
         {300, 100, false, true}},
        {"regular asked for medium (100 apart)",
         traitsOf(kWeightNormal),
         traitsOf(kWeightMedium),
         false,
         {0, 100, false, true}},
        {"bold asked for regular",
         traitsOf(kWeightBold),
         traitsOf(kWeightNormal),
         false,
         {0, 100, false, true}},
        {"book asked for semibold (220 apart)",
         traitsOf(kWeightBook),
         traitsOf(kWeightSemiBold),
         false,
         {220, 100, false, true}},
        {"normal width asked for condensed",
         traitsOf(kWeightNormal),
         traitsOf(kWeightNormal, kSlantNormal, kStretchCondensed),
         false,
         {0, 80, false, true}},
        {"semicondensed asked for normal",
         traitsOf(kWeightNormal, kSlantNormal, kStretchSemiCondensed),
         traitsOf(kWeightNormal),
         false,
         {0, 111, false, true}},
        {"normal asked for oblique",
         traitsOf(kWeightNormal),
         traitsOf(kWeightNormal, kSlantOblique),
         false,
         {0, 100, true, true}},
        {"italic asked for italic",
         traitsOf(kWeightNormal, kSlantItalic),
         traitsOf(kWeightNormal, kSlantItalic),
         false,
         {0, 100, false, true}},
        {"no hinting",
         traitsOf(kWeightNormal),
         traitsOf(kWeightNormal),
         true,
         {0, 100, false, false}},
    };
    for (const auto& c : cases) {
        FontInstanceParams params = sized(12, c.wanted);
        params.noHinting = c.noHinting;
        // The last argument says that the face may be emboldened, so in this table the traits and
        // the hinting flag alone decide the outcome.
        EXPECT_EQ(syntheticStyleFor(c.face, params, true), c.expected) << c.what;
    }
    // A face that may not be emboldened gets no bold.
    EXPECT_EQ(syntheticStyleFor(traitsOf(kWeightNormal), sized(12, traitsOf(kWeightBold)), false)
                  .boldDelta,
              0);
}

TEST(GlyphOutline, GrowsByAQuarterAndKeepsCountsPast65535) {
    GlyphOutline outline;
    ASSERT_TRUE(initOutline(outline));
    EXPECT_EQ(outline.pointCapacity, 8u);
    EXPECT_EQ(outline.contourCapacity, 2u);
    std::vector<uint32_t> capacities;
    // Twelve points pass through two growths. The ninth no longer fits in 8, which becomes 8 + 2 =
    // 10; the eleventh no longer fits in 10, which becomes 10 + 2 = 12, as a quarter of 10 is
    // rounded down.
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(lineTo(outline, float(i), 0));
        if (capacities.empty() || capacities.back() != outline.pointCapacity) {
            capacities.push_back(outline.pointCapacity);
        }
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{8, 10, 12}));
    resetOutline(outline);
    // Closing with no points is a success that records no contour, so callers need not check for
    // an empty contour first.
    EXPECT_TRUE(closeContour(outline));
    EXPECT_EQ(outline.contourCount, 0u);  // nothing recorded right after a reset
    moveTo(outline, 0, 0);
    quadTo(outline, 1, 1, 2, 0);
    closeContour(outline);
    ASSERT_EQ(outline.contourCount, 1u);
    // A contour end is the index of its last point, not a count: the start is 0, the control point
    // 1 and the end point 2.
    EXPECT_EQ(outline.contourEnds[0], 2u);
    EXPECT_EQ(outline.tags[1], 0);  // the control point
    // A large outline keeps every point and contour end.
    resetOutline(outline);
    // 70000 points exceed what a 16-bit count or index can hold, so a narrower field would wrap
    // and fail the checks below. No moveTo comes first: each lineTo simply appends one point.
    for (uint32_t i = 0; i < 70000; ++i) ASSERT_TRUE(lineTo(outline, float(i), 1));
    ASSERT_TRUE(closeContour(outline));
    for (int c = 0; c < 5; ++c) {
        // Each cubic appends three points, two controls and an end, so five of them bring the
        // total to 70015. The first contour ends at 69999 and the last at 70014.
        ASSERT_TRUE(cubicTo(outline, 0, 0, 1, 1, 2, 2));
        ASSERT_TRUE(closeContour(outline));
    }
    EXPECT_EQ(outline.pointCount, 70015u);
    EXPECT_EQ(outline.contourCount, 6u);
    EXPECT_EQ(outline.contourEnds[0], 69999u);
    EXPECT_EQ(outline.contourEnds[5], 70014u);
    EXPECT_EQ(outline.points[69999].x, 69999.0f);
    freeOutline(outline);
    // Freeing also clears the pointer, so the outline does not keep a dangling address.
    EXPECT_EQ(outline.points, nullptr);
}

class FontFaceTest : public FontSetUpFixture {};

TEST_F(FontFaceTest, InstancesAreSharedWithinTheCacheTolerance) {
    auto font = face(testFont("face-plain.ttf"));
    ASSERT_TRUE(font && font->hasFace());
    auto a = font->getInstance(sized(12.0f));
    // A size that differs by 0.00005 counts as equal, and the very same instance comes back, not
    // just a similar one.
    EXPECT_EQ(font->getInstance(sized(12.00005f)), a);
    FontInstanceParams otherDpi = sized(12.0f);
    otherDpi.dpi = 72.001f;
    EXPECT_NE(font->getInstance(otherDpi), a);
    FontInstanceParams vertical = sized(12.0f);
    vertical.orientation = 1;
    EXPECT_NE(font->getInstance(vertical), a);
    // Traits that lead to the same synthetic style share the instance.
    EXPECT_EQ(font->getInstance(sized(12.0f, traitsOf(kWeightMedium))), a);
    EXPECT_NE(font->getInstance(sized(12.0f, traitsOf(kWeightBold))), a);
    // The four are the first instance and those for the other dpi, the vertical orientation and
    // bold. The requests for 12.00005 and for medium added none.
    EXPECT_EQ(font->instanceCount(), 4u);
    EXPECT_EQ(a->synthetic(), SyntheticStyle());
    // The instance is keyed by the resulting style, so it keeps the bold delta of 300 for whoever
    // draws with it.
    EXPECT_EQ(font->getInstance(sized(12.0f, traitsOf(kWeightBold)))->synthetic().boldDelta, 300);
}

TEST_F(FontFaceTest, SyntheticBoldIsRefusedForInstalledBitmapFacesOnly) {
    auto sbix = face(testFont("face-sbix.ttf"));
    ASSERT_TRUE(sbix);
    EXPECT_TRUE(sbix->hasBitmapTables());
    EXPECT_TRUE(sbix->hasColorTables());
    EXPECT_FALSE(sbix->allowsSyntheticBold());
    // The flag is changed on a face already in use, and the answer changes with it, so permission
    // for synthetic bold is not fixed when the face is loaded. Both conditions are needed for a
    // refusal: bitmap tables and the installed flag.
    sbix->setInstalled(false);  // a document's font
    EXPECT_TRUE(sbix->allowsSyntheticBold());
    auto plain = face(testFont("face-plain.ttf"));
    EXPECT_FALSE(plain->hasBitmapTables());
    EXPECT_TRUE(plain->allowsSyntheticBold());
    EXPECT_FALSE(plain->hasLayoutTables());
    EXPECT_FALSE(plain->hasVerticalMetrics());
}

TEST_F(FontFaceTest, TablesComeFromTheFileAndStayWithTheFace) {
    auto font = face(testFont("face-plain.ttf"));
    uint32_t length = 0;
    const uint8_t* head = font->getTableData(makeTag("head"), length);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(length, 54u);
    uint32_t again = 0;
    // The same address on the second request shows that the face keeps the table's bytes and does
    // not read them into a new block each time.
    EXPECT_EQ(font->getTableData(makeTag("head"), again), head);
    EXPECT_EQ(font->getTableData(makeTag("GSUB"), again), nullptr);
    // A missing table also sets the length to 0, so a value left from an earlier call cannot be
    // mistaken for the size of this one.
    EXPECT_EQ(again, 0u);
    EXPECT_TRUE(font->hasTable(makeTag("OS/2")));
    // 300 / 1000 from the OS/2 strikeout position.
    EXPECT_FLOAT_EQ(font->getStrikeoutPositionEm(), 0.3f);
    EXPECT_EQ(font->getDefaultBaseline(makeTag("latn"), true), makeTag("romn"));
}

TEST_F(FontFaceTest, CachedGlyphsAndAdvances) {
    auto font = face(testFont("face-plain.ttf"));
    auto inst = font->getInstance(sized(10.0f));
    ASSERT_TRUE(inst);
    EXPECT_EQ(inst->getSpaceGlyph(), 1u);
    EXPECT_EQ(inst->getHyphenGlyph(), 2u);
    // The space is a quarter em, 2.5 pixels at size 10. The tolerance of 0.51 also admits an
    // advance rounded to 2 or to 3.
    EXPECT_NEAR(inst->getSpaceAdvance(), 2.5f, 0.51f);
    // No "0" glyph: the zero advance is the space advance.
    EXPECT_EQ(inst->getZeroAdvance(), inst->getSpaceAdvance());
    EXPECT_EQ(inst->getEllipsisChar(), 0x2026u);
    // The font lacks an ellipsis, so the glyph is 0, the missing glyph, while the character is
    // still reported. Callers must look at the glyph before drawing it.
    EXPECT_EQ(inst->getEllipsisGlyph(), 0u);
    FontInstanceParams vertical = sized(10.0f);
    vertical.orientation = 1;
    // Vertical text gets the vertical ellipsis, U+22EE, in place of the horizontal U+2026.
    EXPECT_EQ(font->getInstance(vertical)->getEllipsisChar(), 0x22EEu);
    EXPECT_FLOAT_EQ(inst->getLineThroughOffset(), 3.0f);  // 0.3 em at size 10
}

TEST_F(FontFaceTest, BaselineShiftFollowsTheStyle) {
    auto font = face(testFont("face-plain.ttf"));
    FontInstanceParams params = sized(30.0f);
    params.baselineStyle = 1;
    auto sup = font->getInstance(params);
    params.baselineStyle = 2;
    auto sub = font->getInstance(params);
    const float ascent = sup->getAscent();
    EXPECT_FLOAT_EQ(ascent, 24.0f);  // 800 units at 30 px per 1000
    // Style 1 gives a negative shift and style 2 a positive one of the same size: a third of the
    // ascent, roughly, or 0.33 * 24 = 7.92 pixels either way.
    EXPECT_FLOAT_EQ(sup->getBaselineShift(), -0.33f * ascent);
    EXPECT_FLOAT_EQ(sub->getBaselineShift(), 0.33f * ascent);
    // A style passed as an argument takes the place of the instance's own, so 0 gives no shift
    // even on an instance made with style 1.
    EXPECT_FLOAT_EQ(sup->getBaselineShift(0), 0.0f);
    EXPECT_FLOAT_EQ(sup->getMiddleLine(), (sup->getCapHeight() + ascent) * 0.5f);
}

TEST_F(FontFaceTest, KerningReadsTheFontsKernTable) {
    auto font = face(testFont("kern-ot.ttf"));
    auto inst = font->getInstance(sized(100.0f));
    float value = 0;
    bool overrides = false;
    // Glyphs 1 (A) and 2 (V) of the table fonts: the first subtable's -80 units.
    EXPECT_EQ(font->getKerning(1, 2, value, overrides, inst), 1.0f);
    // The kern value is scaled to the instance: -80 units at size 100 with 1000 units per em give
    // -8 pixels.
    EXPECT_FLOAT_EQ(value, -8.0f);
    // The order of the pair matters, and the reversed pair has no entry. The return value tells
    // whether kerning was found, so value is only worth reading when it is not 0.
    EXPECT_EQ(font->getKerning(2, 1, value, overrides, inst), 0.0f);
    auto plain = face(testFont("face-plain.ttf"));
    EXPECT_EQ(plain->getKerning(1, 2, value, overrides, plain->getInstance(sized(10))), 0.0f);
}

TEST_F(FontFaceTest, ShapingObjectsAreMadeOncePerFaceAndInstance) {
    auto font = face(testFont("face-plain.ttf"));
    auto inst = font->getInstance(sized(10));
    int faceMade = 0;
    int fontMade = 0;
    for (int i = 0; i < 3; ++i) {
        // The factory returns an empty pointer on purpose. Being called once in three rounds shows
        // that an empty result is remembered too and not asked for again.
        attachedShapingObject<HBFaceData>(*font, [&] {
            ++faceMade;
            return std::shared_ptr<HBFace>();
        });
        attachedShapingObject<HBFontData>(*inst, [&] {
            ++fontMade;
            return std::shared_ptr<HBFont>();
        });
    }
    EXPECT_EQ(faceMade, 1);
    EXPECT_EQ(fontMade, 1);
    // The holder is attached to the face as its user data, which is where later calls find it.
    EXPECT_NE(std::dynamic_pointer_cast<HBFaceData>(font->getUserData()), nullptr);
}

}  // namespace
}  // namespace qz::fontaccess
