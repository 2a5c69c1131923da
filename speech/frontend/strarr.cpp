// String arrays, the string pool, string pairs and namespace names.
#include "strarr.h"

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

// Keeps growable arrays of owned C strings, a block pool whose strings are released together, and
// key/value pairs that are searched from the newest end to resolve namespace prefixes. Additions
// to an array meet in one push routine that makes room and takes over the string. The pool fills
// blocks on its open list and moves them to its full list when nothing more fits. Null is a legal
// entry in arrays and pairs, so comparisons test for it before reading.
bool strarr_is_blank(unsigned char c) {
    return c == ' ' || (c >= 9 && c <= 13) || c == 0x85 || c == 0xA0;
}

void strarr_reserve_one(string_array* a) {
    if (a->count < a->capacity) return;
    // Grows by about half plus two, so an empty array gets room too: counts of 0, 2 and 5 give
    // capacities of 2, 5 and 10.
    a->capacity = a->count + (a->count + 1) / 2 + 2;
    a->items = static_cast<char**>(
        ufw_realloc_array(a->items, static_cast<size_t>(a->capacity), sizeof(char*)));
}

// Takes over `s`, which may be null; strarr_pop, strarr_remove or strarr_clear releases it later.
void strarr_push_owned(string_array* a, char* s) {
    strarr_reserve_one(a);
    a->items[a->count++] = s;
}

// Frees the two strings but not the pair itself, which is an element of the array.
void strpairs_delete(void* element, size_t) {
    auto* p = static_cast<string_pair*>(element);
    ufw_free(p->key);
    ufw_free(p->value);
}

}  // namespace

// Header of a pool block. The string bytes follow it in the same allocation, so one free releases
// both.
struct strpool_block {
    strpool_block* next;
    size_t used;
    char* bytes() { return reinterpret_cast<char*>(this + 1); }
};

namespace {

constexpr size_t kPoolBlock = 4096;
constexpr size_t kPoolRoom = kPoolBlock - sizeof(strpool_block);  // block size less the header

}  // namespace

extern "C" {

string_array* strarr_new(void) {
    return static_cast<string_array*>(ufw_calloc(1, sizeof(string_array)));
}

// A deep copy: the strings are duplicated, and null entries stay null.
string_array* strarr_copy(const string_array* a) {
    string_array* c = strarr_new();
    for (int i = 0; i < a->count; ++i) strarr_push(c, a->items[i]);
    return c;
}

string_array* strarr_split(const char* text) {
    string_array* a = strarr_new();
    strarr_add_words(a, text);
    return a;
}

void strarr_push(string_array* a, const char* text) {
    strarr_push_owned(a, text ? ufw_strdup(text) : nullptr);
}

// A length of zero stores a null entry, not an empty string.
void strarr_push_bytes(string_array* a, const char* bytes, size_t n) {
    strarr_push_owned(a, n ? ufw_strndup(bytes, n) : nullptr);
}

void strarr_add_words(string_array* a, const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*p) {
        while (*p && strarr_is_blank(*p)) ++p;
        const unsigned char* start = p;
        while (*p && !strarr_is_blank(*p)) ++p;
        // Trailing blanks leave `start` at the terminator, and this test keeps them from adding an
        // entry: " a  b " gives "a" and "b".
        if (p > start)
            strarr_push_bytes(a, reinterpret_cast<const char*>(start),
                              static_cast<size_t>(p - start));
    }
}

int strarr_contains(const string_array* a, const char* text) {
    for (int i = 0; i < a->count; ++i)
        if (a->items[i] && text && !strcmp(a->items[i], text)) return 1;
    return 0;
}

int strarr_contains_nocase(const string_array* a, const char* text) {
    for (int i = 0; i < a->count; ++i)
        if (a->items[i] && text && !strcasecmp(a->items[i], text)) return 1;
    return 0;
}

void strarr_pop(string_array* a) {
    if (a->count > 0) ufw_free(a->items[--a->count]);
}

void strarr_remove(string_array* a, int index) {
    if (index < 0 || index >= a->count) return;
    ufw_free(a->items[index]);
    // Closes the gap by moving the later pointers down: removing index 1 of 4 moves two of them.
    // `count` must still hold the old size here.
    memmove(a->items + index, a->items + index + 1,
            static_cast<size_t>(a->count - index - 1) * sizeof(char*));
    --a->count;
}

void strarr_clear(string_array* a) {
    while (a->count > 0) strarr_pop(a);
}

void strarr_free(string_array* a) {
    if (!a) return;
    strarr_clear(a);
    ufw_free(a->items);
    ufw_free(a);
}

void strarr_free_at(string_array** a) {
    if (!a) return;
    strarr_free(*a);
    *a = nullptr;
}

