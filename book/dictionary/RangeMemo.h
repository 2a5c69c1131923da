// The first and last pid of the entries an open read-only dictionary has looked up, kept in
// one flat table: a lookup reads one slot, a new entry goes into it without an allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qzsdk/IDigitalBook.h"

namespace QZDictionary {

class RangeMemo {
  public:
    // Holds up to `capacity` entries (at least one), then starts afresh.
    explicit RangeMemo(std::size_t capacity);

    // The entry's pids when it is kept.
    bool find(qzsdk::SymbolID entry, uint32_t& start, uint32_t& end) const;
    // Starts bringing the entry's first slot into the processor's cache, so that a find of it
    // a little later does not wait for memory. Changes nothing.
    void prefetch(qzsdk::SymbolID entry) const;
    // Keeps the entry's pids (an entry kept before gets the new ones). Entry 0 is not kept.
    void keep(qzsdk::SymbolID entry, uint32_t start, uint32_t end);
    std::size_t size() const { return count_; }

  private:
    struct Slot {
        qzsdk::SymbolID entry = 0;  // 0: empty
        uint32_t start = 0;
        uint32_t end = 0;
    };
    // The slot where the entry's probe starts.
    std::size_t homeOf(qzsdk::SymbolID entry) const;
    // The slot holding the entry, or the empty one where it would go.
    std::size_t slotOf(qzsdk::SymbolID entry) const;

    std::size_t capacity_;
    // A power of two, at least twice the capacity, made at the first keep: a probe ends at an
    // empty slot after a few steps.
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

}  // namespace QZDictionary
