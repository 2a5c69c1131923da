// The library's hash table: caller-defined keys to caller data, chained buckets, growth by
// powers of two. Keys and data are never dereferenced or freed by the index; all its memory
// lives in its owner.
#ifndef ION_INDEX_H
#define ION_INDEX_H

#include "ion_collection.h"
#include "ion_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// 0 when the keys are equal.
typedef int (*ion_index_compare_fn)(void* key1, void* key2, void* context);
// Zero or positive.
typedef int32_t (*ion_index_hash_fn)(void* key, void* context);

typedef struct _ion_index_node {
    int32_t hash;
    void* key;
    void* data;
    struct _ion_index_node* next;  // next node of the same bucket
} _ion_index_node;

#define ION_INDEX_DEFAULT_DENSITY 104

typedef struct _ion_index {
    void* owner;
    ion_index_compare_fn compare;
    ion_index_hash_fn hash;
    void* context;
    uint8_t density;  // keys per 128 buckets that a growing table is sized for
    int32_t count;
    int32_t bucket_count;
    int32_t used_buckets;
    int32_t grow_threshold;
    _ion_index_node** buckets;
    _ion_collection nodes;
} _ion_index;

typedef struct _ion_index_options {
    void* owner;
    ion_index_compare_fn compare;
    ion_index_hash_fn hash;
    void* context;
    int32_t initial_size;
    uint8_t density;  // 0 selects the default
} _ion_index_options;

ion_error_code _ion_index_initialize(_ion_index* index, _ion_index_options* options);
ion_error_code _ion_index_set_options_helper(_ion_index* index, _ion_index_options* options);
ion_error_code _ion_index_insert(_ion_index* index, void* key, void* data);
ion_error_code _ion_index_upsert(_ion_index* index, void* key, void* data);
ion_error_code _ion_index_insert_helper(_ion_index* index, void* key, void* data,
                                        _ion_index_node** existing);
void* _ion_index_find(_ion_index* index, void* key);
int _ion_index_exists(_ion_index* index, void* key);
void _ion_index_delete(_ion_index* index, void* key, void** data);
void _ion_index_reset(_ion_index* index);
ion_error_code _ion_index_make_room(_ion_index* index, int32_t extra);
ion_error_code _ion_index_grow_array(void** array, int32_t old_count, int32_t new_count,
                                     int32_t element_size, int copy, void* owner);
_ion_index_node** _ion_index_get_bucket_helper(_ion_index* index, _ion_index_node* probe);
int _ion_index_scan_bucket_helper(_ion_index* index, _ion_index_node* head,
                                  _ion_index_node* probe, _ion_index_node** found,
                                  _ion_index_node** previous);

#ifdef __cplusplus
}
#endif

#endif
