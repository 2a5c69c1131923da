// Checks of the justifier choice, the space justifier's classes, hanging and glue, and the
// classification of clusters shared by all justifiers.
#include "qz/render/text/Justifier.h"

#include <gtest/gtest.h>
#include <unicode/uscript.h>

#include "qz/fonts/Font.h"
#include "qz/render/text/EastAsianJustifier.h"
#include "qz/tables/Language.h"
#include "qz/render/text/Width.h"

namespace qz {
namespace {

// A font whose hyphen is 6 wide and whose em is 20.
class HyphenFont : public fontaccess::FontInstance {
  public:
    // Without the hyphen, U+002D maps to glyph 0, which stands for a missing glyph, so that the
    // fallback to the space can be tested.
    explicit HyphenFont(bool withHyphen) : FontInstance(nullptr, 0, 0), hyphen_(withHyphen) {}
    bool isValid() override { return true; }
    bool isEquivalent(const FontInstance&) override { return false; }
    int getGlyphCount() override { return 3; }
    uint32_t getGlyphIndex(uint32_t c) override {
        if (c == 0x2D) return hyphen_ ? 2 : 0;
        return c == 0x20 ? 1 : 0;
    }
    float getAscent() override { return 16; }
    float getDescent() override { return -4; }
    float getUnderlineThickness() override { return 1; }
    float getUnderlinePosition() override { return -2; }
    float getStrikeoutThickness() override { return 1; }
    float getStrikeoutPosition() override { return 5; }
    float getXHeight() override { return 9; }
    float getSize() override { return 20; }
    float getScaleX() override { return 1; }
    float getScaleY() override { return 1; }
    bool isHinted() override { return false; }
    bool getGlyphOutline(uint32_t, fontaccess::GlyphOutline&) override { return false; }
    bool getGlyphExtents(uint32_t, fontaccess::GlyphExtents&) override { return false; }
    bool drawGlyphs(std::shared_ptr<fontaccess::GraphicsContext>, uint32_t,
                    const fontaccess::GlyphRecord*, int, int) override {
        return false;
    }
    // The hyphen's 6 and the space's 5 differ so that a result tells which glyph was measured.
    float getAdvance(uint32_t g) override { return g == 2 ? 6.0f : 5.0f; }
    void getAdvances(uint32_t g, float* h, float* v) override {
        if (h != nullptr) *h = getAdvance(g);
        if (v != nullptr) *v = 20;
    }

