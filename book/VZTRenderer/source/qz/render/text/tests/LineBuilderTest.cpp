// Checks of the line builder: Latin lines justified by their spaces, Japanese lines by their
// class glue, pending spacing, hanging punctuation, the adjustment ratio and its cache, line
// choice, inline-box edges, ruby placement and the placement cursor.
#include "qz/render/text/LineBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "qz/render/text/EastAsianJustifier.h"
#include "qz/render/text/Justifier.h"

namespace qz {
namespace {

constexpr qzsdk::SymbolID kJustify = qzsdk::qzSymbol("justify");
constexpr qzsdk::SymbolID kLeft = qzsdk::qzSymbol("left");
const GlueSpec* const kSpace = &SpaceJustifier::kSpaceGlue;

// A Latin token: a word of the given width, or a space of the given advance.
struct Token {
    bool space;
    float width;
};

std::vector<Token> latinLine() {
    return {{false, 30}, {true, 6}, {false, 20}, {true, 6}, {false, 40}};
}

void addLatin(LineBuilder& b, const std::vector<Token>& tokens) {
    int32_t i = 0;
    for (const Token& t : tokens) {
        if (t.space) {
            b.addGlue(kSpace, t.width, i, i);
        } else {
            b.addWidth(t.width, 0, 0, i, i);
        }
        ++i;
    }
}

// Walks the finished line with the cursor as the placement does; returns the pen at the end.
float place(LineBuilder& b, const std::vector<Token>& tokens) {
    for (const Token& t : tokens) {
        if (t.space) {
            b.advanceByGlue(kSpace, t.width);
        } else {
            b.advance(t.width);
        }
    }
    return b.getPen();
}

TEST(LineBuilder, LatinLineJustifiedByItsSpaces) {
    struct Case {
        float target;
        qzsdk::SymbolID alignment;
        bool force;
        float ratio;
        float used;
    };
    const float stretch = 2 * 0.33f * 6;  // both spaces, per unit of ratio
    const float shrink = 2 * 0.18f * 6;
    const Case cases[] = {
        {110, kJustify, false, 8 / stretch, 110},
        {110, kLeft, false, 0, 102},
        {110, kLeft, true, 8 / stretch, 110},
        {102, kJustify, false, 0, 102},
        {100, kJustify, false, -2 / shrink, 100},
        {100, kLeft, false, -2 / shrink, 100},  // an overfull line shrinks whatever its alignment
        {95, kLeft, false, -FLT_MAX, 95},       // further than the spaces can shrink
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.target) + (c.force ? " forced" : ""));
        LineBuilder b;
        b.alignment = c.alignment;
        addLatin(b, latinLine());
        EXPECT_FLOAT_EQ(b.getNaturalWidth(), 102);
        EXPECT_NEAR(b.getMinWidth(), 102 - shrink, 1e-4);
        EXPECT_NEAR(b.getRatio(c.target, c.force), c.ratio, 1e-4);
        EXPECT_NEAR(b.getUsedWidth(), c.used, 1e-4);
        Width whole;
        b.getWidth(whole);
        EXPECT_FLOAT_EQ(whole.getNatural(), 102);
    }
    // Placed at its ratio, a justified line ends exactly at the target.
    LineBuilder b;
    b.alignment = kJustify;
    addLatin(b, latinLine());
    b.justify(110, SpaceJustifier::get());
    EXPECT_NEAR(place(b, latinLine()), 110, 1e-3);
    EXPECT_EQ(b.getFirstFragment(), nullptr);  // a plain line needs no fragments
    b.justify(100, SpaceJustifier::get());
    EXPECT_NEAR(place(b, latinLine()), 100, 1e-3);
}

