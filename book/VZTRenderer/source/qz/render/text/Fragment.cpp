// The fragment pool of a line builder and the placement of bases and annotations in their slots.
#include "qz/render/text/Fragment.h"

#include <algorithm>

#include "qz/render/text/Justifier.h"

namespace qz {

namespace {

// Positions bases and annotations on a line and owns the fragments that hold them. Slots and
// annotation rooms are positions on the line, base insets count from the slot's edges, and
// annotationOffset counts from annotationMin. For a single fragment, alignBase comes first,
// because alignAnnotation reads the ratio and start inset it leaves behind. For a group,
// resolveGroup narrows the rooms, fixes the bases that have no freedom, hands the remaining
// stretches to alignSequence and then sets the annotations from left to right through
// placeAnnotations. The laidOut and annotationFits flags carry the decisions from one step to the
// next.
bool isSpaced(qzsdk::SymbolID align) {
    return align == fragalign::kSpaceAround || align == fragalign::kSpaceBetween;
}

bool isCentred(qzsdk::SymbolID align) {
    return align == fragalign::kCenter || isSpaced(align);
}

// The share of left-over space that goes before the content.
float leadShare(qzsdk::SymbolID align, float leftover) {
    // With 40 units left over, the centred and spaced alignments put 20 before the content, end
    // puts 40 and start 0. A negative leftover gives a negative lead, so content that is too wide
    // sticks out of its slot.
    if (isCentred(align)) return leftover / 2;
    if (align == fragalign::kEnd) return leftover;
    return 0;
}

const GlueSpec* annotationGlue(const Justifier* justifier, bool ends) {
    return justifier != nullptr ? justifier->getAnnotationGlue(ends) : nullptr;
}

// Once resolveGroup has pushed the limits, this can be less than the annotation's width or even
// negative; such an annotation counts as filling its room.
float room(const Fragment& f) {
    return f.annotationMax - f.annotationMin;
}

}  // namespace

void Fragment::extendRange(int32_t index, int32_t endIndex) {
    if (index == -1) return;
    // The initial values of first and last make the first extension set both ends: a fresh
    // fragment extended by 5..8 becomes 5..8, and then index 3 alone makes it 3..8.
    first = std::min(first, index);
    last = std::max(last, endIndex == -1 ? index : endIndex);
}

void Fragment::alignBase(const Justifier* justifier) {
    laidOut = true;
    const float available = slotEnd - slotStart;
    const GlueSpec* outer = nullptr;
    baseRatio = 0;
    if (baseAlign == fragalign::kSpaceAround) {
        // The outer glue stands on both sides of the base, so one ratio stretches or shrinks the
        // glue and the base together until they fill the slot.
        outer = annotationGlue(justifier, glueClass != 0);
        Width measure;
        measure.addGlue(outer, gapWeight);
        measure.add(baseMeasure);
        measure.addGlue(outer, gapWeight);
        baseRatio = measure.ratioFor(available);
    } else if (baseAlign == fragalign::kSpaceBetween) {
        baseRatio = baseMeasure.ratioFor(available);
    }
    baseStartInset = glueWidthAt(outer, gapWeight, baseRatio);
    baseEndInset = baseStartInset;
    const float base = baseWidthAt(baseRatio);
    if (centerOverBase) {
        baseEndInset = 0;
        // The base is centred on the middle of the annotation room, which must therefore be set
        // beforehand. The slot start is subtracted because insets are relative to the slot.
        baseStartInset = (annotationMin + annotationMax) / 2 - base / 2 - slotStart;
        return;
    }
    const float leftover = available - baseStartInset - base - baseEndInset;
    const float lead = leadShare(baseAlign, leftover);
    baseStartInset += lead;
    // The two insets and the base add up to the slot width again, whatever share the alignment put
    // in front.
    baseEndInset += leftover - lead;
}

void Fragment::alignAnnotation() {
    const float w = annotationWidth();
    const float base = baseWidthAt(baseRatio);
    if (centerOverBase) {
        annotationOffset = slotStart + baseStartInset + (base - w) / 2 - annotationMin;
        return;
    }
    // An annotation wider than its base stays at natural width and may reach out on the side away
    // from its alignment as far as the overhang allows. With base 40, end overhang 5 and width 60,
    // a start-aligned one begins 60 - 45 = 15 before the slot.
    if (w > base) {
        annotationRatio = kNoAdjustment;
        float start = slotStart;
        if (annotationAlign == fragalign::kStart) {
            start = slotStart - std::max(0.0f, w - (base + endOverhang.value));
        } else if (annotationAlign == fragalign::kEnd) {
            start = slotEnd + std::max(0.0f, w - (base + startOverhang.value)) - w;
        } else {
            start = (slotStart + slotEnd) / 2 - w / 2;
            // The lower limit is applied last, so an annotation wider than its room starts at
            // annotationMin and runs over at the end.
            start = std::max(std::min(start, annotationMax - w), annotationMin);
        }
        annotationOffset = start - annotationMin;
        return;
    }
    float width = w;
    annotationRatio = 0;
    if (isSpaced(annotationAlign)) {
        // A spaced annotation is stretched to the width of the base, so the centring below shifts
        // it by nothing.
        annotationRatio = annotationMeasure.ratioFor(base);
        width = base;
    }
    annotationOffset = slotStart - annotationMin;
    if (isCentred(annotationAlign)) {
        annotationOffset += (base - width) / 2;
    } else if (annotationAlign == fragalign::kEnd) {
        annotationOffset += base - width;
    }
}

void Fragment::alignSequence(Fragment* firstFragment, Fragment* lastFragment,
                             const Justifier* justifier) {
    if (firstFragment == nullptr || lastFragment == nullptr) return;
    const GlueSpec* outer = nullptr;
    const GlueSpec* inner = nullptr;
    if (baseAlign == fragalign::kSpaceAround) outer = annotationGlue(justifier, glueClass != 0);
    if (isSpaced(baseAlign)) inner = annotationGlue(justifier, false);

    Width measure;
    measure.addGlue(outer, firstFragment->gapWeight);
    measure.add(firstFragment->baseMeasure);
    for (Fragment* f = firstFragment; f != lastFragment && f->next != nullptr; f = f->next) {
        // Each joint holds two glues, one weighted by the fragment before it and one by the
        // fragment after it, so neighbours with different font sizes each bring their own share.
        measure.addGlue(inner, f->gapWeight);
        measure.addGlue(inner, f->next->gapWeight);
        measure.add(f->next->baseMeasure);
    }
    measure.addGlue(outer, lastFragment->gapWeight);

    // The outer borders of the sequence stay fixed and only the joints move. Centred bases of 20
    // and 30 in a span of 100 leave 50: the first starts at 25, the joint falls at 45 and the last
    // keeps 25 behind it.
    const float span = lastFragment->slotEnd - firstFragment->slotStart;
    const float r = isSpaced(baseAlign) ? measure.ratioFor(span) : 0.0f;
    const float leftover = span - measure.widthAt(r);
    const float lead = leadShare(baseAlign, leftover);

    firstFragment->baseStartInset = lead + glueWidthAt(outer, firstFragment->gapWeight, r);
    float x = firstFragment->slotStart + firstFragment->baseStartInset;
    Fragment* f = firstFragment;
    for (;;) {
        f->baseRatio = r;
        f->laidOut = true;
        x += f->baseWidthAt(r);
        if (f == lastFragment || f->next == nullptr) break;
        Fragment* n = f->next;
        const float left = glueWidthAt(inner, f->gapWeight, r);
        const float right = glueWidthAt(inner, n->gapWeight, r);
        f->baseEndInset = left;
        // The border between two slots goes between the two glues, so one slot ends exactly where
        // the next begins.
        f->slotEnd = x + left;
        n->slotStart = x + left;
        n->baseStartInset = right;
        x += left + right;
        f = n;
    }
    f->baseEndInset = glueWidthAt(outer, f->gapWeight, r) + (leftover - lead);
}

void Fragment::placeAnnotations(Fragment* firstFragment, Fragment* lastFragment) {
    for (Fragment* f = firstFragment; f != nullptr; f = f->next) {
        const float w = f->annotationWidth();
        f->annotationOffset = 0;
        // An annotation that would run past the end of its slot keeps offset 0 and starts at
        // annotationMin. Otherwise it is aligned in the part of its room before the slot's end:
        // room 10..45, slot end 50 and width 20 give d = 35 and a centred offset of 7.5.
        if (f->slotEnd >= f->annotationMin + w) {
            const float d = std::min(f->annotationMax, f->slotEnd) - f->annotationMin;
            if (f->annotationAlign == fragalign::kCenter) {
                f->annotationOffset = (d - w) / 2;
            } else if (f->annotationAlign == fragalign::kEnd) {
                f->annotationOffset = d - w;
            } else if (isSpaced(f->annotationAlign)) {
                f->annotationRatio = f->annotationMeasure.ratioFor(d);
            }
        }
        if (f == lastFragment) break;
    }
}

float Fragment::resolveGroup(Fragment* firstFragment, float ratio, float startX,
                             const Justifier* justifier) {
    if (firstFragment == nullptr) return startX;
    const int32_t id = firstFragment->group;
    Fragment* lastFragment = firstFragment;
    while (lastFragment->next != nullptr && lastFragment->next->group == id) {
        lastFragment = lastFragment->next;
    }
    const auto each = [&](auto&& step) {
        for (Fragment* f = firstFragment;; f = f->next) {
            step(*f);
            if (f == lastFragment) break;
        }
    };

    // Rooms pushed apart so that the annotations follow each other.
    if (room(*firstFragment) > firstFragment->annotationWidth()) {
        firstFragment->annotationMin =
            std::min(firstFragment->annotationMax - firstFragment->annotationWidth(),
                     firstFragment->slotStart);
    }
    // Going forward, each annotation leaves space for those before it: if the first starts at 0
    // and is 30 wide, the second cannot start before 30.
    for (Fragment* f = firstFragment; f != lastFragment; f = f->next) {
        Fragment* n = f->next;
        n->annotationMin = std::max(n->annotationMin, f->annotationMin + f->annotationWidth());
    }
    if (room(*lastFragment) > lastFragment->annotationWidth()) {
        lastFragment->annotationMax = std::max(
            lastFragment->annotationMin + lastFragment->annotationWidth(), lastFragment->slotEnd);
    }
    // Going backward does the same for the upper limits: a last annotation 40 wide with limit 100
    // holds the one before it to 60.
    for (Fragment* f = lastFragment; f != firstFragment; f = f->prev) {
        Fragment* p = f->prev;
        p->annotationMax = std::min(p->annotationMax, f->annotationMax - f->annotationWidth());
    }

    // Annotations that fill their room and bases that fill their slot are final.
    each([&](Fragment& f) {
        if (f.annotationWidth() >= room(f)) {
            f.annotationOffset = 0;
            f.annotationRatio = kNoAdjustment;
            f.annotationFits = true;
        }
        if (f.baseWidthAt(ratio) >= f.slotEnd - f.slotStart) {
            f.laidOut = true;
            f.baseRatio = ratio;
            f.baseStartInset = 0;
        }
    });
    // Bases at least as wide as their annotation room move under it.
    each([&](Fragment& f) {
        const float base = f.baseWidthAt(ratio);
        if (f.laidOut || base < room(f)) return;
        // The base starts at annotationMin where the slot permits. In slot 0..100 with base 40 and
        // annotationMin 70, it is pulled back to 60 so that it ends at 100.
        const float t = std::max(f.slotStart, std::min(f.slotEnd, f.annotationMin + base) - base);
        f.slotStart = t;
        f.slotEnd = t + base;
        // The neighbours give up the space the moved base now covers; at the group's edges they
        // may belong to another group.
        if (f.prev != nullptr) f.prev->slotEnd = std::min(f.prev->slotEnd, t);
        if (f.next != nullptr) f.next->slotStart = std::max(f.next->slotStart, t + base);
        f.laidOut = true;
        f.baseRatio = ratio;
        f.baseStartInset = 0;
        f.baseEndInset = 0;
    });
    // The rest is spread stretch by stretch.
    Fragment* open = nullptr;
    each([&](Fragment& f) {
        if (!f.laidOut && open == nullptr) open = &f;
        const bool closes = f.laidOut || &f == lastFragment;
        if (open != nullptr && closes) {
            // A stretch ends before a fragment that is already laid out, or with the last one. If
            // only the third of four is laid out, the first two are spread together and the fourth
            // alone.
            Fragment* end = f.laidOut ? f.prev : &f;
            firstFragment->alignSequence(open, end, justifier);
            open = nullptr;
        }
    });
    float x = startX;
    each([&](Fragment& f) {
        if (!f.annotationFits) {
            // x is the end of the annotation before, so the order matters: each one starts near
            // its own slot but never before x.
            f.annotationMin =
                std::max(x, std::min(f.annotationMax - f.annotationWidth(), f.slotStart));
            placeAnnotations(&f, &f);
        }
        x = f.annotationMin + f.annotationOffset + f.annotationWidth();
    });
    return x;
}

std::shared_ptr<FragmentPool> FragmentPool::create() {
    return std::make_shared<FragmentPool>();
}

FragmentPool::FragmentPool() {
    fragments_.max_load_factor(1.0f);
    fragments_.reserve(10);
}

FragmentPool::~FragmentPool() {
    // The raw pointers handed out and the links between fragments are valid only as long as the
    // pool lives.
    for (Fragment* f : fragments_) delete f;
}

Fragment* FragmentPool::newFragment(FragmentPool& pool, Fragment* previous, int32_t group) {
    auto fragment = std::make_unique<Fragment>();
    // Only the backward link is set here; the caller has to set previous->next, which the
    // alignment loops follow.
    fragment->prev = previous;
    fragment->group = group;
    Fragment* raw = fragment.get();
    pool.fragments_.insert(raw);
    // Ownership is released only after the insertion, so an exception from the set does not leak
    // the fragment.
    fragment.release();
    return raw;
}

}  // namespace qz
