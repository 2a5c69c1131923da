// The writer's cache of names it turned into symbol ids: how a name is keyed and found. The
// lookup is inline so that writing a name seen before costs no call.
#ifndef ION_WRITER_SYMBOL_CACHE_H
#define ION_WRITER_SYMBOL_CACHE_H

#include <cstdint>
#include <cstring>

#include "ion_writer.h"

// The words a cached name is known by: its first and last eight bytes (two overlapping
// words; four and four below eight bytes; the first, middle and last byte below four). Up to
// sixteen bytes they hold the whole name; longer names compare their middle too.
struct IonWriterNameKey {
    uint64_t head = 0;
    uint64_t tail = 0;
};

[[gnu::always_inline]] inline IonWriterNameKey ion_writer_name_key(const uint8_t* p, int32_t n) {
    IonWriterNameKey k;
    if (n >= 8) {
        std::memcpy(&k.head, p, 8);
        std::memcpy(&k.tail, p + n - 8, 8);
    } else if (n >= 4) {
        uint32_t x, y;
        std::memcpy(&x, p, 4);
        std::memcpy(&y, p + n - 4, 4);
        k.head = x;
        k.tail = y;
    } else if (n > 0) {
        k.head =
            p[0] | static_cast<uint64_t>(p[n / 2]) << 8 | static_cast<uint64_t>(p[n - 1]) << 16;
    }
    return k;
}

// The first of the two cache slots of a name: the top bits of one product, which depend on
// every bit of the words mixed in (the tail turned so that a name's last bytes, the high
// bytes of its tail, land in the middle of the word).
// `shift` is 64 less the bits of a pair's index (ion_writer_cache_shift).
[[gnu::always_inline]] inline _ion_writer_cached_symbol* ion_writer_cache_slot(
    _ion_writer_cached_symbol* cache, int32_t shift, const IonWriterNameKey& k, int32_t n) {
    uint64_t h = (k.head ^ ((k.tail << 29) | (k.tail >> 35)) ^ static_cast<uint64_t>(n)) *
                 0x9E3779B97F4A7C15ull;
    return &cache[(h >> shift) * 2];
}

// The shift of ion_writer_cache_slot for a cache of `size` slots, a power of two of at least
// four (so that the shift stays below 64).
static_assert(ION_WRITER_SYMBOL_CACHE_FIRST_SIZE >= 4 && ION_WRITER_SYMBOL_CACHE_SIZE >= 4);
inline int32_t ion_writer_cache_shift(int32_t size) {
    return 64 - __builtin_ctz(static_cast<uint32_t>(size) / 2);
}

[[gnu::always_inline]] inline bool ion_writer_cacheable(const _ion_writer* w,
                                                        const _ion_string* text) {
    const _ion_symbol_table* t = w->symbol_table;
    return t != nullptr && !t->is_locked &&
           static_cast<uint32_t>(text->length) <= ION_WRITER_CACHED_NAME_MAX &&
           (text->value != nullptr || text->length == 0);
}

// Names seen again are found without hashing and searching the table: while the writer keeps
// one unlocked table, the id a name received never changes.
[[gnu::always_inline]] inline bool ion_writer_cache_holds(const _ion_writer* w,
                                                          const _ion_writer_cached_symbol* e,
                                                          const _ion_string* text,
                                                          const IonWriterNameKey& k) {
    int32_t n = text->length;
    // The table first: the rest of an empty slot is never read.
    if (e->table != w->symbol_table || e->head != k.head || e->tail != k.tail ||
        e->length != n || e->generation != w->symbol_table_generation) {
        return false;
    }
    // Beyond sixteen bytes, the middle (bytes 8 to n - 8) too, a word at a time; of the last
    // word only the bytes still in the middle count. Every word read lies inside the name
    // (it ends at most at n, the tail's end) and inside the kept middle.
    int32_t middle = n - 16;
    for (int32_t j = 0; j < middle; j += 8) {
        uint64_t x, y;
        std::memcpy(&x, e->middle + j, 8);
        std::memcpy(&y, text->value + 8 + j, 8);
        int32_t valid = middle - j;
        uint64_t mask = valid >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * valid)) - 1;
        if (((x ^ y) & mask) != 0) return false;
    }
    return true;
}

// The slot of the pair for key k that holds text, or null.
[[gnu::always_inline]] inline const _ion_writer_cached_symbol* ion_writer_cache_search(
    _ion_writer* w, const _ion_string* text, IonWriterNameKey k) {
    const _ion_writer_cached_symbol* pair =
        ion_writer_cache_slot(w->symbol_cache, w->symbol_cache_shift, k, text->length);
    for (int i = 0; i < 2; i++) {
        if (ion_writer_cache_holds(w, &pair[i], text, k)) return &pair[i];
    }
    return nullptr;
}

[[gnu::always_inline]] inline bool ion_writer_find_cached_symbol(_ion_writer* w,
                                                                 const _ion_string* text,
                                                                 int32_t* sid) {
    if (w->symbol_cache == nullptr || !ion_writer_cacheable(w, text)) return false;
    IonWriterNameKey k = ion_writer_name_key(text->value, text->length);
    const _ion_writer_cached_symbol* slot = ion_writer_cache_search(w, text, k);
    if (slot == nullptr) return false;
    *sid = slot->sid;
    return true;
}

// ion_writer_find_cached_symbol that first tries the slot in *hint, where the caller found
// its last name, and keeps there the slot it finds this one in: a name that comes again and
// again (an annotation on every struct) costs no hashing.
[[gnu::always_inline]] inline bool ion_writer_find_cached_symbol_hinted(_ion_writer* w,
                                                                        const _ion_string* text,
                                                                        int32_t* sid,
                                                                        int32_t* hint) {
    if (w->symbol_cache == nullptr || !ion_writer_cacheable(w, text)) return false;
    IonWriterNameKey k = ion_writer_name_key(text->value, text->length);
    if (*hint >= 0 && *hint < w->symbol_cache_size &&
        ion_writer_cache_holds(w, &w->symbol_cache[*hint], text, k)) {
        *sid = w->symbol_cache[*hint].sid;
        return true;
    }
    const _ion_writer_cached_symbol* slot = ion_writer_cache_search(w, text, k);
    if (slot == nullptr) return false;
    *sid = slot->sid;
    *hint = static_cast<int32_t>(slot - w->symbol_cache);
    return true;
}

#endif
