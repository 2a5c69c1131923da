// Widening a position pair to a whole word, and two position-set helpers of the page.
#pragma once

#include "qzsdk/Position.h"

namespace qzsdk {
class IWordIterator;
}

namespace qz {

class __attribute__((visibility("default"))) PositionUtilities {
  public:
    // When the word that starts at first touches the pair (the word starts in first's element
    // or ends in last's), the pair becomes the word's bounds; any failure leaves both alone.
    static void encloseWord(qzsdk::IWordIterator* iterator, qzsdk::Position& first,
                            qzsdk::Position& last);

    // The overlaps of every pair of same-element ranges of a and b.
    static qzsdk::__PositionSet intersectPositionSets(const qzsdk::__PositionSet& a,
                                                      const qzsdk::__PositionSet& b);

    // True when the offsets are equal, else x < y.
    static bool offsetLessOrEqual(const qzsdk::ElementOffset& x, const qzsdk::ElementOffset& y);
};

}  // namespace qz