TEST(LineBuilder, SpacingAtTheLineEndDoesNotCount) {
    LineBuilder b;
    EXPECT_FALSE(b.hasLine());
    b.addWidth(30, 0, 0, 0, 0);
    b.addGlue(kSpace, 6, 1, 1);
    b.addFixed(2, false, -1, -1);  // letter spacing after the last cluster
    EXPECT_FLOAT_EQ(b.getNaturalWidth(), 30);
    EXPECT_EQ(b.state, LineBuilder::kSpacingPending);
    EXPECT_EQ(b.committedIndex, 0);
    EXPECT_EQ(b.lastIndex, 1);
    EXPECT_TRUE(b.isBefore(1));
    b.addWidth(20, 0, 0, 2, 2);
    EXPECT_FLOAT_EQ(b.getNaturalWidth(), 58);
    EXPECT_EQ(b.committedIndex, 2);
    EXPECT_FALSE(b.isBefore(2));

    // A trailing ideographic space counts only as far as the target needs it.
    LineBuilder c;
    c.alignment = kJustify;
    c.addWidth(100, 0, 0, 0, 0);
    c.addFixed(20, true, 1, 1);
    EXPECT_FLOAT_EQ(c.getNaturalWidth(), 100);
    EXPECT_EQ(c.getRatio(110, true), 0);
    EXPECT_EQ(c.getRatio(130, true), FLT_MAX);  // nothing stretches past the space
}

TEST(LineBuilder, HangingPunctuationCountsOnlyBeyondItsAllowance) {
    struct Case {
        float allowance;
        float natural;
    };
    const Case cases[] = {{4, 30}, {1, 33}, {0, 34}, {10, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.allowance);
        LineBuilder b;
        b.addWidth(30, 0, 0, 0, 0);
        b.addWidth(4, 0, 2, 1, 1);  // a comma that may hang past the end
        EXPECT_EQ(b.state, LineBuilder::kTrailingHang);
        b.trailingAllowance = c.allowance;
        EXPECT_FLOAT_EQ(b.getNaturalWidth(), c.natural);
    }
    // Inside the line the same comma counts.
    LineBuilder inside;
    inside.trailingAllowance = 4;
    inside.addWidth(30, 0, 0, 0, 0);
    inside.addWidth(4, 0, 2, 1, 1);
    inside.addWidth(20, 0, 0, 2, 2);
    EXPECT_FLOAT_EQ(inside.getNaturalWidth(), 54);
    EXPECT_EQ(inside.state, LineBuilder::kContent);

    // An opening quote may hang before the line start; the cursor starts left of the edge.
    LineBuilder lead;
    lead.leadingAllowance = 5;
    lead.addWidth(5, 2, 0, 0, 0);
    lead.addWidth(30, 0, 0, 1, 1);
    lead.addWidth(5, 0, 2, 2, 2);
    lead.trailingAllowance = 5;
    EXPECT_FLOAT_EQ(lead.getNaturalWidth(), 30);
    lead.finishNatural(SpaceJustifier::get());
    EXPECT_FLOAT_EQ(lead.getPen(), -5);

    // A right-to-left hyphenated line starts at the used width less the hyphen.
    LineBuilder rtl;
    rtl.leftToRight = false;
    rtl.addWidth(50, 0, 0, 0, 0);
    rtl.hyphenated = true;
    rtl.hyphenWidth = 6;
    rtl.finishNatural(SpaceJustifier::get());
    EXPECT_FLOAT_EQ(rtl.getPen(), 44);
    rtl.advance(10);
    EXPECT_FLOAT_EQ(rtl.getPen(), 34);
}

