// A bounded least-recently-used map, guarded by one mutex.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace qzstl {

template <typename Key, typename Value, typename Hash, typename Equals>
class LRUCache {
  public:
    struct Node {
        Node(Key const& k, Value const& v) : key(k), value(v) {}
        Key key;
        Value value;
        Node* next = nullptr;      // towards the tail (least recently used)
        Node* previous = nullptr;  // towards the head (most recently used)
    };

    // The recency list: head is the most recently used node.
    struct LRUCacheList {
        Node* head = nullptr;
        Node* tail = nullptr;
        std::uint32_t count = 0;

        void deleteNode(Node* node) {
            if (node == nullptr) return;
            if (node->previous != nullptr) node->previous->next = node->next;
            if (node->next != nullptr) node->next->previous = node->previous;
            if (head == node) head = node->next;
            if (tail == node) tail = node->previous;
            node->next = nullptr;
            node->previous = nullptr;
            --count;
        }

        void insertFront(Node* node) {
            if (node == nullptr) return;
            node->previous = nullptr;
            node->next = head;
            if (head != nullptr) head->previous = node;
            head = node;
            if (tail == nullptr) tail = node;
            ++count;
        }
    };

    // capacity 0 turns the cache off.
    explicit LRUCache(std::uint32_t capacity) : map_(10), capacity_(capacity) {
        map_.max_load_factor(1.0f);
    }

    std::uint32_t capacity() const { return capacity_; }

    std::uint32_t size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return list_.count;
    }

    // Looks the key up; a hit becomes the most recently used entry.
    bool get(Key const& key, Value& out) {
        if (capacity_ == 0) return false;
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = map_.find(key);
        if (found == map_.end()) return false;
        Node* node = found->second.get();
        if (list_.count > 1) {
            list_.deleteNode(node);
            list_.insertFront(node);
        }
        out = node->value;
        return true;
    }

    bool contains(Key const& key) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return map_.find(key) != map_.end();
    }

    void put(Key const& key, Value const& value) {
        if (capacity_ == 0) return;
        auto node = std::make_shared<Node>(key, value);
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = map_.find(key);
        if (found != map_.end()) {
            list_.deleteNode(found->second.get());
            map_.erase(found);
        }
        if (list_.count >= capacity_ && list_.tail != nullptr) {
            Node* oldest = list_.tail;
            list_.deleteNode(oldest);
            Key oldestKey = oldest->key;  // the node dies with its map entry
            map_.erase(oldestKey);
        }
        list_.insertFront(node.get());
        map_.emplace(key, std::move(node));
    }

    // Drops every entry; the capacity and the map's buckets stay for reuse.
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        list_ = LRUCacheList{};
        map_.clear();  // the nodes die with their map entries
    }

  private:
    std::unordered_map<Key, std::shared_ptr<Node>, Hash, Equals> map_;
    LRUCacheList list_;
    std::uint32_t capacity_;
    mutable std::mutex mutex_;
};

}  // namespace qzstl
