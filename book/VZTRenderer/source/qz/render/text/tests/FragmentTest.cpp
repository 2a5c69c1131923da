// Checks of the fragment pool and of the alignment of ruby bases and annotations in their slots.
#include "qz/render/text/Fragment.h"

#include <gtest/gtest.h>

#include "qz/render/text/EastAsianJustifier.h"
#include "qz/render/text/Justifier.h"

namespace qz {
namespace {

// Builds fragments by hand from plain numbers, runs one alignment step and compares the offsets,
// insets and ratios it leaves in them with worked values. Single fragments go through alignBase()
// and alignAnnotation(), linked ones through resolveGroup() and alignSequence(), which place
// several neighbours together. The fragments belong to their pool, so the raw pointers are good
// only while that pool lives. Several tests change a fragment and align it again, so later
// expectations build on the fields set earlier in the same test.
Width fixed(float w) {
    Width m;
    m.addFixed(w);
    return m;
}

// An annotation text of natural width w whose characters may be spread apart.
Width spreadable(float w, float fontSize) {
    Width m = fixed(w);
    m.addGlue(EastAsianJustifier::glueRecord(1), fontSize);
    return m;
}

// The slot bounds are positions on the line, while base and annotation are widths: {100, 120, 20,
// 30} is a slot filled exactly by its base, under an annotation 10 too wide.
struct FragmentSetUp {
    float slotStart;
    float slotEnd;
    float base;
    float annotation;
};

// The forward link is set here, since the group and sequence steps work on linked neighbours. The
// annotation room of -1000 to 1000 is wide enough not to clamp, so a test that wants clamping
// narrows it afterwards.
Fragment* annotated(FragmentPool& pool, Fragment* previous, int32_t group, const FragmentSetUp& s) {
    Fragment* f = FragmentPool::newFragment(pool, previous, group);
    if (previous != nullptr) previous->next = f;
    f->slotStart = s.slotStart;
    f->slotEnd = s.slotEnd;
    f->baseMeasure = fixed(s.base);
    f->annotationMeasure = fixed(s.annotation);
    f->annotationMin = -1000;
    f->annotationMax = 1000;
    return f;
}

// The offset counts from the start of the annotation room, not from the slot: with a room from
// -1000, an offset of 1090 means position 90.
float annotationStart(const Fragment& f) {
    return f.annotationMin + f.annotationOffset;
}

TEST(Fragment, PoolHandsOutFreshFragmentsAndFreesThem) {
    auto pool = FragmentPool::create();
    Fragment* a = FragmentPool::newFragment(*pool, nullptr, 0);
    Fragment* b = FragmentPool::newFragment(*pool, a, 3);
    // An empty range starts at the largest int and ends at -1, so the first real position replaces
    // both bounds.
    EXPECT_EQ(a->first, 0x7FFFFFFF);
    EXPECT_EQ(a->last, -1);
    EXPECT_EQ(a->baseAlign, fragalign::kSpaceAround);
    EXPECT_EQ(a->glueClass, 1);
    EXPECT_EQ(b->prev, a);
    EXPECT_EQ(b->group, 3);
    EXPECT_EQ(pool->size(), 2u);
    // A negative end makes the range cover the start alone, so the first call gives 5 to 5 and the
    // second widens it to 3 to 5. The third has a negative start and changes nothing, or last
    // would be 9.
    b->extendRange(5, -1);
    b->extendRange(3, 4);
    b->extendRange(-1, 9);
    EXPECT_EQ(b->first, 3);
    EXPECT_EQ(b->last, 5);
    b->baseMeasure.addGlue(EastAsianJustifier::glueRecord(15), 20);  // owns heap segments
    pool.reset();  // the sanitizers see a leak or a double free here if the pool is wrong
}

// The annotation is 30 wide over a base of 20, so 10 must stick out. Aligned at the start, it
// moves left by whatever the overhang after the slot cannot take: 10 gives 90, 0 gives 100, and 10
// - 4 = 6 gives 94.
TEST(Fragment, WideAnnotationAlignedAtTheStartUsesTheOverhangAfter) {
    FragmentPool pool;
    const FragmentSetUp s{100, 120, 20, 30};
    Fragment* f = annotated(pool, nullptr, 1, s);
    f->annotationAlign = fragalign::kStart;
    f->alignAnnotation();
    EXPECT_EQ(f->annotationRatio, kNoAdjustment);
    EXPECT_FLOAT_EQ(annotationStart(*f), 90);  // W - B before the slot
    f->endOverhang = {10, true};
    f->alignAnnotation();
    EXPECT_FLOAT_EQ(annotationStart(*f), 100);
    f->endOverhang = {4, true};
    f->alignAnnotation();
    EXPECT_FLOAT_EQ(annotationStart(*f), 94);

    // The mirror case: the overhang before the slot now decides, and the end overhang of 4 left
    // from above has no effect.
    f->annotationAlign = fragalign::kEnd;
    f->startOverhang = {0, true};
    f->alignAnnotation();
    EXPECT_FLOAT_EQ(annotationStart(*f) + 30, 130);  // ends W - B past the slot
    f->startOverhang = {10, true};
    f->alignAnnotation();
    EXPECT_FLOAT_EQ(annotationStart(*f) + 30, 120);

    // Centring ignores both overhangs still set: 100 + (20 - 30) / 2 = 95.
    f->annotationAlign = fragalign::kCenter;
    f->alignAnnotation();
    EXPECT_FLOAT_EQ(annotationStart(*f), 95);
    f->annotationMin = 98;  // the room clamps the centred annotation
    f->annotationMax = 140;
    f->alignAnnotation();
    EXPECT_FLOAT_EQ(annotationStart(*f), 98);
}

// Space-around stretches the 20 wide annotation to the base's 40, so it starts with the slot at
// 100. The other alignments keep its natural width: centred it starts at 100 + (40 - 20) / 2 =
// 110, at the end at 140 - 20 = 120.
TEST(Fragment, NarrowAnnotationIsSpreadOverTheBase) {
    FragmentPool pool;
    Fragment* f = annotated(pool, nullptr, 1, {100, 140, 40, 20});
    f->annotationMeasure = spreadable(20, 10);
    f->annotationMin = 90;
    f->annotationMax = 150;
    f->annotationAlign = fragalign::kSpaceAround;
    f->alignAnnotation();
    EXPECT_FLOAT_EQ(annotationStart(*f), 100);
    EXPECT_NEAR(f->annotationMeasure.widthAt(f->annotationRatio), 40, 1e-3);

    struct Case {
        qzsdk::SymbolID align;
        float start;
    };
    const Case cases[] = {
        {fragalign::kCenter, 110}, {fragalign::kStart, 100}, {fragalign::kEnd, 120}};
    for (const Case& c : cases) {
        f->annotationAlign = c.align;
        f->alignAnnotation();
        // The ratio from the spread case must be reset by each new alignment.
        EXPECT_EQ(f->annotationRatio, 0);
        EXPECT_FLOAT_EQ(annotationStart(*f), c.start);
    }
}

// The slot of 40 leaves 20 beside a base of 20. A fixed base has no glue to stretch, so both space
// alignments end up like centring, with 10 on each side.
TEST(Fragment, BaseAlignedInItsSlot) {
    FragmentPool pool;
    const Justifier* justifier = JapaneseJustifier::get(3);
    struct Case {
        qzsdk::SymbolID align;
        float startInset;
        float endInset;
    };
    const Case cases[] = {{fragalign::kStart, 0, 20},
                          {fragalign::kEnd, 20, 0},
                          {fragalign::kCenter, 10, 10},
                          {fragalign::kSpaceAround, 10, 10},
                          {fragalign::kSpaceBetween, 10, 10}};
    for (const Case& c : cases) {
        Fragment* f = annotated(pool, nullptr, 1, {50, 90, 20, 10});
        f->baseAlign = c.align;
        f->gapWeight = 10;
        f->alignBase(justifier);
        EXPECT_TRUE(f->laidOut);
        EXPECT_NEAR(f->baseStartInset, c.startInset, 1e-3);
        EXPECT_NEAR(f->baseEndInset, c.endInset, 1e-3);
    }
    // A spreadable base fills the slot between its outer glue.
    Fragment* f = annotated(pool, nullptr, 1, {0, 60, 20, 10});
    f->baseMeasure = spreadable(20, 10);
    f->baseAlign = fragalign::kSpaceAround;
    f->gapWeight = 10;
    f->alignBase(justifier);
    EXPECT_NEAR(f->baseStartInset + f->baseWidthAt(f->baseRatio) + f->baseEndInset, 60, 1e-3);
    EXPECT_NEAR(f->baseStartInset, f->baseEndInset, 1e-4);
    EXPECT_GT(f->baseRatio, 0);

    // Centred over the base: the base sits in the middle of the annotation room.
    Fragment* c = annotated(pool, nullptr, 1, {0, 60, 20, 40});
    // The room from 10 to 50 has its middle at 30, so a base of 20 starts at 20. The annotation of
    // 40 fills the room and starts at 10.
    c->centerOverBase = true;
    c->annotationMin = 10;
    c->annotationMax = 50;
    c->alignBase(justifier);
    EXPECT_FLOAT_EQ(c->baseStartInset, 20);
    EXPECT_EQ(c->baseEndInset, 0);
    c->alignAnnotation();
    EXPECT_FLOAT_EQ(annotationStart(*c), 10);
}

// Centred one by one, the annotations would cover -3 to 13 and 7 to 23 and overlap by 6. Resolved
// as a group they stand end to end, 32 wide in a room of 40, and the call returns where the last
// one ends.
TEST(Fragment, GroupAnnotationsFollowEachOtherWithoutOverlap) {
    FragmentPool pool;
    Fragment* first = annotated(pool, nullptr, 4, {0, 10, 10, 16});
    Fragment* second = annotated(pool, first, 4, {10, 20, 10, 16});
    Fragment* after = annotated(pool, second, 0, {20, 40, 20, 0});
    first->annotationAlign = second->annotationAlign = fragalign::kCenter;
    first->annotationMin = second->annotationMin = -5;
    first->annotationMax = second->annotationMax = 35;
    const float end = Fragment::resolveGroup(first, 0, -5, JapaneseJustifier::get(2));
    EXPECT_FLOAT_EQ(annotationStart(*second), annotationStart(*first) + 16);
    EXPECT_FLOAT_EQ(end, annotationStart(*second) + 16);
    EXPECT_GE(annotationStart(*first), -5);
    EXPECT_LE(annotationStart(*second) + 16, 35);
    EXPECT_EQ(after->annotationOffset, 0);  // not in the group

    // Bases wider than their rooms move under them; the rest is spread in sequence.
    FragmentPool other;
    // Each base of 10 exceeds its annotation room of 8.
    Fragment* a = annotated(other, nullptr, 2, {0, 30, 10, 4});
    Fragment* b = annotated(other, a, 2, {30, 60, 10, 4});
    a->annotationMin = 0;
    a->annotationMax = 8;
    b->annotationMin = 40;
    b->annotationMax = 48;
    a->baseAlign = fragalign::kCenter;
    Fragment::resolveGroup(a, 0, 0, SpaceJustifier::get());
    EXPECT_TRUE(a->laidOut);
    EXPECT_TRUE(b->laidOut);
    EXPECT_LE(a->slotEnd, b->slotStart);
    EXPECT_FLOAT_EQ(a->slotEnd - a->slotStart, 10);
    EXPECT_FLOAT_EQ(b->slotStart + b->baseStartInset, 40);  // centred in what is left
    EXPECT_GE(annotationStart(*b), annotationStart(*a) + 4);
}

// The span of 60 holds 30 of bases, and the other 30 is split over two inner gaps of 15. Only the
// first fragment's alignment is set, and it governs the whole sequence though the others keep
// their default.
TEST(Fragment, SequenceSpreadsBasesOverTheWholeSpan) {
    FragmentPool pool;
    Fragment* a = annotated(pool, nullptr, 1, {0, 20, 10, 0});
    Fragment* b = annotated(pool, a, 1, {20, 40, 10, 0});
    Fragment* c = annotated(pool, b, 1, {40, 60, 10, 0});
    for (Fragment* f : {a, b, c}) f->gapWeight = 10;
    a->baseAlign = fragalign::kSpaceBetween;
    a->alignSequence(a, c, JapaneseJustifier::get(2));
    // Inner gaps take the space: bases at 0, 25 and 50.
    EXPECT_NEAR(a->slotStart + a->baseStartInset, 0, 1e-3);
    EXPECT_NEAR(b->slotStart + b->baseStartInset, 25, 1e-3);
    EXPECT_NEAR(c->slotStart + c->baseStartInset, 50, 1e-3);
    EXPECT_NEAR(c->slotStart + c->baseStartInset + 10 + c->baseEndInset, 60, 1e-3);
    EXPECT_EQ(a->baseRatio, b->baseRatio);

    a->baseAlign = fragalign::kCenter;
    // Run again on the same fragments, the span is still 0 to 60: (60 - 30) / 2 = 15 is left on
    // each side and the bases touch.
    a->alignSequence(a, c, JapaneseJustifier::get(2));
    // Bases close together in the middle of the span.
    EXPECT_FLOAT_EQ(a->slotStart + a->baseStartInset, 15);
    EXPECT_FLOAT_EQ(b->slotStart + b->baseStartInset, 25);
    EXPECT_FLOAT_EQ(c->slotStart + c->baseStartInset, 35);
    EXPECT_FLOAT_EQ(c->baseEndInset, 15);
}

}  // namespace
}  // namespace qz
