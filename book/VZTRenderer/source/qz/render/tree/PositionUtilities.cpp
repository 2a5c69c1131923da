// Word enclosing and position-set intersection.
#include "qz/render/tree/PositionUtilities.h"

#include <algorithm>
#include <memory>

#include "content/IWordIterator.h"
#include "qz/render/tree/OffsetWords.h"

namespace qz {

// The word's bounds are read into locals and copied out only at the end, which is how every early
// return keeps the caller's pair intact.
void PositionUtilities::encloseWord(qzsdk::IWordIterator* iterator, qzsdk::Position& first,
                                    qzsdk::Position& last) {
    if (iterator == nullptr) return;
    const qzsdk::Position seekTo = first;
    if (iterator->seek(seekTo) != 0) return;
    std::shared_ptr<qzsdk::IWord> word;
    if (iterator->next(word) != 0 || !word) return;
    qzsdk::Position start;
    qzsdk::Position end;
    if (word->getStartPosition(start) != 0) return;
    if (word->getEndPosition(end) != 0) return;
    // One matching end is enough to replace both positions. If first is in element 10, last in
    // element 12 and the word lies wholly in element 10, last moves back to element 10.
    if (first.getElementID() == start.getElementID() || last.getElementID() == end.getElementID()) {
        first = start;
        last = end;
    }
}

// Ranges are stored as start and length, and one element may hold several, so each range of a is
// tried against all of b's for that element. Start 10 length 20 against start 25 length 10
// overlaps from 25 to 30 and is added as start 25, length 5.
qzsdk::__PositionSet PositionUtilities::intersectPositionSets(const qzsdk::__PositionSet& a,
                                                              const qzsdk::__PositionSet& b) {
    qzsdk::__PositionSet result;
    for (const auto& [element, range] : a.ranges()) {
        // The sum is made in 64 bits so that a start plus a length beyond the 32-bit range does
        // not wrap.
        const uint64_t rStart = offsetAsUInt32(range.first);
        const uint64_t rEnd = rStart + offsetAsUInt32(range.second);
        const auto matches = b.equal_range(element);
        for (auto it = matches.first; it != matches.second; ++it) {
            const uint64_t qStart = offsetAsUInt32(it->second.first);
            const uint64_t qEnd = qStart + offsetAsUInt32(it->second.second);
            const uint64_t start = std::max(rStart, qStart);
            const uint64_t end = std::min(rEnd, qEnd);
            // Ends are exclusive: ranges that merely touch, such as 10 to 20 and 20 to 30, add
            // nothing.
            if (start < end) {
                result.add(qzsdk::PositionRange(
                    qzsdk::Position(element,
                                    qzsdk::ElementOffset::scalar(static_cast<uint32_t>(start))),
                    qzsdk::ElementOffset::scalar(static_cast<uint32_t>(end - start))));
            }
        }
    }
    return result;
}

bool PositionUtilities::offsetLessOrEqual(const qzsdk::ElementOffset& x,
                                          const qzsdk::ElementOffset& y) {
    return x == y || x < y;
}

}  // namespace qz
