// What the box layout of a container uses of text layout: resetting inherited text
// properties, the baseline of a horizontal block in vertical text, orienting a page size,
// and the auto-margin limiter.
#pragma once

#include <utility>

#include "qzsdk/SymbolIDs.h"

namespace qz {

class BoxEdges;
class Language;
class OrientedPropertyList;

// Resets the inherited text properties that a change of writing mode must not carry over.
void resetInheritedTextProperties(const OrientedPropertyList& view);
// Sets baseline_style and baseline_shift for a horizontal block inside vertical text.
void setVerticalParentBaseline(const OrientedPropertyList& view);
// The pair unchanged when both writing modes are vertical or both are not, else exchanged.
std::pair<float, float> orientSizeForWritingMode(std::pair<float, float> size, qzsdk::SymbolID a,
                                                 qzsdk::SymbolID b);

class MarginLimiter {
  public:
    static constexpr int kAlignStart = 0;
    static constexpr int kAlignEnd = 1;
    static constexpr int kNothing = 2;

    // May reduce the inline margins and paddings to leave the line room; answers the alignment
    // the container then takes, or kNothing.
    int limit(const BoxEdges& margin, const BoxEdges& padding, float lineWidth, float inlineSize,
              float fontSize, const Language* language);
    void writeBack(BoxEdges& margin, BoxEdges& padding) const;
};

}  // namespace qz
