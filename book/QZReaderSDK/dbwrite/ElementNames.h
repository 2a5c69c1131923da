// The element id texts of a section's PID map read without naming its elements: the symbol of
// an entry's element is asked for only when a lookup needs it, and entries are found by text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/IBookPositionInfo.h"

namespace qzsdk {

class ElementNames {
  public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // The text of the next entry's element.
    void add(std::string_view text);
    bool empty() const { return ends_.empty(); }
    std::size_t size() const { return ends_.size(); }
    std::string_view text(std::size_t entry) const;
    void clear();

    // Of the entries whose element is named `text` and which start at or before the offset,
    // the one starting last (the later in map order on a tie); kNone when there is none.
    // `entries` are the map's entries, one per name.
    std::size_t entryAtOffset(std::vector<PIDMapEntry> const& entries, std::string_view text,
                              std::uint32_t offset);
    // The keys of one name, found once for several offsets of it: `find`, then
    // `entryAtOffset` with them answers as the lookup above.
    struct Keys {
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    Keys find(std::vector<PIDMapEntry> const& entries, std::string_view text);
    std::size_t entryAtOffset(Keys const& keys, std::string_view text, std::uint32_t offset) const;

  private:
    struct Key {
        std::uint64_t hash;
        std::uint32_t offset;
        std::uint32_t entry;
    };
    void index(std::vector<PIDMapEntry> const& entries);
    // The keys' slots by the top bits of their hashes: a name's keys lie between the first key
    // of its slot and the first of the next, found without a search over every key.
    void indexSlots();

    std::string texts_;                // every name, one after the other
    std::vector<std::uint32_t> ends_;  // where each entry's name ends in texts_
    std::vector<Key> byName_;          // by hash of the name, offset, entry
    // slots_[s]: the first key of byName_ whose hash's top bits are s or more; one past the last
    // slot holds the number of keys.
    std::vector<std::uint32_t> slots_;
    unsigned slotShift_ = 64;  // a hash shifted right by this is its slot
};

}  // namespace qzsdk
