// Reference-counted values, lists and named feature sets: the currency of every stage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" {

// Kinds must be odd, since an even one would make the atom read as a pair, and below 64, since
// kind / 2 selects one of 32 table slots. Adding or moving a kind means changing the matching row
// in ufw_value.cpp.
enum ufw_kind {
    UFW_KIND_INT = 1,
    UFW_KIND_FLOAT = 3,
    UFW_KIND_STRING = 5,
    UFW_KIND_UTTERANCE = 7,
    UFW_KIND_WAVE = 9,
    UFW_KIND_TRACK = 11,
    UFW_KIND_UTTFUNC = 15,
    UFW_KIND_FFUNC = 17,
    UFW_KIND_RELATION = 19,
    UFW_KIND_ITEM = 21,
    UFW_KIND_CART = 23,
    UFW_KIND_PHONESET = 25,
    UFW_KIND_LEXICON = 27,
    UFW_KIND_DUR_STATS = 29,
    UFW_KIND_DIPHONEDB = 31,
    UFW_KIND_WAVESYNTH = 35,
    UFW_KIND_AUDIOTAG = 37,
    UFW_KIND_USERDATA = 41,
    UFW_KIND_ITEMFUNC = 43,
    UFW_KIND_FEATURES = 45,
    UFW_KIND_PHONEFUNC = 47,
    UFW_KIND_XSAMPAFUNC = 49,
    UFW_KIND_ALLWORDPOSFUNC = 51,
    UFW_KIND_ZDUR_CART = 53,
    UFW_KIND_VALFUNC = 55,
    UFW_KIND_TOKENIZER_FACTORY = 57,
    UFW_KIND_JOIN_COST_FUNC = 59,
    UFW_KIND_BLACKLIST = 61,
    UFW_KIND_EXPAND_FUNC = 63,
};

// An atom (kind odd, reference count, payload) or a pair (first, rest). The two shapes are told
// apart by the low bit of the first half-word: pointers are even, kinds are odd.
struct ufw_value {
    // Which member is valid follows from the low bit, so test with ufw_value_is_pair before
    // reading. In a pair the count shares memory with the pointer.
    union {
        struct {
            int16_t kind;
            // 0 for a new atom that nobody holds yet, -1 for shared constants that are not
            // counted, otherwise the number of holders up to 32767.
            int16_t refcount;
        } atom;
        ufw_value* first;
    } head;
    // For atoms the kind decides which member counts; rest belongs to pairs. In a list it is the
    // next cell or null.
    union {
        int32_t i;
        float f;
        void* p;
        ufw_value* rest;
    } body;
};

// The name is borrowed from the caller and must outlive the entry, while the value is held by
// reference.
struct ufw_featset_entry {
    const char* name;
    ufw_value* value;
    ufw_featset_entry* next;
};

// A singly linked list in which new names go in front. A name occurs once, because a put replaces
// the value of an existing entry.
struct ufw_featset {
    ufw_featset_entry* head;
    void* context;  // reserved allocation context, always empty
};

typedef ufw_value* (*ufw_valfunc)(ufw_value*);
// Called when the last reference to an atom goes, just before the atom itself is freed. It
// receives the payload and must not touch the atom.
typedef void (*ufw_kind_delete_fn)(void* payload);

// An address with all bits set, so it differs from null, which stands for an empty list. It is
// meant for comparison alone and must not be read through.
#define UFW_LIST_END (reinterpret_cast<ufw_value*>(~static_cast<uintptr_t>(0)))

int ufw_value_is_pair(const ufw_value* v);
int ufw_value_kind(const ufw_value* v);  // -1 for NULL, 0 for a pair
const char* ufw_kind_name(int kind);
void ufw_kind_set_delete(int kind, ufw_kind_delete_fn del);
[[noreturn]] void ufw_kind_fatal(const char* expected, const ufw_value* v);

ufw_value* ufw_value_new_int(int i);
ufw_value* ufw_value_new_float(float f);
ufw_value* ufw_value_new_string(const char* text);
// The value owns text from here on; the caller must not free it or pass it in again.
ufw_value* ufw_value_new_string_owned(char* text);
ufw_value* ufw_value_new_user(int kind, void* pointer);
ufw_value* ufw_value_new_userdata(void* p);
ufw_value* ufw_value_new_valfunc(ufw_valfunc f);
ufw_value* ufw_value_new_features(ufw_featset* set);
// Atoms are counted, pairs are taken over, and null is accepted on either side.
ufw_value* ufw_pair_new(ufw_value* first, ufw_value* rest);

const char* ufw_value_string(const ufw_value* v);
int ufw_value_to_int(const ufw_value* v);
float ufw_value_to_float(const ufw_value* v);
void* ufw_value_pointer(const ufw_value* v);
void* ufw_value_of_kind(const ufw_value* v, int kind);  // payload, or the kind message and exit
void* ufw_value_userdata(const ufw_value* v);
ufw_valfunc ufw_value_valfunc(const ufw_value* v);
ufw_featset* ufw_value_features(const ufw_value* v);
int ufw_value_greater(const ufw_value* a, const ufw_value* b);
int ufw_value_less(const ufw_value* a, const ufw_value* b);
int ufw_value_equal(const ufw_value* a, const ufw_value* b);

