// The flat table of looked-up entries' pids.
#include "RangeMemo.h"

#include <algorithm>

namespace QZDictionary {

RangeMemo::RangeMemo(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

std::size_t RangeMemo::homeOf(qzsdk::SymbolID entry) const {
    // Symbols are numbered in turn: a multiplicative hash spreads neighbours apart.
    return static_cast<std::size_t>((uint64_t{entry} * 0x9E3779B97F4A7C15ull) >> 32) &
           (slots_.size() - 1);
}

// Needs a non-empty table. The probe steps one slot at a time and the mask wraps it past the end;
// it stops because keep leaves at least half of the slots empty.
std::size_t RangeMemo::slotOf(qzsdk::SymbolID entry) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = homeOf(entry);
    while (slots_[slot].entry != 0 && slots_[slot].entry != entry) slot = (slot + 1) & mask;
    return slot;
}

void RangeMemo::prefetch(qzsdk::SymbolID entry) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[homeOf(entry)]);
}

bool RangeMemo::find(qzsdk::SymbolID entry, uint32_t& start, uint32_t& end) const {
    // Entry 0 would match an empty slot and come back as a hit.
    if (entry == 0 || slots_.empty()) return false;
    const Slot& slot = slots_[slotOf(entry)];
    if (slot.entry != entry) return false;
    start = slot.start;
    end = slot.end;
    return true;
}

void RangeMemo::keep(qzsdk::SymbolID entry, uint32_t start, uint32_t end) {
    if (entry == 0) return;
    if (slots_.empty()) {
        // Doubling keeps the size a power of two for the masks: a capacity of 5 gives 2, 4, 8,
        // then 16 slots.
        std::size_t size = 2;
        while (size < 2 * capacity_) size *= 2;
        slots_.resize(size);
    }
    std::size_t slot = slotOf(entry);
    if (slots_[slot].entry != entry) {
        // Only a new entry can empty the table. Its slot is then probed again, since the old one
        // may lie past its home, where a later find would stop early.
        if (count_ >= capacity_) {
            std::fill(slots_.begin(), slots_.end(), Slot{});
            count_ = 0;
            slot = slotOf(entry);
        }
        ++count_;
    }
    slots_[slot] = Slot{entry, start, end};
}

}  // namespace QZDictionary