TEST(LineBuilder, OverfullLineLeavesOutItsLineEndGlue) {
    const float em = 20;
    struct Case {
        int glue;  // line-end glue record
        qzsdk::SymbolID alignment;
        float target;
        float result;
        float ratio;
    };
    const Case cases[] = {
        // Glue 9 (half an em that closes only at the line end) is left out of an overfull line.
        {9, kLeft, 105, -2, 0},
        {9, kJustify, 105, -2, FLT_MAX},
        {9, kLeft, 110, 0, 0},
        // Any other line-end glue is kept, and the line shrinks.
        {4, kLeft, 105, -FLT_MAX, -FLT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.glue) + " at " + std::to_string(c.target));
        LineBuilder b;
        b.alignment = c.alignment;
        b.addWidth(100, 0, 0, 0, 0);
        b.resetLineEndGlue();
        b.addLineEndGlue(EastAsianJustifier::glueRecord(c.glue), em);
        b.addLineEndGlue(nullptr, em);
        EXPECT_FLOAT_EQ(b.getNaturalWidth(), 110);
        const float first = b.getRatio(c.target, false);
        EXPECT_EQ(first, c.result);
        EXPECT_EQ(b.ratio, c.ratio);
        // Asked again, the cached answer is the same as the computed one.
        EXPECT_EQ(b.getRatio(c.target, false), first);
        LineBuilder copy = b;
        copy.cachedTarget = std::numeric_limits<float>::quiet_NaN();
        EXPECT_EQ(copy.getRatio(c.target, false), first);
    }
}

TEST(LineBuilder, TheLineNeedingLessAdjustmentWins) {
    LineBuilder empty;
    LineBuilder other;
    LineBuilder line;
    addLatin(line, latinLine());
    EXPECT_TRUE(line.isBetterThan(empty, 110));
    EXPECT_FALSE(empty.isBetterThan(line, 110));
    EXPECT_TRUE(empty.isBetterThan(other, 110));

    LineBuilder shorter;  // 98: stretches 12 for a target of 110
    addLatin(shorter, {{false, 30}, {true, 6}, {false, 20}, {true, 6}, {false, 36}});
    EXPECT_TRUE(line.isBetterThan(shorter, 110));
    EXPECT_FALSE(shorter.isBetterThan(line, 110));
    LineBuilder same = line;  // ties go to the line asked
    EXPECT_TRUE(same.isBetterThan(line, 110));
    EXPECT_TRUE(line.isBetterThan(same, 110));
    // A line that shrinks a little beats one that stretches a lot.
    LineBuilder longer;  // 103 against 98 at a target of 102
    addLatin(longer, {{false, 30}, {true, 6}, {false, 20}, {true, 6}, {false, 41}});
    EXPECT_LT(longer.getRatio(102, true), 0);
    EXPECT_GT(shorter.getRatio(102, true), 0);
    EXPECT_TRUE(longer.isBetterThan(shorter, 102));
    EXPECT_FALSE(shorter.isBetterThan(longer, 102));
}

TEST(LineBuilder, InlineBoxEdgesCountLikeTheirParts) {
    LineBuilder b;
    b.addInlineStart(3, 1, 2, nullptr, nullptr, 10);
    b.addWidth(20, 0, 0, 0, 0);
    b.addInlineEnd(3, 1, 2, nullptr, nullptr, 10);
    EXPECT_FLOAT_EQ(b.getNaturalWidth(), 29);  // the closing margin waits for more content
    b.addWidth(10, 0, 0, 1, 1);
    EXPECT_FLOAT_EQ(b.getNaturalWidth(), 42);
    EXPECT_EQ(b.getFirstFragment(), nullptr);
}

// A Japanese line fed as the cluster step does: class glue around every cluster, and the glue
// that would end the line after the last one.
struct Cluster {
    uint32_t c;
    float advance;
};

float addJapanese(LineBuilder& b, const Justifier* j, const std::vector<Cluster>& clusters,
                  float em, std::vector<const GlueSpec*>& glues) {
    float advances = 0;
    int32_t i = 0;
    for (const Cluster& c : clusters) {
        const int cls = j->getCharClass(c.c, 0, true, false);
        const GlueSpec* after = nullptr;
        const GlueSpec* before = nullptr;
        j->getInterClassGlue(b.prevClass, cls, after, before);
        b.addEdgeGlue(after, em);
        b.addStartGlue(before, em);
        glues.push_back(after);
        glues.push_back(before);
        b.addWidth(c.advance, 0, j->getLineEndHangType(c.c), i, i);
        advances += c.advance;
        b.prevClass = cls;
        b.prevFontSize = em;
        b.resetLineEndGlue();
        j->getInterClassGlue(cls, justify::kClassBreak, after, before);
        b.addLineEndGlue(after, em);
        b.addLineEndGlue(before, em);
        ++i;
    }
    return advances;
}

