// The library's doubly linked list with a free list of nodes.
#include "ion_collection.h"

#include <cstring>

#include "ion_alloc.h"
#include "ion_helpers.h"

extern "C" {

// All links, the free list and the count start at zero. Calling this on a list in use drops its
// nodes without freeing them; their memory stays with the owner.
void _ion_collection_initialize(void* owner, _ion_collection* c, int32_t payload_size) {
    if (c == nullptr) return;
    std::memset(c, 0, sizeof(*c));
    c->owner = owner;
    // With 8-byte pointers the links take 16 bytes, so a payload of one pointer gives a node size
    // of 24.
    c->node_size = payload_size + ION_COLLECTION_NODE_LINKS;
}

// Returns the address of the payload inside the node, so it is valid only until that node is
// removed and reused. An empty list gives null.
void* _ion_collection_head(_ion_collection* c) {
    if (c == nullptr || c->head == nullptr) return nullptr;
    return ION_COLLECTION_PAYLOAD(c->head);
}

void* _ion_collection_tail(_ion_collection* c) {
    if (c == nullptr || c->tail == nullptr) return nullptr;
    return ION_COLLECTION_PAYLOAD(c->tail);
}

// The node comes back unlinked and uncounted. A reused node still holds its old payload bytes, so
// the caller must fill the payload.
_ion_collection_node* _ion_collection_alloc_node_helper(_ion_collection* c) {
    if (c == nullptr) return nullptr;
    _ion_collection_node* node = c->free_list;
    if (node != nullptr) {
        c->free_list = node->next;
    } else {
        node = static_cast<_ion_collection_node*>(_ion_alloc_with_owner(c->owner, c->node_size));
        if (node == nullptr) return nullptr;
    }
    // A node from the free list still has next pointing to the following free node, so both links
    // are cleared.
    node->next = nullptr;
    node->prev = nullptr;
    return node;
}

_ion_collection_node* _ion_collection_push_node_helper(_ion_collection* c) {
    _ion_collection_node* node = _ion_collection_alloc_node_helper(c);
    // This also covers a null collection, for which the allocation returns null before c is read.
    if (node == nullptr) return nullptr;
    node->next = c->head;
    if (c->head != nullptr) c->head->prev = node;
    c->head = node;
    // In an empty list the new node is both head and tail.
    if (c->tail == nullptr) c->tail = node;
    c->count++;
    return node;
}

_ion_collection_node* _ion_collection_append_node_helper(_ion_collection* c) {
    _ion_collection_node* node = _ion_collection_alloc_node_helper(c);
    if (node == nullptr) return nullptr;
    node->prev = c->tail;
    if (c->tail != nullptr) c->tail->next = node;
    c->tail = node;
    if (c->head == nullptr) c->head = node;
    c->count++;
    return node;
}

void* _ion_collection_push(_ion_collection* c) {
    _ion_collection_node* node = _ion_collection_push_node_helper(c);
    return node == nullptr ? nullptr : ION_COLLECTION_PAYLOAD(node);
}

void* _ion_collection_append(_ion_collection* c) {
    _ion_collection_node* node = _ion_collection_append_node_helper(c);
    return node == nullptr ? nullptr : ION_COLLECTION_PAYLOAD(node);
}

// Neither unlinks the node nor changes the count, so a node in use must first be taken out of the
// chain, as the remove helper does.
void _ion_collection_free_node_helper(_ion_collection* c, _ion_collection_node* node) {
    node->prev = nullptr;
    node->next = c->free_list;
    c->free_list = node;
}

// The node must belong to this collection: a missing neighbour is taken to mean that it is the
// head or tail.
void _ion_collection_remove_node_helper(_ion_collection* c, _ion_collection_node* node) {
    if (c == nullptr || node == nullptr) return;
    if (node->prev != nullptr) {
        node->prev->next = node->next;
    } else {
        c->head = node->next;
    }
    if (node->next != nullptr) {
        node->next->prev = node->prev;
    } else {
        c->tail = node->prev;
    }
    // This has to follow the relinking above, because it overwrites the node's next and prev.
    _ion_collection_free_node_helper(c, node);
    c->count--;
}

// The payload must be an address this list handed out, since the node is found by stepping back
// over the links.
void _ion_collection_remove(_ion_collection* c, void* payload) {
    if (c == nullptr || payload == nullptr) return;
    _ion_collection_remove_node_helper(c, ION_COLLECTION_NODE(payload));
}

void _ion_collection_pop_head(_ion_collection* c) {
    if (c == nullptr || c->head == nullptr) return;
    _ion_collection_remove_node_helper(c, c->head);
}

void _ion_collection_pop_tail(_ion_collection* c) {
    if (c == nullptr || c->tail == nullptr) return;
    _ion_collection_remove_node_helper(c, c->tail);
}

void _ion_collection_reset(_ion_collection* c) {
    if (c == nullptr || c->head == nullptr) return;
    // The whole chain is put in front of the free list in one step, whatever its length. Stale
    // prev links do no harm, as they are cleared when a node is reused.
    c->tail->next = c->free_list;
    c->free_list = c->head;
    c->head = nullptr;
    c->tail = nullptr;
    c->count = 0;
}

ion_error_code _ion_collection_copy(_ion_collection* dst, _ion_collection* src,
                                    ion_collection_copy_fn copy_fn, void* context) {
    if (dst == nullptr || src == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    if (dst->node_size != src->node_size) return ion::fail(ION_ERR_INVALID_STATE);
    // This must come before the reset, which would empty the source when both are the same list.
    if (dst == src) return ION_OK;
    _ion_collection_reset(dst);
    // Undoes the addition made at initialization to get the bare payload size.
    int32_t payload_size = src->node_size - ION_COLLECTION_NODE_LINKS;
    for (_ion_collection_node* node = src->head; node != nullptr; node = node->next) {
        _ion_collection_node* copy = _ion_collection_append_node_helper(dst);
        if (copy == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
        void* to = ION_COLLECTION_PAYLOAD(copy);
        void* from = ION_COLLECTION_PAYLOAD(node);
        if (copy_fn != nullptr) {
            ion_error_code err = copy_fn(context, to, from, payload_size);
            // The copy stops with dst holding the nodes made so far, including the one whose
            // payload just failed.
            if (err != ION_OK) return err;
        } else {
            // Without a copy function payloads are copied byte for byte, so pointers in them end
            // up shared by both lists.
            std::memcpy(to, from, static_cast<size_t>(payload_size));
        }
    }
    return ION_OK;
}

}  // extern "C"