// Orders by the first differing string, with null read as empty. If one array is a prefix of the
// other, the shorter comes first.
int strarr_compare(const string_array* a, const string_array* b) {
    for (int i = 0; i < a->count && i < b->count; ++i) {
        const int c = strcmp(a->items[i] ? a->items[i] : "", b->items[i] ? b->items[i] : "");
        if (c) return c;
    }
    return a->count - b->count;
}

void strarr_print(const string_array* a, FILE* file, const char* separator) {
    for (int i = 0; i < a->count; ++i)
        fprintf(file, "%s%s", i ? separator : "", a->items[i] ? a->items[i] : "");
}

string_pool* strpool_new(void) {
    return static_cast<string_pool*>(ufw_calloc(1, sizeof(string_pool)));
}

void strpool_free(string_pool* pool) {
    if (!pool) return;
    // A block is on exactly one of the two lists, so walking both frees each block once.
    for (strpool_block* list : {pool->full, pool->open})
        while (list) {
            strpool_block* next = list->next;
            ufw_free(list);
            list = next;
        }
    ufw_free(pool);
}

// The returned copy stays valid until strpool_free. An empty string takes no room and comes back
// as a literal.
const char* strpool_add(string_pool* pool, const char* bytes, size_t n) {
    if (n == 0) return "";
    strpool_block* b = pool->open;
    strpool_block* prev = nullptr;
    while (b && b->used + n + 1 > kPoolRoom) prev = b, b = b->next;
    if (!b) {
        // A string too long for a normal block gets one of its own size: with a 16-byte header,
        // 5000 bytes need 5017.
        const size_t size = n + 1 > kPoolRoom ? n + 1 + sizeof(strpool_block) : kPoolBlock;
        b = static_cast<strpool_block*>(ufw_calloc(1, size));
        b->next = pool->open;
        pool->open = b;
        // The new block is now the head, while `prev` still points at the last block searched;
        // left as it was, the unlinking below would go wrong.
        prev = nullptr;
    }
    char* s = b->bytes() + b->used;
    memcpy(s, bytes, n);
    s[n] = 0;
    b->used += n + 1;
    // Another non-empty string needs at least two bytes with its terminator, so a block with fewer
    // left is taken out of the search.
    if (b->used > kPoolRoom - 2) {
        (prev ? prev->next : pool->open) = b->next;
        b->next = pool->full;
        pool->full = b;
    }
    return s;
}

const char* strpool_add_string(string_pool* pool, const char* text) {
    return strpool_add(pool, text, strlen(text));
}

ufw_array* strpairs_new(void) {
    return ufw_array_new(sizeof(string_pair), nullptr, strpairs_delete);
}

void strpairs_push(ufw_array* pairs, const char* key, const char* value) {
    string_pair p{key ? ufw_strdup(key) : nullptr, value ? ufw_strdup(value) : nullptr};
    ufw_array_push(pairs, &p);
}

// The newest pair wins, and a null key finds the newest pair without a key. The result belongs to
// the array.
const char* strpairs_find_last(ufw_array* pairs, const char* key) {
    for (int i = ufw_array_size(pairs) - 1; i >= 0; --i) {
        const auto* p = static_cast<const string_pair*>(ufw_array_at(pairs, i));
        if (key ? p->key && !strcmp(p->key, key) : !p->key) return p->value;
    }
    return nullptr;
}

// With "p" bound to "ns", "p:item" gives "ns^item". A name without a prefix uses the pair with a
// null key. The caller frees the result, which is null when no binding fits.
char* xml_qualified_name(ufw_array* bindings, const char* name) {
    const char* colon = strchr(name, ':');
    if (colon && colon != name) {
        char* prefix = ufw_strndup(name, static_cast<size_t>(colon - name));
        const char* uri = nullptr;
        for (int i = ufw_array_size(bindings) - 1; i >= 0 && !uri; --i) {
            const auto* p = static_cast<const string_pair*>(ufw_array_at(bindings, i));
            // A null value becomes "", which still stops the search, so an inner empty binding
            // hides an outer one.
            if (p->key && !strcmp(p->key, prefix)) uri = p->value ? p->value : "";
        }
        ufw_free(prefix);
        return uri ? ufw_str_concat3(uri, "^", colon + 1) : nullptr;
    }
    for (int i = ufw_array_size(bindings) - 1; i >= 0; --i) {
        const auto* p = static_cast<const string_pair*>(ufw_array_at(bindings, i));
        // `colon` can be set here only when it is the first character, and ":item" is then looked
        // up as "item".
        if (!p->key) return ufw_str_concat3(p->value ? p->value : "", "^", colon ? name + 1 : name);
    }
    return nullptr;
}

int text_has_line_breaks(const char* text, int one) {
    int breaks = 0;
    for (const char* p = text; *p; ++p) {
        // Steps over the CR of a CR LF pair so that the pair counts once.
        if (*p == '\r' && p[1] == '\n') ++p;
        if (*p == '\n' || *p == '\f' || *p == '\r') ++breaks;
    }
    return breaks >= (one == 1 ? 1 : 2);
}

}  // extern "C"
