// The text layout's measurement cache kept by a layout state from page to page: measured
// widths and heights by a key the text layout makes, each table made with room for 1024
// entries.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace qz {

class TextCache {
  public:
    static constexpr size_t kInitialBuckets = 1024;

    TextCache() {
        widths_.reserve(kInitialBuckets);
        heights_.reserve(kInitialBuckets);
    }
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    std::optional<float> findWidth(uint64_t key) const { return find(widths_, key); }
    std::optional<float> findHeight(uint64_t key) const { return find(heights_, key); }
    void storeWidth(uint64_t key, float width) { widths_[key] = width; }
    void storeHeight(uint64_t key, float height) { heights_[key] = height; }
    bool empty() const { return widths_.empty() && heights_.empty(); }
    size_t bucketCount() const { return std::min(widths_.bucket_count(), heights_.bucket_count()); }

  private:
    using Table = std::unordered_map<uint64_t, float>;
    static std::optional<float> find(const Table& table, uint64_t key) {
        const auto it = table.find(key);
        if (it == table.end()) return std::nullopt;
        return it->second;
    }

    Table widths_;
    Table heights_;
};

}  // namespace qz
