// A map from short byte strings (words with a prefix of their own) to values, laid out so that
// a lookup touches as few cache lines as it can: an open-addressed index of 64-bit slots (a
// part of the key's hash beside the entry's number), and entries that hold their key's bytes
// (inline up to kInlineKey, else on the heap) next to their value. Entries never move, so a
// value's address holds until clear().
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace qz {

template <class Value>
class FlatWordMap {
  public:
    // Keys up to this many bytes are kept inside their entry.
    static constexpr size_t kInlineKey = 44;

    FlatWordMap() = default;
    FlatWordMap(const FlatWordMap&) = delete;
    FlatWordMap& operator=(const FlatWordMap&) = delete;

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // The value under key; null when there is none.
    const Value* find(std::string_view key) const {
        const int64_t at = locate(key, hashOf(key));
        return at >= 0 ? &entries_[static_cast<size_t>(at)].value : nullptr;
    }
    Value* find(std::string_view key) { return const_cast<Value*>(std::as_const(*this).find(key)); }

    // Puts value under key, replacing what was there; the kept value.
    Value& insertOrAssign(std::string_view key, Value value) {
        const uint64_t hash = hashOf(key);
        if (const int64_t at = locate(key, hash); at >= 0) {
            Value& kept = entries_[static_cast<size_t>(at)].value;
            kept = std::move(value);
            return kept;
        }
        if ((entries_.size() + 1) * 2 > slots_.size()) grow();
        entries_.emplace_back(key, hash, std::move(value));
        place(hash, static_cast<uint32_t>(entries_.size()));
        return entries_.back().value;
    }

    // Forgets every entry; the index keeps its room.
    void clear() {
        entries_.clear();
        std::fill(slots_.begin(), slots_.end(), uint64_t{0});
    }

  private:
    struct Entry {
        Entry(std::string_view k, uint64_t h, Value v)
            : hash(h), length(static_cast<uint32_t>(k.size())), value(std::move(v)) {
            if (k.size() <= kInlineKey) {
                if (!k.empty()) std::memcpy(inlineKey, k.data(), k.size());
            } else {
                longKey = std::make_unique<char[]>(k.size());
                std::memcpy(longKey.get(), k.data(), k.size());
            }
        }
        std::string_view key() const {
            return {length <= kInlineKey ? inlineKey : longKey.get(), length};
        }

        uint64_t hash;
        uint32_t length;
        char inlineKey[kInlineKey];
        std::unique_ptr<char[]> longKey;
        Value value;
    };

    // A slot: the tag in the high half, the entry's number (its index + 1) in the low half.
    static constexpr uint64_t kNumberMask = 0xffffffff;
    static constexpr uint64_t kTagMask = ~kNumberMask;

    static uint64_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }
    // The slot's tag: the hash's high half, never 0 so that a slot of 0 stays empty.
    static uint64_t tagOf(uint64_t hash) { return (hash >> 32 | 1) << 32; }

    // The entry's index under key, or -1.
    int64_t locate(std::string_view key, uint64_t hash) const {
        if (slots_.empty()) return -1;
        const size_t mask = slots_.size() - 1;
        const uint64_t tag = tagOf(hash);
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const uint64_t slot = slots_[i];
            if (slot == 0) return -1;
            if ((slot & kTagMask) != tag) continue;
            const size_t index = (slot & kNumberMask) - 1;
            const Entry& e = entries_[index];
            if (e.hash == hash && e.key() == key) return static_cast<int64_t>(index);
        }
    }

    // Indexes entry number (its index + 1) under hash; a free slot is there (load at most 1/2).
    void place(uint64_t hash, uint32_t number) {
        const size_t mask = slots_.size() - 1;
        size_t i = hash & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = tagOf(hash) | number;
    }

    void grow() {
        slots_.assign(slots_.empty() ? 64 : slots_.size() * 2, 0);
        for (size_t k = 0; k < entries_.size(); ++k) {
            place(entries_[k].hash, static_cast<uint32_t>(k + 1));
        }
    }

    std::vector<uint64_t> slots_;
    std::deque<Entry> entries_;
};

}  // namespace qz
