// Sorted views over a section's PID map entries, for lookups by element offset and by PID
// in logarithmic time; the answers are those of a walk over every entry in map order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/IBookPositionInfo.h"

namespace qzsdk {

class PIDMapIndex {
  public:
    // Of the element's entries starting at or before the offset, the one starting last (the
    // later in map order on a tie); null when there is none.
    PIDMapEntry const* entryAtOffset(std::vector<PIDMapEntry> const& entries, ElementID element,
                                     std::uint32_t offset);
    // Of the entries whose first PID is at or before the PID, the one starting last (the later
    // in map order on a tie); null when there is none.
    PIDMapEntry const* entryAtPid(std::vector<PIDMapEntry> const& entries, std::uint32_t pid);

  private:
    // Sorts a view again when the map grew since it was made (a map only grows; a map filled
    // anew comes with an index of its own). Each view is made when first asked for.
    void refreshElements(std::vector<PIDMapEntry> const& entries);
    void refreshPids(std::vector<PIDMapEntry> const& entries);

    std::vector<std::uint32_t> byElement_;  // entry numbers by element, offset, number
    std::vector<std::uint32_t> byPid_;      // entry numbers by first PID, number
    std::size_t elementsIndexed_ = 0;
    std::size_t pidsIndexed_ = 0;
};

}  // namespace qzsdk
