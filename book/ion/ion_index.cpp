// Chained hash table with caller-supplied hash and equality.
#include "ion_index.h"

#include <cstring>

#include "ion_alloc.h"
#include "ion_helpers.h"

namespace {

// Stores caller keys and data in nodes taken from a collection and links each node into the chain
// of its hash bucket. Insert, find and delete all fill a probe with the key, let the bucket helper
// compute its hash and pick a chain, then scan that chain. Growth swaps the bucket array and
// relinks the same nodes, so node addresses stay put while bucket pointers do not. The index must
// be initialised first, and hash and compare must be set before an insert. The bounds below keep
// the bucket count a power of two.
constexpr int32_t kMinBuckets = 16;
constexpr int32_t kMaxBuckets = 1 << 28;

// Hash -1 with 16 buckets is read as 4294967295 and lands in bucket 15. bucket_count must not be
// 0.
int32_t bucket_of(int32_t hash, int32_t bucket_count) {
    // Taken unsigned, so a misbehaving hash can never index outside the array.
    return static_cast<int32_t>(static_cast<uint32_t>(hash) % static_cast<uint32_t>(bucket_count));
}

// Moves every node into a new bucket array of n heads.
void rehash(_ion_index* index, _ion_index_node** fresh, int32_t n) {
    int32_t used = 0;
    for (int32_t b = 0; b < index->bucket_count; b++) {
        _ion_index_node* node = index->buckets[b];
        while (node != nullptr) {
            // Saved first, because relinking overwrites node->next.
            _ion_index_node* next = node->next;
            _ion_index_node** head = &fresh[bucket_of(node->hash, n)];
            if (*head == nullptr) used++;
            node->next = *head;
            *head = node;
            node = next;
        }
    }
    index->buckets = fresh;
    index->bucket_count = n;
    index->used_buckets = used;
    // Growth is due once the count would reach two keys per bucket.
    index->grow_threshold = 2 * n;
}

// Shared lookup for find, exists and delete. Delete also needs the chain head and the preceding
// node in order to unlink; the others pass null for both.
_ion_index_node* find_node(_ion_index* index, void* key, _ion_index_node*** bucket,
                           _ion_index_node** previous) {
    _ion_index_node probe{};
    probe.key = key;
    _ion_index_node** head = _ion_index_get_bucket_helper(index, &probe);
    if (head == nullptr) return nullptr;
    _ion_index_node* found = nullptr;
    _ion_index_node* prev = nullptr;
    _ion_index_scan_bucket_helper(index, *head, &probe, &found, &prev);
    if (bucket != nullptr) *bucket = head;
    if (previous != nullptr) *previous = prev;
    return found;
}

}  // namespace

