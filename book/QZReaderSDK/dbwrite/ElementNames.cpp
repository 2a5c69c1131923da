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

}  // namespace

void ElementNames::add(std::string_view text) {
    texts_.append(text);
    ends_.push_back(static_cast<std::uint32_t>(texts_.size()));
    byName_.clear();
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
}

std::size_t ElementNames::entryAtOffset(std::vector<PIDMapEntry> const& entries,
                                        std::string_view text, std::uint32_t offset) {
    return entryAtOffset(find(entries, text), text, offset);
}

ElementNames::Keys ElementNames::find(std::vector<PIDMapEntry> const& entries,
                                      std::string_view text) {
    index(entries);
    std::uint64_t const hash = nameHash(text);
    auto const first = std::lower_bound(byName_.begin(), byName_.end(), hash,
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
