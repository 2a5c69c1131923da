// Fragments of a line being built: pieces of base text, each with an optional annotation (ruby
// text), their slots on the line and flexible widths, kept in one pool per line builder; and the
// alignment that places bases and annotations in their slots without overlaps.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>

#include "qz/render/text/Width.h"
#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

class Justifier;

// The alignment of a base or an annotation: the symbols start, end, center, space_around and
// space_between.
namespace fragalign {
inline constexpr qzsdk::SymbolID kStart = qzsdk::qzSymbol("start");
inline constexpr qzsdk::SymbolID kEnd = qzsdk::qzSymbol("end");
inline constexpr qzsdk::SymbolID kCenter = qzsdk::qzSymbol("center");
inline constexpr qzsdk::SymbolID kSpaceAround = qzsdk::qzSymbol("space_around");
inline constexpr qzsdk::SymbolID kSpaceBetween = qzsdk::qzSymbol("space_between");
}  // namespace fragalign

// The ratio that leaves an annotation at its natural width.
inline constexpr float kNoAdjustment = -3.4028235e38f;

struct Fragment {
    // A value with a flag telling whether it was given.
    struct Overhang {
        float value = 0;
        bool set = false;
    };

    int32_t first = 0x7FFFFFFF;
    int32_t last = -1;
    // Scale of the justifier's annotation glue around the base (the segment's font size).
    float gapWeight = 0;
    qzsdk::SymbolID baseAlign = fragalign::kSpaceAround;
    // Argument of the justifier's glue query for the outer ends.
    int32_t glueClass = 1;
    bool laidOut = false;
    bool startGlueSet = false;
    Width startMeasure;  // glue before the fragment
    Width baseMeasure;   // the base text
    Width endMeasure;    // glue after the fragment
    // Half of the widths added to the base while the start glue is set.
    Width halfMeasure;
    float baseRatio = 0;
    float baseStartInset = 0;
    float baseEndInset = 0;
    float slotStart = 0;
    float slotEnd = 0;

    qzsdk::SymbolID annotationAlign = fragalign::kSpaceAround;
    Width annotationMeasure;
    float annotationFontSize = 0;
    float annotationInset = 0;
    // The segment's settings, kept for the caller: the overhang mode, the base limit and the
    // annotation's text limit (FLT_MAX when none).
    qzsdk::SymbolID overhangChars = 0;
    qzsdk::PropertyValue baseLimit;
    float textLimit = 0;
    bool limitSpaceAround = true;
    Overhang startOverhang;  // how far the annotation may reach before the base
    Overhang endOverhang;    // how far it may reach past the base
    bool annotationFits = false;
    float annotationRatio = 0;
    float annotationOffset = 0;  // annotation start relative to annotationMin
    float annotationMin = 0;
    float annotationMax = 0;
    // Space kept between consecutive segments of a group.
    float gap = 0;
    // Fragments with the same non-zero group share one annotation room; 0 for plain text.
    int32_t group = 0;
    bool groupMode = false;
    bool centerOverBase = false;
    Fragment* next = nullptr;
    Fragment* prev = nullptr;

    bool hasAnnotation() const { return group != 0; }
    // Widens the index range by index..endIndex (index alone when endIndex is -1); nothing
    // for index -1.
    void extendRange(int32_t index, int32_t endIndex);

    // Places the base inside its slot.
    void alignBase(const Justifier* justifier);
    // Places the annotation in its room.
    void alignAnnotation();
    // Spreads the bases of first..last over first's slot start to last's slot end, with the
    // base alignment of this fragment.
    void alignSequence(Fragment* firstFragment, Fragment* lastFragment, const Justifier* justifier);
    // Places the annotations of first..last in their rooms.
    static void placeAnnotations(Fragment* firstFragment, Fragment* lastFragment);
    // Places the fragments of the group that starts at first at base ratio R from x; returns the
    // end x of the group's last annotation.
    static float resolveGroup(Fragment* firstFragment, float ratio, float startX,
                              const Justifier* justifier);

    float annotationWidth() const { return annotationMeasure.getNatural(); }
    float baseWidthAt(float ratio) const { return baseMeasure.widthAt(ratio); }
};

// The fragments of one line builder; releasing the pool frees them all.
class FragmentPool {
  public:
    static std::shared_ptr<FragmentPool> create();

    FragmentPool();
    ~FragmentPool();
    FragmentPool(const FragmentPool&) = delete;
    FragmentPool& operator=(const FragmentPool&) = delete;

    // A fresh fragment after previous, in the group, owned by the pool.
    static Fragment* newFragment(FragmentPool& pool, Fragment* previous, int32_t group);
    size_t size() const { return fragments_.size(); }

  private:
    std::unordered_set<Fragment*> fragments_;
};

}  // namespace qz