TEST(LineBuilder, JapaneseLineWidthIsTheSumOfItsGlueAtEveryRatio) {
    const Justifier* j = JapaneseJustifier::get(0);
    const float em = 20;
    // 「漢字、かな」 and an ideograph: brackets and the comma are set half width.
    const std::vector<Cluster> clusters = {{0x300C, 10}, {0x6F22, 20}, {0x5B57, 20}, {0x3001, 10},
                                           {0x304B, 20}, {0x306A, 20}, {0x300D, 10}, {0x5B57, 20}};
    LineBuilder b;
    b.alignment = kJustify;
    std::vector<const GlueSpec*> glues;
    const float advances = addJapanese(b, j, clusters, em, glues);
    Width whole;
    b.getWidth(whole);
    for (float r = -7; r <= 7; r += 0.25f) {
        float expected = advances;
        for (const GlueSpec* g : glues) expected += glueWidthAt(g, em, r);
        // The line ends after an ideograph: no glue would close it.
        EXPECT_NEAR(whole.widthAt(r), expected, 1e-3) << r;
    }
    EXPECT_FLOAT_EQ(b.getNaturalWidth(), whole.getNatural());
    // Justified to a wider target, the placed line ends at the target.
    const float target = whole.getNatural() + 13;
    b.justify(target, j);
    EXPECT_GT(b.ratio, 0);
    for (size_t k = 0; k < clusters.size(); ++k) {
        b.advanceByGlue(glues[2 * k], em);
        b.advanceByGlue(glues[2 * k + 1], em);
        b.advance(clusters[k].advance);
    }
    EXPECT_NEAR(b.getPen(), target, 1e-3);
}

TEST(LineBuilder, ClosingBracketAtTheLineEndGivesWayFirst) {
    const Justifier* j = JapaneseJustifier::get(0);
    LineBuilder b;
    b.alignment = kJustify;
    std::vector<const GlueSpec*> glues;
    addJapanese(b, j, {{0x6F22, 20}, {0x5B57, 20}, {0x300D, 10}}, 20, glues);
    EXPECT_EQ(b.lineEndFlag, 1);
    EXPECT_FLOAT_EQ(b.getNaturalWidth(), 60);  // the bracket's blank half comes back at the end
    // A band of 55 holds the line without the blank half.
    EXPECT_FLOAT_EQ(b.getRatio(55, false), -2);
    EXPECT_FALSE(b.withLineEndGlue);
    EXPECT_FLOAT_EQ(b.getRatio(60, false), 0);
    EXPECT_TRUE(b.withLineEndGlue);
}

// Ruby segments fed as the cluster step does, with the space justifier (no class glue).
void addPlain(LineBuilder& b, int32_t i, float advance, float overhangAfter = FLT_MAX) {
    b.addEdgeGlue(nullptr, 10);
    b.addStartGlue(nullptr, 10);
    if (b.isWaitingForOverhang()) b.setOverhangAfter(overhangAfter);
    b.addWidth(advance, 0, 0, i, i);
    b.prevClass = justify::kClassWestern;
    b.prevFontSize = 10;
}

void addRuby(LineBuilder& b, int32_t i, float base, float annotation, float overhangBefore) {
    b.endSegment();
    b.addEdgeGlue(nullptr, 10);
    b.startSegment(0, overhangBefore, 10, fragalign::kCenter, true);
    b.addStartGlue(nullptr, 10);
    b.addWidth(base, 0, 0, i, i);
    Width text;
    text.addFixed(annotation);
    b.closeSegment(text, 5, 0, fragalign::kCenter, {}, FLT_MAX, false, true);
    b.endGroup();
    b.prevClass = justify::kClassWestern;
    b.prevFontSize = 10;
}