ufw_value* ufw_list_first(const ufw_value* l);
ufw_value* ufw_list_rest(const ufw_value* l);
ufw_value* ufw_pair_set_first(ufw_value* p, ufw_value* v);
ufw_value* ufw_pair_set_rest(ufw_value* p, ufw_value* v);
int ufw_list_length(const ufw_value* l);
ufw_value* ufw_list_reverse(ufw_value* l);
// The ufw_list functions that reorder, join or shorten work on the given cells. Use the returned
// pointer from then on, since the old one may point into the middle of the list or at freed
// memory.
ufw_value* ufw_list_append(ufw_value* a, ufw_value* b);
ufw_value* ufw_list_concat(ufw_value* first, ...);
ufw_value* ufw_list_last(ufw_value* l);
ufw_value* ufw_list_last_cells(ufw_value* l, int k);
ufw_value* ufw_list_drop_last(ufw_value* l, int n);
// Empties l in either case; release decides whether its outer cells are freed as well.
ufw_value* ufw_list_flatten(ufw_value* l, int release);
void ufw_list_free_cells(ufw_value* l);
ufw_value* ufw_value_copy_lists(ufw_value* v);
int ufw_list_contains(const ufw_value* l, const ufw_value* v);
int ufw_list_contains_string(const ufw_value* l, const char* text);
int ufw_list_contains_int(const ufw_value* l, int i);
ufw_value* ufw_list_assoc_string(const ufw_value* l, const char* key);

// Returns v, so it can be used inside an expression. Lists are not counted; a second owner needs
// ufw_value_copy_lists.
ufw_value* ufw_value_ref(ufw_value* v);
int ufw_value_unref(ufw_value* v);
// The counterpart of storing a value: drops one reference of an atom, or frees the cells of a list
// and releases its elements.
void ufw_value_release(ufw_value* v);
void ufw_value_print(FILE* stream, const ufw_value* v);
int ufw_bsearch(const void* key, const void* base, int n, size_t size,
                int (*cmp)(const void* key, const void* entry));

// Constants shared by every caller (reference count -1): ints and strings 0..19.
ufw_value* ufw_const_int(int n);
// The string constants are a separate set from the ints; ufw_const_string(7) has the text "7".
ufw_value* ufw_const_string(int n);

ufw_featset* ufw_featset_new(void);
ufw_featset* ufw_featset_new_in(void* context);
void ufw_featset_delete(ufw_featset* set);
// Use this with a fresh value or one held elsewhere. A list passes into the set's ownership and
// must not be released by the caller.
ufw_featset_entry* ufw_featset_put(ufw_featset* set, const char* name, ufw_value* v);
ufw_featset_entry* ufw_featset_put_string(ufw_featset* set, const char* name, const char* text);
ufw_featset_entry* ufw_featset_put_float(ufw_featset* set, const char* name, float f);
ufw_featset_entry* ufw_featset_put_int(ufw_featset* set, const char* name, int i);
ufw_featset_entry* ufw_featset_put_features(ufw_featset* set, const char* name, ufw_featset* set2);
ufw_featset_entry* ufw_featset_find(const ufw_featset* set, const char* name);
ufw_value* ufw_featset_lookup(const ufw_featset* set, const char* name);
int ufw_featset_has(const ufw_featset* set, const char* name);
// The plain getters need the name to be present and end the process otherwise; the ones ending in
// _or return the default instead. Strings come back as pointers into the value, valid until it is
// replaced or released.
const char* ufw_featset_get_string(const ufw_featset* set, const char* name);
float ufw_featset_get_float(const ufw_featset* set, const char* name);
int ufw_featset_get_int(const ufw_featset* set, const char* name);
ufw_featset* ufw_featset_get_features(const ufw_featset* set, const char* name);
ufw_value* ufw_featset_lookup_or(const ufw_featset* set, const char* name, ufw_value* def);
const char* ufw_featset_get_string_or(const ufw_featset* set, const char* name, const char* def);
float ufw_featset_get_float_or(const ufw_featset* set, const char* name, float def);
int ufw_featset_get_int_or(const ufw_featset* set, const char* name, int def);
ufw_featset* ufw_featset_get_features_or(const ufw_featset* set, const char* name,
                                         ufw_featset* def);
// Moves the value out of the set with its reference, whereas ufw_featset_remove releases it.
ufw_value* ufw_featset_take(ufw_featset* set, const char* name);
int ufw_featset_remove(ufw_featset* set, const char* name);
int ufw_featset_count(const ufw_featset* set);
// from may be null, which copies nothing; to must exist.
int ufw_featset_copy_into(const ufw_featset* from, ufw_featset* to);
void ufw_featset_print(FILE* stream, const ufw_featset* set);

}  // extern "C"
