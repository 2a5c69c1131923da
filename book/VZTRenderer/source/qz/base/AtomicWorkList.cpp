// A lock-free, intrusive list through which any number of threads hand work items to one
// consumer: producers push single items, the consumer detaches everything pushed so far.
#include "qz/base/AtomicWorkList.h"

#include <thread>

namespace qz {

void AtomicWorkList::push(AtomicWorkHead& head, AtomicWorkItem* node) {
    AtomicWorkItem* seen = head.load(std::memory_order_seq_cst);
    do {
        node->next = seen;
    } while (!head.compare_exchange_weak(seen, node, std::memory_order_seq_cst,
                                         std::memory_order_seq_cst));
}

AtomicWorkItem* AtomicWorkList::takeAll(AtomicWorkHead& head) {
    return head.exchange(nullptr, std::memory_order_seq_cst);
}

unsigned hardwareConcurrency() {
    return std::thread::hardware_concurrency();
}

}  // namespace qz
