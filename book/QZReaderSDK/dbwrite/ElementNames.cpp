// The element id texts of a section's PID map, and the lookup of an entry by text.
#include "dbwrite/ElementNames.h"

#include <algorithm>
#include <functional>
#include <tuple>

namespace qzsdk {

namespace {

std::uint64_t nameHash(std::string_view text) {
    return std::hash<std::string_view>()(text);
}

// The slot of a hash: its top bits (none when the shift is 64).
std::size_t slotOf(std::uint64_t hash, unsigned shift) {
    return shift >= 64 ? 0 : static_cast<std::size_t>(hash >> shift);
}

}  // namespace

void ElementNames::add(std::string_view text) {
    texts_.append(text);
    ends_.push_back(static_cast<std::uint32_t>(texts_.size()));
    byName_.clear();
    slots_.clear();
}

std::string_view ElementNames::text(std::size_t entry) const {
    if (entry >= ends_.size()) return {};
    std::uint32_t const begin = entry == 0 ? 0 : ends_[entry - 1];
    return std::string_view(texts_).substr(begin, ends_[entry] - begin);
}

void ElementNames::clear() {
    texts_.clear();
    texts_.shrink_to_fit();
    ends_ = {};
    byName_ = {};
    slots_ = {};
}

void ElementNames::index(std::vector<PIDMapEntry> const& entries) {
    if (!byName_.empty() || ends_.empty()) return;
    std::size_t const count = std::min(entries.size(), ends_.size());
    byName_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        byName_.push_back({nameHash(text(i)), entries[i].offset, static_cast<std::uint32_t>(i)});
    }
    std::sort(byName_.begin(), byName_.end(), [](Key const& a, Key const& b) {
        return std::tie(a.hash, a.offset, a.entry) < std::tie(b.hash, b.offset, b.entry);
    });
    indexSlots();
}

void ElementNames::indexSlots() {
    // About one key a slot: the fewest bits giving at least as many slots as keys.
    unsigned bits = 0;
    while (bits < 32 && (std::size_t{1} << bits) < byName_.size()) ++bits;
    slotShift_ = 64 - bits;
    std::size_t const count = std::size_t{1} << bits;
    slots_.assign(count + 1, static_cast<std::uint32_t>(byName_.size()));
    std::size_t key = 0;
    for (std::size_t slot = 0; slot < count; ++slot) {
        while (key < byName_.size() && slotOf(byName_[key].hash, slotShift_) < slot) ++key;
        slots_[slot] = static_cast<std::uint32_t>(key);
    }
}

std::size_t ElementNames::entryAtOffset(std::vector<PIDMapEntry> const& entries,
                                        std::string_view text, std::uint32_t offset) {
    return entryAtOffset(find(entries, text), text, offset);
}

ElementNames::Keys ElementNames::find(std::vector<PIDMapEntry> const& entries,
                                      std::string_view text) {
    index(entries);
    if (byName_.empty()) return {};
    std::uint64_t const hash = nameHash(text);
    // Only the keys of the hash's slot can hold it: next to each other, and few unless the
    // names were chosen to share a slot, which the search within it bounds.
    std::size_t const slot = slotOf(hash, slotShift_);
    auto const first =
        std::lower_bound(byName_.begin() + slots_[slot], byName_.begin() + slots_[slot + 1], hash,
                         [](Key const& a, std::uint64_t b) { return a.hash < b; });
    // A name has few entries: the rest of its hash's keys follow one by one.
    auto last = first;
    while (last != byName_.end() && last->hash == hash) ++last;
    return {static_cast<std::size_t>(first - byName_.begin()),
            static_cast<std::size_t>(last - byName_.begin())};
}

std::size_t ElementNames::entryAtOffset(Keys const& keys, std::string_view text,
                                        std::uint32_t offset) const {
    auto const begin = byName_.begin() + static_cast<std::ptrdiff_t>(keys.begin);
    auto const end = byName_.begin() + static_cast<std::ptrdiff_t>(keys.end);
    // Past the keys of the hash starting at or before the offset (all share the hash).
    auto at = std::upper_bound(begin, end, offset,
                               [](std::uint32_t a, Key const& b) { return a < b.offset; });
    // Back over them, latest first: the first whose name is the text.
    while (at != begin) {
        --at;
        if (this->text(at->entry) == text) return at->entry;
    }
    return kNone;
}

}  // namespace qzsdk
