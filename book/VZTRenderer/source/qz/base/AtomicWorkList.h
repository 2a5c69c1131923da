// A lock-free, intrusive list through which any number of threads hand work items to one
// consumer: producers push single items, the consumer detaches everything pushed so far.
#pragma once

#include <atomic>

namespace qz {

// A work item. The list does not own items: a producer gives an item up by pushing it, and
// after takeAll the consumer owns every item of the detached chain and deletes each one.
struct AtomicWorkItem {
    AtomicWorkItem* next = nullptr;

    AtomicWorkItem() = default;
    AtomicWorkItem(const AtomicWorkItem&) = delete;
    AtomicWorkItem& operator=(const AtomicWorkItem&) = delete;
    virtual ~AtomicWorkItem() = default;
};

// The list itself is one word: the most recently pushed item, or null when empty.
using AtomicWorkHead = std::atomic<AtomicWorkItem*>;

struct AtomicWorkList {
    // Puts the item at the front of the list. Never locks or allocates.
    static void push(AtomicWorkHead& head, AtomicWorkItem* node);
    // Detaches the whole list in one exchange and returns its former head (null when empty).
    // The chain comes out newest first; read each item's next before deleting the item.
    static AtomicWorkItem* takeAll(AtomicWorkHead& head);
};

// The number of hardware threads the platform reports; 0 when it cannot tell.
unsigned hardwareConcurrency();

}  // namespace qz