extern "C" {

// Checks everything before writing, so a refused call leaves the index as it was. Replacing hash
// or compare on a filled index can make its entries unreachable, since stored hashes are not
// recomputed. The initial size is not applied here.
ion_error_code _ion_index_set_options_helper(_ion_index* index, _ion_index_options* options) {
    if (index == nullptr || options == nullptr || options->compare == nullptr ||
        options->hash == nullptr) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    index->owner = options->owner;
    index->compare = options->compare;
    index->hash = options->hash;
    index->context = options->context;
    index->density = options->density == 0 ? ION_INDEX_DEFAULT_DENSITY : options->density;
    return ION_OK;
}

ion_error_code _ion_index_initialize(_ion_index* index, _ion_index_options* options) {
    if (index == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    // Clears without releasing anything, so this is for a new index; use _ion_index_reset to empty
    // one in use.
    std::memset(index, 0, sizeof(*index));
    index->density = ION_INDEX_DEFAULT_DENSITY;
    if (options != nullptr) {
        ion_error_code err = _ion_index_set_options_helper(index, options);
        if (err != ION_OK) return err;
    }
    // Comes after the options, because the owner they set is passed on to the node collection.
    _ion_collection_initialize(index->owner, &index->nodes, sizeof(_ion_index_node));
    if (options != nullptr && options->initial_size > 0) {
        return _ion_index_make_room(index, options->initial_size);
    }
    return ION_OK;
}

// Allocates a new block and leaves the old one alone. *array changes only on success, and elements
// past the copied part are not filled in here.
ion_error_code _ion_index_grow_array(void** array, int32_t old_count, int32_t new_count,
                                     int32_t element_size, int copy, void* owner) {
    if (array == nullptr || new_count < 0 || element_size < 0) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    // The product is taken in 64 bits so it cannot wrap before the limit check; the allocator
    // takes a 32-bit size.
    int64_t bytes = static_cast<int64_t>(new_count) * element_size;
    if (bytes > INT32_MAX) return ion::fail(ION_ERR_NO_MEMORY);
    void* fresh = _ion_alloc_with_owner(owner, static_cast<int32_t>(bytes));
    if (fresh == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
    if (copy && old_count > 0 && *array != nullptr) {
        int32_t keep = old_count < new_count ? old_count : new_count;
        std::memcpy(fresh, *array, static_cast<size_t>(keep) * static_cast<size_t>(element_size));
    }
    *array = fresh;
    return ION_OK;
}

// Makes sure that extra more keys fit. The first insert asks for 16: 16 * 128 / 104 is 19, so 16
// buckets double to 32 and the threshold becomes 64.
ion_error_code _ion_index_make_room(_ion_index* index, int32_t extra) {
    if (index == nullptr || extra < 0) return ion::fail(ION_ERR_INVALID_ARG);
    int64_t wanted = static_cast<int64_t>(index->count) + extra;
    if (wanted < index->grow_threshold) return ION_OK;
    int density = index->density == 0 ? ION_INDEX_DEFAULT_DENSITY : index->density;
    int64_t needed = wanted * 128 / density;
    // Starts from the threshold, which is already twice the bucket count. With 32 buckets and 64
    // keys wanted, needed is 78, so n goes from 64 to 128 buckets.
    int64_t n = index->grow_threshold < kMinBuckets ? kMinBuckets : index->grow_threshold;
    while (n < needed) {
        n *= 2;
        if (n > kMaxBuckets) return ion::fail(ION_ERR_NO_MEMORY);
    }
    void* fresh = nullptr;
    // No copy is asked for: old heads would be wrong under the new bucket count, so rehash places
    // each node afresh.
    ion_error_code err = _ion_index_grow_array(&fresh, 0, static_cast<int32_t>(n),
                                               sizeof(_ion_index_node*), 0, index->owner);
    if (err != ION_OK) return err;
    rehash(index, static_cast<_ion_index_node**>(fresh), static_cast<int32_t>(n));
    return ION_OK;
}

// Also stores the hash in the probe; the scan and the insert read it from there. Null means that
// no buckets exist yet.
_ion_index_node** _ion_index_get_bucket_helper(_ion_index* index, _ion_index_node* probe) {
    if (index == nullptr || probe == nullptr || index->bucket_count == 0) return nullptr;
    probe->hash = index->hash(probe->key, index->context);
    return &index->buckets[bucket_of(probe->hash, index->bucket_count)];
}

int _ion_index_scan_bucket_helper(_ion_index* index, _ion_index_node* head, _ion_index_node* probe,
                                  _ion_index_node** found, _ion_index_node** previous) {
    _ion_index_node* prev = nullptr;
    for (_ion_index_node* node = head; node != nullptr; node = node->next) {
        // Comparing hashes first spares most calls to compare, and requires that equal keys have
        // equal hashes. On a miss, previous ends up as the last node of the chain.
        if (node->hash == probe->hash && index->compare(node->key, probe->key, index->context) == 0) {
            *found = node;
            *previous = prev;
            return 1;
        }
        prev = node;
    }
    *found = nullptr;
    *previous = prev;
    return 0;
}

// A duplicate key leaves the stored key and data alone and reports the node through existing,
// which is written in that case only.
ion_error_code _ion_index_insert_helper(_ion_index* index, void* key, void* data,
                                        _ion_index_node** existing) {
    if (index == nullptr || index->compare == nullptr || index->hash == nullptr) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    // Growth has to come before the bucket lookup: a rehash replaces the array, and a head pointer
    // taken earlier would still point into the old one. It can therefore happen even when the key
    // turns out to be a duplicate.
    if (static_cast<int64_t>(index->count) + 1 >= index->grow_threshold) {
        ion_error_code err = _ion_index_make_room(index, index->bucket_count == 0 ? 16 : 1);
        if (err != ION_OK) return err;
    }
    _ion_index_node probe{};
    probe.key = key;
    _ion_index_node** head = _ion_index_get_bucket_helper(index, &probe);
    _ion_index_node* found = nullptr;
    _ion_index_node* prev = nullptr;
    if (_ion_index_scan_bucket_helper(index, *head, &probe, &found, &prev)) {
        if (existing != nullptr) *existing = found;
        return ion::fail(ION_ERR_KEY_EXISTS);
    }
    // The node is obtained before the chain or counters change, so a failed append leaves the
    // table consistent.
    auto* node = static_cast<_ion_index_node*>(_ion_collection_append(&index->nodes));
    if (node == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
    node->hash = probe.hash;
    node->key = key;
    node->data = data;
    if (*head == nullptr) index->used_buckets++;
    // New nodes go to the front of the chain, which avoids walking to its end.
    node->next = *head;
    *head = node;
    index->count++;
    return ION_OK;
}

ion_error_code _ion_index_insert(_ion_index* index, void* key, void* data) {
    return _ion_index_insert_helper(index, key, data, nullptr);
}

// For an existing key only the data is replaced. The node keeps the key pointer from the first
// insert, so that key must stay valid, not the one passed here. This path still goes through
// ion::fail, so a breakpoint there also stops on ordinary updates.
ion_error_code _ion_index_upsert(_ion_index* index, void* key, void* data) {
    _ion_index_node* existing = nullptr;
    ion_error_code err = _ion_index_insert_helper(index, key, data, &existing);
    if (err == ION_ERR_KEY_EXISTS && existing != nullptr) {
        existing->data = data;
        return ION_OK;
    }
    return err;
}

// Null means either no such key or a key stored with null data; _ion_index_exists tells them
// apart.
void* _ion_index_find(_ion_index* index, void* key) {
    if (index == nullptr || index->count == 0) return nullptr;
    _ion_index_node* node = find_node(index, key, nullptr, nullptr);
    return node == nullptr ? nullptr : node->data;
}

int _ion_index_exists(_ion_index* index, void* key) {
    if (index == nullptr || index->count == 0) return 0;
    return find_node(index, key, nullptr, nullptr) != nullptr;
}

void _ion_index_delete(_ion_index* index, void* key, void** data) {
    if (index == nullptr || index->count == 0) return;
    _ion_index_node** bucket = nullptr;
    _ion_index_node* previous = nullptr;
    _ion_index_node* node = find_node(index, key, &bucket, &previous);
    if (node == nullptr) {
        if (data != nullptr) *data = nullptr;
        return;
    }
    // Read while the node still belongs to the index; it is handed back to the collection at the
    // end.
    if (data != nullptr) *data = node->data;
    // No previous node means the match is the chain head, so the bucket itself must move on. Only
    // then can the bucket become empty.
    if (previous != nullptr) {
        previous->next = node->next;
    } else {
        *bucket = node->next;
        if (*bucket == nullptr) index->used_buckets--;
    }
    index->count--;
    _ion_collection_remove(&index->nodes, node);
}

// Keeps the bucket array and the growth threshold, so refilling to the same size needs no new
// array. With no entries the heads are already null, and the early return also covers an index
// that has no array yet.
void _ion_index_reset(_ion_index* index) {
    if (index == nullptr || index->count == 0) return;
    _ion_collection_reset(&index->nodes);
    std::memset(index->buckets, 0, static_cast<size_t>(index->bucket_count) * sizeof(*index->buckets));
    index->count = 0;
    index->used_buckets = 0;
}

}  // extern "C"