float annotationStartAt(LineBuilder& b, int32_t index) {
    b.moveCursorTo(index);
    float ratio = 0;
    float x = 0;
    float width = 0;
    EXPECT_TRUE(b.getAnnotationPlacement(ratio, x, width));
    return x;
}

TEST(LineBuilder, RubyAnnotationsNeverOverlap) {
    LineBuilder b;
    addRuby(b, 0, 10, 30, FLT_MAX);
    addRuby(b, 1, 10, 30, FLT_MAX);
    EXPECT_TRUE(b.isInSegment());              // until the next cluster opens a fragment
    EXPECT_FLOAT_EQ(b.getNaturalWidth(), 60);  // the annotations need more than the bases
    b.finishNatural(SpaceJustifier::get());
    const float first = annotationStartAt(b, 0);
    const float second = annotationStartAt(b, 1);
    EXPECT_GE(second, first + 30 - 1e-3);
    b.moveCursorTo(7);
    EXPECT_EQ(b.getCursorFragment(), nullptr);
    float r = 0, x = 0, w = 0;
    EXPECT_FALSE(b.getAnnotationPlacement(r, x, w));
}

TEST(LineBuilder, RubyOverhangsItsNeighboursOnlyAsFarAsAllowed) {
    LineBuilder b;
    addPlain(b, 0, 20);
    addRuby(b, 1, 10, 30, 2);
    addPlain(b, 2, 20, 3);
    float limit = 0;
    float size = 0;
    b.getSegmentTextLimit(limit, size);
    EXPECT_FALSE(b.isWaitingForOverhang());
    EXPECT_FLOAT_EQ(b.getNaturalWidth(), 65);  // annotation 18..48, then 20 after 3 of overhang
    b.finishNatural(SpaceJustifier::get());
    // The annotation starts no more than 2 before the end of the text before it.
    EXPECT_GE(annotationStartAt(b, 1), 20 - 2 - 1e-3);
    // The fragments' slots follow each other in line order.
    const Fragment* f = b.getFirstFragment();
    ASSERT_NE(f, nullptr);
    for (; f->next != nullptr; f = f->next) EXPECT_LE(f->slotEnd, f->next->slotStart + 1e-3);
    // The cursor enters a fragment at its base and takes over its ratio.
    b.enterIndex(1);
    const Fragment* ruby = b.getCursorFragment();
    ASSERT_NE(ruby, nullptr);
    EXPECT_FLOAT_EQ(b.getPen(), ruby->slotStart + ruby->baseStartInset);
    EXPECT_GE(ruby->slotStart + ruby->baseStartInset, 20);
    b.advance(10);
    b.enterIndex(2);
    EXPECT_FLOAT_EQ(b.getPen(), b.getCursorFragment()->slotStart);
    b.useFragmentRatio(2);
    EXPECT_EQ(b.cursorRatio, b.getCursorFragment()->baseRatio);
    b.setRatio(0.5f);
    EXPECT_NEAR(b.glueWidth(kSpace, 10), 11.65f, 1e-4);
    // The pool keeps every fragment alive while a copy of the builder does.
    LineBuilder copy = b;
    b = LineBuilder();
    EXPECT_GE(copy.pool->size(), 3u);
    EXPECT_NE(copy.getFirstFragment(), nullptr);
}

