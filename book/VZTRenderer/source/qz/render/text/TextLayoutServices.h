// What the box layout of a container uses of text layout: resetting inherited text
// properties, the baseline of a horizontal block in vertical text, orienting a page size,
// and the auto-margin limiter.
#pragma once

#include <utility>

#include "qzsdk/SymbolIDs.h"

namespace qz {

class BaseLanguageStrategy;
class BoxEdges;
class OrientedPropertyList;

// Resets the inherited text properties that a change of writing mode must not carry over.
void resetInheritedTextProperties(const OrientedPropertyList& view);
// Sets baseline_style and baseline_shift for a horizontal block inside vertical text.
void setVerticalParentBaseline(const OrientedPropertyList& view);
// The pair unchanged when both writing modes are vertical or both are not, else exchanged.
std::pair<float, float> orientSizeForWritingMode(std::pair<float, float> size, qzsdk::SymbolID a,
                                                 qzsdk::SymbolID b);

// Keeps side margins from taking too much of a narrow box. With the language's limits (f, t,
// d), the line width p, the inline size b and the font size c: while the start and end totals
// (margin plus padding, each truncated) stay within f * p nothing changes. Otherwise the box
// keeps to the side away from the long side (a total above t * c; with both or neither long,
// the larger one), and the four lengths shrink in proportion until they total
// floor(min(total / c / d * b, f * b) / c) * c.
class MarginLimiter {
  public:
    static constexpr int kAlignStart = 0;
    static constexpr int kAlignEnd = 1;
    static constexpr int kNothing = 2;

    // Takes the resolved (pixel) margin and padding edges, whose logical sides map through
    // the quarter turns; answers the alignment the container then takes, or kNothing. A null
    // strategy is the base one.
    int limit(const BoxEdges& margin, const BoxEdges& padding, float lineWidth, float inlineSize,
              float fontSize, const BaseLanguageStrategy* strategy, int quarterTurns = 0);
    // Stores the limited inline sides into the edges; nothing when limit changed nothing.
    void writeBack(BoxEdges& margin, BoxEdges& padding) const;

  private:
    float marginStart_ = 0.0f;
    float marginEnd_ = 0.0f;
    float paddingStart_ = 0.0f;
    float paddingEnd_ = 0.0f;
    int quarterTurns_ = 0;
    bool changed_ = false;
};

}  // namespace qz