  private:
    bool hyphen_;
};

// Returns 0 for a justifier that is not East Asian, because the cast then yields null; the tables
// below use 0 in the same sense.
int kindOf(const Justifier* j) {
    const auto* ea = dynamic_cast<const EastAsianJustifier*>(j);
    return ea != nullptr ? ea->kind() : 0;
}

TEST(Justifier, ChoiceByLanguageAndMode) {
    struct Case {
        const char* tag;
        int mode;
        int kind;  // 0 for the space justifier
    };
    // Modes 0 and 1 give kinds that depend on the language: 3 and 4 for simplified Chinese, 5 and
    // 6 for traditional, 7 and 8 for Japanese. Modes 2 to 4 give 9 to 11 whatever the East Asian
    // language in the table. A mode out of range, such as -1 or 7 for Japanese, falls back to the
    // kind of mode 0.
    const Case cases[] = {
        {"en", 0, 0},       {"en", 3, 0},      {"de", 1, 0},    {"ko", 0, 0},    {"zh", 0, 3},
        {"zh-cn", 1, 4},    {"zh-hans", 0, 3}, {"zh-sg", 2, 9}, {"zh-tw", 0, 5}, {"zh-hk", 1, 6},
        {"zh-hant", 3, 10}, {"zh-mo", 4, 11},  {"ja", 0, 7},    {"ja", 1, 8},    {"ja", 2, 9},
        {"ja", 3, 10},      {"ja", 4, 11},     {"ja", 7, 7},    {"ja", -1, 7},   {"zh-tw", 9, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " mode " + std::to_string(c.mode));
        const Language* record = Language::lookup(c.tag);
        ASSERT_NE(record, nullptr);
        const Justifier* j = record->getJustifier(c.mode);
        // Compares pointers: the language record and the free function must hand out the same
        // shared instance, not two equal ones.
        EXPECT_EQ(j, justifierForLanguage(record, c.mode));
        EXPECT_EQ(kindOf(j), c.kind);
        EXPECT_EQ(j->isEastAsian(), c.kind != 0 ? 1 : 0);
        EXPECT_EQ(j->getFitMode(), 2);
    }
    // Without a language record the mode is ignored and the space justifier is the answer.
    EXPECT_EQ(justifierForLanguage(nullptr, 1), SpaceJustifier::get());
    // The instances are shared: a mode outside 0 to 4 is the mode-0 instance.
    EXPECT_EQ(JapaneseJustifier::get(7), JapaneseJustifier::get(0));
    EXPECT_NE(JapaneseJustifier::get(1), JapaneseJustifier::get(0));
    EXPECT_EQ(dynamic_cast<const TraditionalChineseJustifier*>(
                  Language::lookup("zh-hant-hk")->getJustifier(0)) != nullptr,
              true);
    Justifier::release(JapaneseJustifier::get(0));  // a no-op
    EXPECT_EQ(JapaneseJustifier::get(0)->kind(), 7);
}

// A justifier that says it has no glue between classes answers none for every pair; those
// that space by classes keep being asked.
TEST(Justifier, NoGlueBetweenClassesHoldsForEveryPair) {
    // The counter is an int and is cast on use, since a uint8_t would wrap from 255 to 0 and the
    // loop would not end.
    for (int code = 0; code < 256; ++code) {
        for (int mode = 0; mode <= 4; ++mode) {
            const Justifier* j = justifierForLanguageCode(static_cast<uint8_t>(code), mode);
            ASSERT_NE(j, nullptr);
            // Callers can skip the query for each pair on the strength of this flag, so it must
            // agree with the kind of justifier for each language code and mode.
            EXPECT_EQ(j->hasInterClassGlue(), j->isEastAsian() != 0) << code << " " << mode;
            if (j->hasInterClassGlue()) continue;
            for (int p = 0; p < justify::kClassCount; ++p) {
                for (int n = 0; n < justify::kClassCount; ++n) {
                    // Both pointers start at a real glue, so that a call that leaves its outputs
                    // untouched fails the test instead of passing by luck.
                    const GlueSpec* after = &SpaceJustifier::kSpaceGlue;
                    const GlueSpec* before = &SpaceJustifier::kSpaceGlue;
                    j->getInterClassGlue(p, n, after, before);
                    EXPECT_EQ(after, nullptr) << p << " " << n;
                    EXPECT_EQ(before, nullptr) << p << " " << n;
                }
            }
        }
    }
}

TEST(Justifier, SpaceJustifierClassesAndHanging) {
    const Justifier* j = SpaceJustifier::get();
    struct Case {
        uint32_t c;
        int cls;
        int hang;
    };
    // Of the characters listed, only U+0020 and U+00A0 are in class 46. The other spaces, U+2007,
    // U+202F and U+3000, fall into class 47 together with letters and punctuation.
    const Case cases[] = {
        {0x0020, 46, 0}, {0x00A0, 46, 0}, {0x2007, 47, 0}, {0x202F, 47, 0}, {0x0041, 47, 0},
        {0x3000, 47, 0}, {0x0022, 47, 2}, {0x0027, 47, 2}, {0x002C, 47, 2}, {0x002D, 47, 2},
        {0x002E, 47, 2}, {0x005F, 47, 2}, {0x00AF, 47, 2}, {0x2010, 47, 0}, {0x2011, 47, 2},
        {0x2014, 47, 2}, {0x2015, 47, 0}, {0x2017, 47, 0}, {0x2018, 47, 2}, {0x201F, 47, 2},
        {0x2020, 47, 0}, {0x2026, 47, 2}, {0x0021, 47, 0}, {0x003B, 47, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(justify::classOf(j->lookupCharClass(c.c, true)), c.cls);
        EXPECT_EQ(justify::attributeOf(j->lookupCharClass(c.c, false)), 0);
        // The Han script is passed and the class is still that of the plain lookup: this
        // justifier's classes do not depend on the script.
        EXPECT_EQ(j->getCharClass(c.c, USCRIPT_HAN, false, true), c.cls);
        EXPECT_EQ(j->getHangType(c.c), c.hang);
        EXPECT_EQ(j->getLineEndHangType(c.c), c.hang);
        EXPECT_EQ(j->getPunctuationAlignment(c.c, true), 0);
    }
    const GlueSpec* after = &SpaceJustifier::kSpaceGlue;
    const GlueSpec* before = after;
    // Even the pair of a class 47 cluster and a space gets no glue between classes; the stretch
    // comes from the cluster's own glue, checked next.
    j->getInterClassGlue(47, 46, after, before);
    EXPECT_EQ(after, nullptr);
    EXPECT_EQ(before, nullptr);
    EXPECT_EQ(j->getClusterGlue(46), &SpaceJustifier::kSpaceGlue);
    EXPECT_EQ(j->getClusterGlue(47), &SpaceJustifier::kSpaceGlue);
    EXPECT_EQ(j->getMaxStretchRatio(), FLT_MAX);
    EXPECT_EQ(j->getOverhangAfter(38, true, qzsdk::qzSymbol("any")), 0);
    EXPECT_EQ(j->getOverhangBefore(54, false, qzsdk::qzSymbol("JIS_X_4051")), 0);
}

TEST(Justifier, SpaceGlueAndAnnotationGlue) {
    const GlueSpec* space = &SpaceJustifier::kSpaceGlue;
    // A space of advance 10: shrinks to 82 % at r = -1 and no further, grows by a third per r.
    struct Case {
        // The adjustment ratio: negative shrinks, positive stretches. At -0.5 a space of 10 loses
        // half of its 1.8 of shrink and is 9.1 wide; at 2 it gains twice 3.3 and is 16.6 wide.
        float r;
        float width;
    };
    // The extreme ratios check the limits: -FLT_MAX stops at the shrink limit, and FLT_MAX gives
    // FLT_MAX and not infinity.
    const Case cases[] = {{0, 10},          {-0.5f, 9.1f}, {-1, 8.2f}, {-2, 8.2f},
                          {-FLT_MAX, 8.2f}, {1, 13.3f},    {2, 16.6f}, {FLT_MAX, FLT_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        EXPECT_NEAR(glueWidthAt(space, 10, c.r), c.width, 1e-4);
    }
    const Justifier* j = SpaceJustifier::get();
    // This glue starts from nothing and grows by 0.33 of the size per unit of ratio, here 12 *
    // 0.165 = 1.98 at 0.5. At ratio 3 it has stopped at 3.96, the value for ratio 1, while the
    // other annotation glue below has grown to 11.88.
    EXPECT_NEAR(glueWidthAt(j->getAnnotationGlue(true), 12, 0.5f), 12 * 0.165f, 1e-5);
    EXPECT_NEAR(glueWidthAt(j->getAnnotationGlue(true), 12, 3), 12 * 0.33f, 1e-5);
    EXPECT_NEAR(glueWidthAt(j->getAnnotationGlue(false), 12, 3), 12 * 0.99f, 1e-5);
    // A glue with no natural width has nothing to give up, so a negative ratio leaves it at 0 and
    // not below.
    EXPECT_EQ(glueWidthAt(j->getAnnotationGlue(false), 12, -2), 0);
    EXPECT_EQ(glueWidthAt(nullptr, 12, 2), 0);
}

TEST(Justifier, EdgeAllowanceFromTheFont) {
    HyphenFont withHyphen(true);
    HyphenFont withoutHyphen(false);
    EXPECT_EQ(SpaceJustifier::get()->getEdgeAllowance(nullptr), 0);
    EXPECT_EQ(SpaceJustifier::get()->getEdgeAllowance(&withHyphen), 6);
    // With no hyphen glyph the advance of the space is used, 5 in this font.
    EXPECT_EQ(SpaceJustifier::get()->getEdgeAllowance(&withoutHyphen), 5);  // the space
    EXPECT_EQ(JapaneseJustifier::get(0)->getEdgeAllowance(nullptr), 0);
    // The East Asian justifiers take half the em, 20 / 2 = 10, and not the hyphen's 6.
    EXPECT_EQ(JapaneseJustifier::get(0)->getEdgeAllowance(&withHyphen), 10);
    EXPECT_EQ(TraditionalChineseJustifier::get(2)->getEdgeAllowance(&withHyphen), 10);
}

TEST(Justifier, ClustersWithEnclosingMarksAndScriptDependence) {
    const Justifier* space = SpaceJustifier::get();
    const Justifier* ja = JapaneseJustifier::get(0);
    // A letter followed by the enclosing circle U+20DD: the space justifier treats the cluster
    // like other text, while the Japanese one gives enclosed clusters the class 38.
    const std::vector<uint32_t> enclosed = {0x0065, 0x20DD};
    const std::vector<uint32_t> markAlone = {0x20DD};
    EXPECT_EQ(justify::classOf(space->classifyCluster(enclosed, USCRIPT_LATIN, true, false)), 47);
    EXPECT_EQ(justify::classOf(ja->classifyCluster(enclosed, USCRIPT_LATIN, true, false)), 38);
    // A mark with no base encloses nothing, and 0 says so. classifyCluster then falls back to the
    // ordinary classification, which gives 47 below.
    EXPECT_EQ(space->getEnclosedClusterClass(markAlone), 0);
    EXPECT_EQ(ja->getEnclosedClusterClass(markAlone), 0);
    EXPECT_EQ(justify::classOf(ja->classifyCluster(markAlone, USCRIPT_INHERITED, true, false)), 47);
    EXPECT_EQ(justify::classOf(space->classifyCluster({0x20}, USCRIPT_LATIN, true, true)), 46);
    // An empty cluster has no first character to look up and yields 0.
    EXPECT_EQ(space->classifyCluster({}, USCRIPT_LATIN, true, true), 0);

    // A right single quotation mark is an apostrophe inside a Latin word and a closing
    // bracket in Japanese text.
    const std::vector<uint32_t> quote = {0x2019};
    struct Case {
        int32_t script;
        bool interior;
        int cls;
    };
    // Both conditions are needed for the apostrophe in Latin text: at a word's edge (interior
    // false) the mark is class 9, a closing bracket. In the Japanese and the three Han scripts it
    // is class 9 even inside a word. Hiragana as a script of its own is not among them and gives
    // 47.
    const Case cases[] = {{USCRIPT_LATIN, true, 47},         {USCRIPT_LATIN, false, 9},
                          {USCRIPT_JAPANESE, true, 9},       {USCRIPT_HAN, true, 9},
                          {USCRIPT_SIMPLIFIED_HAN, true, 9}, {USCRIPT_TRADITIONAL_HAN, true, 9},
                          {USCRIPT_HIRAGANA, true, 47},      {USCRIPT_COMMON, true, 47}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const uint16_t packed = ja->classifyCluster(quote, c.script, true, c.interior);
        EXPECT_EQ(justify::classOf(packed), c.cls);
        // The attribute stays 3 for both classes, so the apostrophe rule changes the class alone.
        EXPECT_EQ(justify::attributeOf(packed), 3);  // closing alignment of the first character
    }
    // The lookup of the bare character gives 1 here where the cluster gave 3: the attribute of a
    // cluster is not simply that of the lookup.
    EXPECT_EQ(justify::attributeOf(ja->lookupCharClass(0x2019, true)), 1);
    EXPECT_EQ(justify::attributeOf(ja->lookupCharClass(0x201D, true)), 0);
}

}  // namespace
}  // namespace qz