// Applies one random step to a builder, glue-free steps taking `none` as their glue.
void randomStep(LineBuilder& b, std::mt19937& rng, int32_t index, const GlueSpec* none) {
    const float width = static_cast<float>(rng() % 400) / 10.0f;
    const float scale = 1.0f + static_cast<float>(rng() % 20);
    switch (rng() % 10) {
        case 0:
        case 1:
            b.addWidth(width, rng() % 8 == 0 ? 1 : 0, rng() % 8 == 0 ? 1 : 0, index, index);
            break;
        case 2:
            b.addFixed(rng() % 2 == 0 ? 0.0f : width, rng() % 4 == 0, index, index);
            break;
        case 3:
            b.addGlue(rng() % 2 == 0 ? kSpace : none, width, index, index);
            break;
        case 4:
            b.addEdgeGlue(none, scale);
            break;
        case 5:
            b.addStartGlue(none, scale);
            break;
        case 6:
            b.resetLineEndGlue();
            b.addLineEndGlue(none, scale);
            b.addLineEndGlue(rng() % 2 == 0 ? kSpace : none, scale);
            break;
        case 7:
            if (rng() % 2 == 0) {
                b.addInlineStart(width / 4, 1, 2, none, none, scale);
            } else {
                b.addInlineEnd(width / 4, 1, 2, none, none, scale);
            }
            break;
        case 8:
            if (rng() % 3 == 0) addRuby(b, index, width, width * 1.5f, FLT_MAX);
            break;
        default:
            b.addFixed(width, false, -1, -1);
            break;
    }
}

void expectSameFloat(float a, float b, const char* what) {
    if (std::isnan(a) || std::isnan(b)) {
        EXPECT_EQ(std::isnan(a), std::isnan(b)) << what;
    } else {
        EXPECT_EQ(a, b) << what;
    }
}

// Without an open fragment, the builder answers steps without glue inline; a glue record of
// zero takes the full way. Random lines built both ways agree on every width, ratio, index and
// placement.
TEST(LineBuilder, GlueFreeStepsAgreeWithAGlueRecordOfZero) {
    static const GlueSpec kZeroGlue = {0, {{FLT_MAX, 0}}, {{FLT_MAX, 0}}, 0};
    std::mt19937 rng(88);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        LineBuilder inlineWay;
        LineBuilder fullWay;
        const uint32_t seed = rng();
        std::mt19937 a(seed);
        std::mt19937 b(seed);
        const int steps = 1 + static_cast<int>(rng() % 40);
        for (int32_t i = 0; i < steps; ++i) {
            randomStep(inlineWay, a, i, nullptr);
            randomStep(fullWay, b, i, &kZeroGlue);
        }
        expectSameFloat(inlineWay.getNaturalWidth(), fullWay.getNaturalWidth(), "natural");
        expectSameFloat(inlineWay.getMinWidth(), fullWay.getMinWidth(), "smallest");
        EXPECT_EQ(inlineWay.state, fullWay.state);
        EXPECT_EQ(inlineWay.firstIndex, fullWay.firstIndex);
        EXPECT_EQ(inlineWay.lastIndex, fullWay.lastIndex);
        EXPECT_EQ(inlineWay.committedIndex, fullWay.committedIndex);
        EXPECT_EQ(inlineWay.lineEndFlag, fullWay.lineEndFlag);
        const float natural = inlineWay.getNaturalWidth();
        for (float target : {natural - 15, natural - 1, natural, natural + 1, natural + 40}) {
            expectSameFloat(inlineWay.getRatio(target, false), fullWay.getRatio(target, false),
                            "ratio");
            expectSameFloat(inlineWay.getUsedWidth(), fullWay.getUsedWidth(), "used");
        }
        inlineWay.justify(natural + 20, SpaceJustifier::get());
        fullWay.justify(natural + 20, SpaceJustifier::get());
        expectSameFloat(inlineWay.getRatio(), fullWay.getRatio(), "justified ratio");
        expectSameFloat(inlineWay.getPen(), fullWay.getPen(), "pen");
        expectSameFloat(inlineWay.getSpare(), fullWay.getSpare(), "spare");
        EXPECT_EQ(inlineWay.getFirstFragment() == nullptr, fullWay.getFirstFragment() == nullptr);
        for (int32_t i = 0; i < steps; ++i) {
            inlineWay.enterIndex(i);
            fullWay.enterIndex(i);
            expectSameFloat(inlineWay.getPen(), fullWay.getPen(), "pen at a fragment");
            inlineWay.advanceByGlue(nullptr, 5);
            fullWay.advanceByGlue(&kZeroGlue, 5);
        }
    }
}

}  // namespace
}  // namespace qz
