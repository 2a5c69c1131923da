// The library's doubly linked list. Nodes live in an owner and are never given back
// singly: a removed node goes onto the list's free list and is reused.
#ifndef ION_COLLECTION_H
#define ION_COLLECTION_H

#include "ion_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _ion_collection_node {
    struct _ion_collection_node* next;
    struct _ion_collection_node* prev;
    // the payload follows the two links
} _ion_collection_node;

typedef struct _ion_collection {
    void* owner;        // owner whose memory holds the nodes
    int32_t node_size;  // payload size plus the links
    int32_t count;
    _ion_collection_node* head;
    _ion_collection_node* tail;
    _ion_collection_node* free_list;  // singly linked through next
} _ion_collection;

// Fills dst_payload from src_payload; a nonzero result stops the copy.
typedef ion_error_code (*ion_collection_copy_fn)(void* context, void* dst_payload,
                                                 void* src_payload, int32_t payload_size);

#define ION_COLLECTION_NODE_LINKS ((int32_t)sizeof(_ion_collection_node))
#define ION_COLLECTION_PAYLOAD(node) ((void*)((uint8_t*)(node) + ION_COLLECTION_NODE_LINKS))
#define ION_COLLECTION_NODE(payload) \
    ((_ion_collection_node*)((uint8_t*)(payload)-ION_COLLECTION_NODE_LINKS))

void _ion_collection_initialize(void* owner, _ion_collection* c, int32_t payload_size);
void* _ion_collection_head(_ion_collection* c);
void* _ion_collection_tail(_ion_collection* c);
void* _ion_collection_push(_ion_collection* c);
void* _ion_collection_append(_ion_collection* c);
void _ion_collection_remove(_ion_collection* c, void* payload);
void _ion_collection_pop_head(_ion_collection* c);
void _ion_collection_pop_tail(_ion_collection* c);
void _ion_collection_reset(_ion_collection* c);
ion_error_code _ion_collection_copy(_ion_collection* dst, _ion_collection* src,
                                    ion_collection_copy_fn copy_fn, void* context);

_ion_collection_node* _ion_collection_push_node_helper(_ion_collection* c);
_ion_collection_node* _ion_collection_append_node_helper(_ion_collection* c);
_ion_collection_node* _ion_collection_alloc_node_helper(_ion_collection* c);
void _ion_collection_remove_node_helper(_ion_collection* c, _ion_collection_node* node);
void _ion_collection_free_node_helper(_ion_collection* c, _ion_collection_node* node);

#ifdef __cplusplus
}
#endif

#endif
