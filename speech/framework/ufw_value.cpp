// Values, lists, reference counting, printing and feature sets.
#include "ufw_value.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "ufw_support.h"

extern "C" {
// Declared here by hand so that the kind table can name them without the modules' headers. C
// linkage carries no parameter types, so the linker would not notice a definition whose signature
// differs.
void ufw_utterance_delete_payload(void* payload);
void track_free_payload(void* payload);
void diphonedb_free_payload(void* payload);
void wavesynth_free_payload(void* payload);
void ufw_audiotag_free_payload(void* payload);
void ufw_wave_free_payload(void* payload);
}

namespace {
// One row of the kind table. A null del means that releasing such a value frees just the atom and
// leaves the payload to whoever else owns it.
struct KindSlot {
    const char* name;
    ufw_kind_delete_fn del;
};

// Adapts ufw_featset_delete to the untyped delete signature. Releasing a features value therefore
// deletes the whole nested set, which in turn releases the values inside it.
void delete_features(void* p) {
    ufw_featset_delete(static_cast<ufw_featset*>(p));
}

// Indexed by kind / 2, which packs the odd kinds 1 to 63 into 32 slots: kind 7 (utterance) lands
// in slot 3 and kind 45 (features) in slot 22. The order must match ufw_kind, and unused kinds
// need a placeholder row or later kinds would pick up the wrong name and delete function.
KindSlot g_kinds[32] = {
    {"int", nullptr},
    {"float", nullptr},
    {"string", nullptr},
    {"utterance", ufw_utterance_delete_payload},
    {"wave", ufw_wave_free_payload},
    {"track", track_free_payload},
    {"", nullptr},
    {"uttfunc", nullptr},
    {"ffunc", nullptr},
    {"relation", nullptr},
    {"item", nullptr},
    {"cart", nullptr},
    {"phoneset", nullptr},
    {"lexicon", nullptr},
    {"dur_stats", nullptr},
    {"diphonedb", diphonedb_free_payload},
    {nullptr, nullptr},
    {"wavesynth", wavesynth_free_payload},
    {"audiotag", ufw_audiotag_free_payload},
    {nullptr, nullptr},
    {"userdata", nullptr},
    {"itemfunc", nullptr},
    {"features", delete_features},
    {"phonefunc", nullptr},
    {"xsampafunc", nullptr},
    {"allwordposfunc", nullptr},
    {"zdur_cart", nullptr},
    {"valfunc", nullptr},
    {"string_tokenizer_new_func", nullptr},
    {"join_cost_func", nullptr},
    {"blacklist", nullptr},
    {"tokenizer_expand_str_func", nullptr},
};

// These atoms live in static storage and must not reach ufw_free. Their reference count of -1 is
// what makes ufw_value_release leave them alone.
ufw_value g_const_ints[20];
ufw_value g_const_strings[20];
const char* const kDigits[20] = {"0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",
                                 "10", "11", "12", "13", "14", "15", "16", "17", "18", "19"};

// Fills the shared constants during static initialisation. Until it has run the cells are zero,
// and kind 0 would read as a pair, so static constructors in other source files should not rely on
// the constants.
struct ConstInit {
    ConstInit() {
        for (int i = 0; i < 20; ++i) {
            g_const_ints[i].head.atom = {UFW_KIND_INT, -1};
            g_const_ints[i].body.i = i;
            g_const_strings[i].head.atom = {UFW_KIND_STRING, -1};
            // The cast drops const just to fit the payload field; the digits are literals and must
            // not be written through it.
            g_const_strings[i].body.p = const_cast<char*>(kDigits[i]);
        }
    }
} g_const_init;

// The count starts at 0, meaning that nobody holds the atom yet. Storing it in a pair or a feature
// set raises it to 1, while releasing it straight away frees it.
ufw_value* new_atom(int kind) {
    auto* v = static_cast<ufw_value*>(ufw_calloc(1, sizeof(ufw_value)));
    v->head.atom.kind = static_cast<int16_t>(kind);
    v->head.atom.refcount = 0;
    return v;
}

// Null counts as neither atom nor pair, so this guards the accessors that would otherwise read
// through a null pointer.
bool is_atom(const ufw_value* v) {
    return v && !ufw_value_is_pair(v);
}
// Strings are included because they convert to numbers, which lets ufw_value_equal compare across
// these three kinds.
bool is_number_kind(int k) {
    return k == UFW_KIND_INT || k == UFW_KIND_FLOAT || k == UFW_KIND_STRING;
}
}  // namespace

extern "C" {

// Needs a non-null v. In a pair the kind field overlays bytes of the first pointer, and on a
// little-endian machine these are its low 16 bits, even because cells are aligned. A pair whose
// first is null reads as 0 and still counts as a pair.
int ufw_value_is_pair(const ufw_value* v) {
    return (v->head.atom.kind & 1) == 0;
}

int ufw_value_kind(const ufw_value* v) {
    if (!v) return -1;
    return ufw_value_is_pair(v) ? 0 : v->head.atom.kind;
}

// Returns null outside 1 to 63, and also for the slots that have no name, so callers must be ready
// for null.
const char* ufw_kind_name(int kind) {
    if (kind <= 0 || kind >= 64) return nullptr;
    return g_kinds[kind / 2].name;
}

// Requests for int, float and string, for even kinds and for kinds above 63 are silently ignored.
// Strings are freed by ufw_value_release itself, so they need no entry. The new function also
// applies to values of that kind that already exist.
void ufw_kind_set_delete(int kind, ufw_kind_delete_fn del) {
    if (kind > 6 && kind < 64 && (kind & 1)) g_kinds[kind / 2].del = del;
}

void ufw_kind_fatal(const char* expected, const ufw_value* v) {
    fprintf(stderr, "VAL: tried to access %s in %d type val\n", expected, ufw_value_kind(v));
    exit(-1);
}

ufw_value* ufw_value_new_int(int i) {
    ufw_value* v = new_atom(UFW_KIND_INT);
    v->body.i = i;
    return v;
}

ufw_value* ufw_value_new_float(float f) {
    ufw_value* v = new_atom(UFW_KIND_FLOAT);
    v->body.f = f;
    return v;
}

// Null text becomes an empty string, so a string atom made here has a payload to read. The text is
// duplicated and the caller keeps its own buffer.
ufw_value* ufw_value_new_string(const char* text) {
    return ufw_value_new_string_owned(ufw_strdup(text ? text : ""));
}

// Takes over the buffer, which the final release passes to ufw_free. It must therefore come from
// the matching allocator and must not be a literal.
ufw_value* ufw_value_new_string_owned(char* text) {
    ufw_value* v = new_atom(UFW_KIND_STRING);
    v->body.p = text;
    return v;
}

// Wraps the pointer without copying what it points at. Even kinds are refused because the atom
// would read as a pair, and kinds from 64 up because they fall outside the table. Int, float and
// string have their own constructors.
ufw_value* ufw_value_new_user(int kind, void* pointer) {
    if (kind <= UFW_KIND_STRING || !(kind & 1) || kind >= 64)
        ufw_fatal("VAL: bad kind for a user value\n");
    ufw_value* v = new_atom(kind);
    v->body.p = pointer;
    return v;
}

ufw_value* ufw_value_new_userdata(void* p) {
    return ufw_value_new_user(UFW_KIND_USERDATA, p);
}
ufw_value* ufw_value_new_valfunc(ufw_valfunc f) {
    return ufw_value_new_user(UFW_KIND_VALFUNC, reinterpret_cast<void*>(f));
}
// The value takes over the set: its last release deletes the set through delete_features.
ufw_value* ufw_value_new_features(ufw_featset* set) {
    return ufw_value_new_user(UFW_KIND_FEATURES, set);
}

// Atoms gain a reference, but pairs are stored as they are because they have no count. A sublist
// handed in is thus owned by the new cell and must not be put in a second one. A fresh atom goes
// from 0 to 1 here, so releasing the pair frees it.
ufw_value* ufw_pair_new(ufw_value* first, ufw_value* rest) {
    auto* p = static_cast<ufw_value*>(ufw_calloc(1, sizeof(ufw_value)));
    p->head.first = is_atom(first) ? ufw_value_ref(first) : first;
    p->body.rest = is_atom(rest) ? ufw_value_ref(rest) : rest;
    return p;
}

const char* ufw_value_string(const ufw_value* v) {
    if (!is_atom(v) || v->head.atom.kind != UFW_KIND_STRING) exit(-1);
    return static_cast<const char*>(v->body.p);
}

// Converts where it can and ends the process for null, pairs and the remaining kinds. Floats lose
// their fraction, so 3.9 gives 3. Strings are read as decimal up to the first character that does
// not fit: "12ab" gives 12 and "ab" gives 0.
int ufw_value_to_int(const ufw_value* v) {
    if (!is_atom(v)) exit(-1);
    switch (v->head.atom.kind) {
        case UFW_KIND_INT:
            return v->body.i;
        case UFW_KIND_FLOAT: {
            float f = v->body.f;
            // A float outside the int range would be undefined to cast, so it is clamped. The
            // condition is written negated so that NaN, which fails both comparisons, lands here
            // too and gives INT32_MIN.
            if (!(f > -2147483648.0f && f < 2147483648.0f)) return f > 0 ? INT32_MAX : INT32_MIN;
            return static_cast<int>(f);
        }
        case UFW_KIND_STRING:
            return static_cast<int>(strtol(static_cast<const char*>(v->body.p), nullptr, 10));
        default:
            exit(-1);
    }
}

float ufw_value_to_float(const ufw_value* v) {
    if (!is_atom(v)) exit(-1);
    switch (v->head.atom.kind) {
        case UFW_KIND_INT:
            return static_cast<float>(v->body.i);
        case UFW_KIND_FLOAT:
            return v->body.f;
        case UFW_KIND_STRING:
            return static_cast<float>(strtod(static_cast<const char*>(v->body.p), nullptr));
        default:
            exit(-1);
    }
}

// Ints and floats are refused because their payload is no pointer. The other atom kinds pass,
// strings included, so the caller has to know which kind it holds.
void* ufw_value_pointer(const ufw_value* v) {
    if (!is_atom(v) || v->head.atom.kind == UFW_KIND_INT || v->head.atom.kind == UFW_KIND_FLOAT)
        exit(-1);
    return v->body.p;
}

// Demands exactly this kind, with no conversion. The typed getters go through here, so a mismatch
// is reported with both kinds before the process ends.
void* ufw_value_of_kind(const ufw_value* v, int kind) {
    if (!is_atom(v) || v->head.atom.kind != kind) ufw_kind_fatal(ufw_kind_name(kind), v);
    return v->body.p;
}

void* ufw_value_userdata(const ufw_value* v) {
    return ufw_value_of_kind(v, UFW_KIND_USERDATA);
}
ufw_valfunc ufw_value_valfunc(const ufw_value* v) {
    return reinterpret_cast<ufw_valfunc>(ufw_value_of_kind(v, UFW_KIND_VALFUNC));
}
ufw_featset* ufw_value_features(const ufw_value* v) {
    return static_cast<ufw_featset*>(ufw_value_of_kind(v, UFW_KIND_FEATURES));
}

// Compares as floats, so strings are ordered by their number and not by their letters: "10" is
// greater than "9".
int ufw_value_greater(const ufw_value* a, const ufw_value* b) {
    return ufw_value_to_float(a) > ufw_value_to_float(b);
}
int ufw_value_less(const ufw_value* a, const ufw_value* b) {
    return ufw_value_to_float(a) < ufw_value_to_float(b);
}

// Lists are equal when their elements and tails match pairwise. Atoms of one kind compare by
// content for int, float and string, and by payload address otherwise, so two feature sets with
// the same entries are still different.
int ufw_value_equal(const ufw_value* a, const ufw_value* b) {
    if (a == b) return 1;
    if (!a || !b) return 0;
    bool pa = ufw_value_is_pair(a), pb = ufw_value_is_pair(b);
    if (pa && pb)
        return ufw_value_equal(a->head.first, b->head.first) &&
               ufw_value_equal(a->body.rest, b->body.rest);
    if (pa || pb) return 0;
    int ka = a->head.atom.kind, kb = b->head.atom.kind;
    if (ka == kb) {
        switch (ka) {
            case UFW_KIND_INT:
                return a->body.i == b->body.i;
            case UFW_KIND_FLOAT:
                return a->body.f == b->body.f;
            case UFW_KIND_STRING:
                return strcmp(static_cast<char*>(a->body.p), static_cast<char*>(b->body.p)) == 0;
            default:
                return a->body.p == b->body.p;
        }
    }
    // Across kinds the comparison is made in float: int 3 equals the string "3" and also "3.0",
    // although those two strings differ from each other. Float holds whole numbers exactly only up
    // to 16777216, so larger ints can match a neighbour.
    if (is_number_kind(ka) && is_number_kind(kb))
        return ufw_value_to_float(a) == ufw_value_to_float(b);
    return 0;
}

ufw_value* ufw_list_first(const ufw_value* l) {
    if (!l || !ufw_value_is_pair(l)) exit(-1);
    return l->head.first;
}

ufw_value* ufw_list_rest(const ufw_value* l) {
    if (!l || !ufw_value_is_pair(l)) exit(-1);
    return l->body.rest;
}

// The old element loses one count but is not freed, even when it reaches 0, and v goes in without
// gaining one. This differs from ufw_pair_new, so the caller has to settle both counts.
ufw_value* ufw_pair_set_first(ufw_value* p, ufw_value* v) {
    if (!p || !ufw_value_is_pair(p)) exit(-1);
    ufw_value_unref(p->head.first);
    p->head.first = v;
    return p;
}

// Works on the counts as ufw_pair_set_first does. An old tail made of pairs has no count and is
// simply detached, so the caller must still hold it to free it.
ufw_value* ufw_pair_set_rest(ufw_value* p, ufw_value* v) {
    if (!p || !ufw_value_is_pair(p)) exit(-1);
    ufw_value_unref(p->body.rest);
    p->body.rest = v;
    return p;
}

// Counts cells up to null or an atom tail, so null and a lone atom both give 0.
int ufw_list_length(const ufw_value* l) {
    int n = 0;
    for (; l && ufw_value_is_pair(l); l = l->body.rest) ++n;
    return n;
}

// Turns the links round in place without new cells. For (1 2 3) the result starts at the old third
// cell, and the old head is now the last one, so the caller must go on with the returned pointer.
// An atom tail is not carried over.
ufw_value* ufw_list_reverse(ufw_value* l) {
    ufw_value* prev = nullptr;
    while (l && ufw_value_is_pair(l)) {
        ufw_value* next = l->body.rest;
        l->body.rest = prev;
        prev = l;
        l = next;
    }
    return prev;
}

// Returns the last cell, not its element, so that a tail can be attached to it. An atom tail does
// not count as a cell. Unless null, l must be a pair.
ufw_value* ufw_list_last(ufw_value* l) {
    if (!l) return nullptr;
    while (l->body.rest && ufw_value_is_pair(l->body.rest)) l = l->body.rest;
    return l;
}

// Joins in place by writing into the last cell of a, so b becomes part of a and must not be
// released separately. The walk to the end of a costs time with each call; code that builds long
// lists is faster adding in front and reversing once.
ufw_value* ufw_list_append(ufw_value* a, ufw_value* b) {
    if (!a) return b;
    ufw_list_last(a)->body.rest = b;
    return a;
}

// The arguments must end with UFW_LIST_END. Null cannot mark the end because it is an empty list,
// which is skipped. The lists are joined in place, as with ufw_list_append.
ufw_value* ufw_list_concat(ufw_value* first, ...) {
    va_list ap;
    va_start(ap, first);
    ufw_value* result = nullptr;
    for (ufw_value* l = first; l != UFW_LIST_END; l = va_arg(ap, ufw_value*)) {
        if (l) result = ufw_list_append(result, l);
    }
    va_end(ap);
    return result;
}

// Returns a position inside l, not a copy, so the result lives as long as l does. With 5 cells and
// k = 2 it steps 3 times and stops at the fourth cell. k must not be negative, or the walk would
// run past the end.
ufw_value* ufw_list_last_cells(ufw_value* l, int k) {
    int n = ufw_list_length(l);
    if (k >= n) return l;
    for (int i = 0; i < n - k; ++i) l = l->body.rest;
    return l;
}

// Shortens l in place and releases what is cut off. Dropping everything returns null, so the
// caller must replace its pointer by the result.
ufw_value* ufw_list_drop_last(ufw_value* l, int n) {
    if (n <= 0) return l;
    int len = ufw_list_length(l);
    if (n >= len) {
        ufw_value_release(l);
        return nullptr;
    }
    ufw_value* cut = l;
    // Stops at the last cell to keep. With 5 cells and n = 2 it steps twice to the third cell, and
    // the fourth and fifth are released below.
    for (int i = 1; i < len - n; ++i) cut = cut->body.rest;
    ufw_value_release(cut->body.rest);
    cut->body.rest = nullptr;
    return l;
}

// Removes one level of nesting: ((1 2) 3 (4)) becomes (1 2 3 4), while deeper lists stay nested.
// Inner lists are moved with their own cells, single atoms get a new cell and null elements
// disappear.
ufw_value* ufw_list_flatten(ufw_value* l, int release) {
    ufw_value* out = nullptr;
    for (ufw_value* c = l; c && ufw_value_is_pair(c); c = c->body.rest) {
        ufw_value* e = c->head.first;
        // Emptying the cell hands the element over to the result. Without this, releasing l at the
        // end would free elements that out still uses.
        c->head.first = nullptr;
        if (e && ufw_value_is_pair(e)) {
            out = ufw_list_append(out, e);
        } else if (e) {
            ufw_value* cell = ufw_pair_new(e, nullptr);
            ufw_value_unref(e);  // the pair took a reference; the moved element keeps its own
            out = ufw_list_append(out, cell);
        }
    }
    // Just the emptied outer cells are left to free by now. Without release the caller keeps a
    // list of the old length whose elements are null.
    if (release) ufw_value_release(l);
    return out;
}

// Frees the cells of a list without touching its elements or their counts, for lists whose
// elements belong elsewhere. A lone atom is released in the usual way, while an atom tail is left
// alone.
void ufw_list_free_cells(ufw_value* l) {
    if (l && !ufw_value_is_pair(l)) {
        ufw_value_release(l);
        return;
    }
    while (l) {
        // Read before the cell is freed, since the link lies inside it.
        ufw_value* next = l->body.rest;
        ufw_free(l);
        l = next && ufw_value_is_pair(next) ? next : nullptr;
    }
}

// Builds new cells for nested lists too but shares the atoms, whose counts ufw_pair_new raises.
// Cells have a single owner, so this is how a list gets a second holder. A bare atom comes back as
// it is, with its count unchanged.
ufw_value* ufw_value_copy_lists(ufw_value* v) {
    if (!v) return nullptr;
    if (!ufw_value_is_pair(v)) return v;
    ufw_value* first = ufw_value_copy_lists(v->head.first);
    ufw_value* rest = ufw_value_copy_lists(v->body.rest);
    return ufw_pair_new(first, rest);
}

// Uses ufw_value_equal, so numbers match across kinds: a list holding the string "3" contains the
// int 3.
int ufw_list_contains(const ufw_value* l, const ufw_value* v) {
    for (; l && ufw_value_is_pair(l); l = l->body.rest)
        if (ufw_value_equal(l->head.first, v)) return 1;
    return 0;
}

// Each element looked at must be a string, because ufw_value_string ends the process on other
// kinds. Elements after the first match are not looked at.
int ufw_list_contains_string(const ufw_value* l, const char* text) {
    for (; l && ufw_value_is_pair(l); l = l->body.rest)
        if (strcmp(ufw_value_string(l->head.first), text) == 0) return 1;
    return 0;
}

// Elements are converted before comparing, so 3.7 and "3" both match 3. An element that cannot be
// converted ends the process.
int ufw_list_contains_int(const ufw_value* l, int i) {
    for (; l && ufw_value_is_pair(l); l = l->body.rest)
        if (ufw_value_to_int(l->head.first) == i) return 1;
    return 0;
}

// Searches a list of (key ...) entries and returns the whole entry, not its value; it still
// belongs to l. Elements that are not pairs, or whose key is not a string, are skipped, and the
// first match wins.
ufw_value* ufw_list_assoc_string(const ufw_value* l, const char* key) {
    for (; l && ufw_value_is_pair(l); l = l->body.rest) {
        ufw_value* e = l->head.first;
        if (e && ufw_value_is_pair(e)) {
            ufw_value* k = e->head.first;
            if (is_atom(k) && k->head.atom.kind == UFW_KIND_STRING &&
                strcmp(static_cast<char*>(k->body.p), key) == 0)
                return e;
        }
    }
    return nullptr;
}

// Null, pairs and the shared constants pass through unchanged. For a pair the count field would be
// part of its first pointer, so writing to it would corrupt the list.
ufw_value* ufw_value_ref(ufw_value* v) {
    if (is_atom(v) && v->head.atom.refcount != -1) {
        // One more reference would wrap the 16-bit count to a negative number, so the process
        // stops at 32767.
        if (v->head.atom.refcount == INT16_MAX) ufw_fatal("VAL: reference count overflow\n");
        ++v->head.atom.refcount;
    }
    return v;
}

// Lowers the count without freeing. Shared constants give -1; null, pairs and atoms already at 0
// give 0; otherwise the new count comes back. ufw_value_release relies on 0 meaning that the atom
// can go.
int ufw_value_unref(ufw_value* v) {
    if (!is_atom(v)) return 0;
    if (v->head.atom.refcount == -1) return -1;
    if (v->head.atom.refcount == 0) return 0;
    return --v->head.atom.refcount;
}

// Pairs have no count, so their cells are freed at once and a list must have exactly one owner.
// Atoms merely lose a reference and are destroyed when none is left. Null does nothing.
void ufw_value_release(ufw_value* v) {
    while (v) {
        if (ufw_value_is_pair(v)) {
            ufw_value* rest = v->body.rest;
            ufw_value_release(v->head.first);
            ufw_free(v);
            v = rest;  // iterate along the chain so long lists do not recurse deeply
            continue;
        }
        // Non-zero means that others still hold the atom, or -1 for a shared constant. A fresh
        // atom at 0 goes on and is freed.
        if (ufw_value_unref(v) != 0) return;
        int kind = v->head.atom.kind;
        if (kind == UFW_KIND_STRING)
            ufw_free(v->body.p);
        else if (kind > 6 && kind < 64 && g_kinds[kind / 2].del)
            g_kinds[kind / 2].del(v->body.p);
        ufw_free(v);
        return;
    }
}

// Lists are printed in brackets with spaces between elements, nested ones by recursion. Strings
// appear without quotes, so the string 3 and the int 3 look alike.
void ufw_value_print(FILE* stream, const ufw_value* v) {
    if (!v) {
        fputs("[null]", stream);
        return;
    }
    if (ufw_value_is_pair(v)) {
        fputc('(', stream);
        for (const ufw_value* l = v; l && ufw_value_is_pair(l); l = l->body.rest) {
            ufw_value_print(stream, l->head.first);
            if (l->body.rest) fputc(' ', stream);
        }
        fputc(')', stream);
        return;
    }
    switch (v->head.atom.kind) {
        case UFW_KIND_INT:
            fprintf(stream, "%d", v->body.i);
            break;
        case UFW_KIND_FLOAT:
            fprintf(stream, "%f", static_cast<double>(v->body.f));
            break;
        case UFW_KIND_STRING:
            fputs(static_cast<char*>(v->body.p), stream);
            break;
        default: {
            const char* name = ufw_kind_name(v->head.atom.kind);
            fprintf(stream, "[Val %s %p]", name ? name : "", v->body.p);
        }
    }
}

// Finds the index of key in an array sorted in the order cmp defines, or -1. With equal entries,
// whichever the halving meets first is returned. For n = 0 the loop does not run.
int ufw_bsearch(const void* key, const void* base, int n, size_t size,
                int (*cmp)(const void* key, const void* entry)) {
    int lo = 0, hi = n - 1;
    auto* bytes = static_cast<const unsigned char*>(base);
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        const void* entry;
        // Each entry must begin with a pointer, and it is this pointer that cmp receives, not the
        // entry's address. memcpy reads it without assuming alignment.
        memcpy(&entry, bytes + static_cast<size_t>(mid) * size, sizeof(entry));
        int c = cmp(key, entry);
        if (c == 0) return mid;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

// Values outside 0 to 19 are clamped, so 25 gives the constant 19 and -3 gives 0. Check the range
// first where the exact number matters.
ufw_value* ufw_const_int(int n) {
    return &g_const_ints[n < 0 ? 0 : n > 19 ? 19 : n];
}
ufw_value* ufw_const_string(int n) {
    return &g_const_strings[n < 0 ? 0 : n > 19 ? 19 : n];
}

// ---------------------------------------------------------------- feature sets

ufw_featset* ufw_featset_new(void) {
    return ufw_featset_new_in(nullptr);
}

// Stores the context in the set without using it for the allocation.
ufw_featset* ufw_featset_new_in(void* context) {
    auto* s = static_cast<ufw_featset*>(ufw_calloc(1, sizeof(ufw_featset)));
    s->context = context;
    return s;
}

// Releases one reference per value, so atoms held elsewhere survive. Names are not freed, because
// the set merely borrows them. The next entry is read before the current one goes.
void ufw_featset_delete(ufw_featset* set) {
    if (!set) return;
    ufw_featset_entry* e = set->head;
    while (e) {
        ufw_featset_entry* next = e->next;
        ufw_value_release(e->value);
        ufw_free(e);
        e = next;
    }
    ufw_free(set);
}

// A linear search by string comparison, so its cost grows with the set. A null set gives null, as
// a missing name does. The entry still belongs to the set.
ufw_featset_entry* ufw_featset_find(const ufw_featset* set, const char* name) {
    if (!set) return nullptr;
    for (ufw_featset_entry* e = set->head; e; e = e->next)
        if (strcmp(e->name, name) == 0) return e;
    return nullptr;
}

// Replaces the value under an existing name or adds a new entry in front. The set takes a
// reference, so a fresh atom needs no release by the caller. A null v changes nothing and returns
// the entry found, if there is one.
ufw_featset_entry* ufw_featset_put(ufw_featset* set, const char* name, ufw_value* v) {
    ufw_featset_entry* e = ufw_featset_find(set, name);
    if (!v) return e;
    if (e) {
        // The new reference is taken before the old one is dropped. In the other order, storing
        // the same atom again could free it while it is being put in.
        ufw_value_ref(v);
        ufw_value_release(e->value);
        e->value = v;
        return e;
    }
    e = static_cast<ufw_featset_entry*>(ufw_calloc(1, sizeof(ufw_featset_entry)));
    // The pointer is kept, not the text, so the name must live as long as the entry: a literal, or
    // a string owned by something that outlives the set.
    e->name = name;
    e->value = ufw_value_ref(v);
    e->next = set->head;
    set->head = e;
    return e;
}

ufw_featset_entry* ufw_featset_put_string(ufw_featset* set, const char* name, const char* text) {
    return ufw_featset_put(set, name, ufw_value_new_string(text));
}
ufw_featset_entry* ufw_featset_put_float(ufw_featset* set, const char* name, float f) {
    return ufw_featset_put(set, name, ufw_value_new_float(f));
}
ufw_featset_entry* ufw_featset_put_int(ufw_featset* set, const char* name, int i) {
    return ufw_featset_put(set, name, ufw_value_new_int(i));
}
// The set takes over set2, which is deleted when the last reference to the wrapping value goes.
ufw_featset_entry* ufw_featset_put_features(ufw_featset* set, const char* name, ufw_featset* set2) {
    return ufw_featset_put(set, name, ufw_value_new_features(set2));
}

// Borrows the value without raising its count. Take a reference if it must survive a later put or
// remove under this name.
ufw_value* ufw_featset_lookup(const ufw_featset* set, const char* name) {
    ufw_featset_entry* e = ufw_featset_find(set, name);
    return e ? e->value : nullptr;
}

int ufw_featset_has(const ufw_featset* set, const char* name) {
    return ufw_featset_find(set, name) != nullptr;
}

// A missing name reaches the accessor as null and ends the process, so use the getters with a
// default for optional features. This holds for the float, int and features getters too.
const char* ufw_featset_get_string(const ufw_featset* set, const char* name) {
    return ufw_value_string(ufw_featset_lookup(set, name));
}
float ufw_featset_get_float(const ufw_featset* set, const char* name) {
    return ufw_value_to_float(ufw_featset_lookup(set, name));
}
int ufw_featset_get_int(const ufw_featset* set, const char* name) {
    return ufw_value_to_int(ufw_featset_lookup(set, name));
}
ufw_featset* ufw_featset_get_features(const ufw_featset* set, const char* name) {
    return ufw_value_features(ufw_featset_lookup(set, name));
}

// The default comes back as given, without a new reference.
ufw_value* ufw_featset_lookup_or(const ufw_featset* set, const char* name, ufw_value* def) {
    ufw_value* v = ufw_featset_lookup(set, name);
    return v ? v : def;
}
// The default covers a missing name only. A value that is present but not a string still ends the
// process.
const char* ufw_featset_get_string_or(const ufw_featset* set, const char* name, const char* def) {
    ufw_value* v = ufw_featset_lookup(set, name);
    return v ? ufw_value_string(v) : def;
}
float ufw_featset_get_float_or(const ufw_featset* set, const char* name, float def) {
    ufw_value* v = ufw_featset_lookup(set, name);
    return v ? ufw_value_to_float(v) : def;
}
int ufw_featset_get_int_or(const ufw_featset* set, const char* name, int def) {
    ufw_value* v = ufw_featset_lookup(set, name);
    return v ? ufw_value_to_int(v) : def;
}
ufw_featset* ufw_featset_get_features_or(const ufw_featset* set, const char* name,
                                         ufw_featset* def) {
    ufw_value* v = ufw_featset_lookup(set, name);
    return v ? ufw_value_features(v) : def;
}

// Walks the links rather than the entries, so removing the first entry needs no special case. The
// entry is detached but not freed, which leaves take and remove to treat the value differently.
static ufw_featset_entry* unlink_entry(ufw_featset* set, const char* name) {
    if (!set) return nullptr;
    for (ufw_featset_entry** pe = &set->head; *pe; pe = &(*pe)->next) {
        if (strcmp((*pe)->name, name) == 0) {
            ufw_featset_entry* e = *pe;
            *pe = e->next;
            return e;
        }
    }
    return nullptr;
}

// The count stays as it was, so the caller must release the value in the end. Null means that the
// name was not there.
ufw_value* ufw_featset_take(ufw_featset* set, const char* name) {
    ufw_featset_entry* e = unlink_entry(set, name);
    if (!e) return nullptr;
    ufw_value* v = e->value;  // the caller inherits the set's reference
    ufw_free(e);
    return v;
}

// Drops the set's reference, so a value held by nobody else is destroyed. Returns 1 if the name
// was there, otherwise 0.
int ufw_featset_remove(ufw_featset* set, const char* name) {
    ufw_featset_entry* e = unlink_entry(set, name);
    if (!e) return 0;
    ufw_value_release(e->value);
    ufw_free(e);
    return 1;
}

int ufw_featset_count(const ufw_featset* set) {
    int n = 0;
    for (ufw_featset_entry* e = set ? set->head : nullptr; e; e = e->next) ++n;
    return n;
}

// Copies list cells, so both sets can free their lists, but shares atoms and name pointers. A
// nested feature set is an atom, so it is shared, not duplicated. Names already in the target get
// the source's value. Returns the number of source entries visited, replacements included.
int ufw_featset_copy_into(const ufw_featset* from, ufw_featset* to) {
    int n = 0;
    // Into an empty set no name can be present yet: entries go in without a search, in the
    // order the puts would give.
    const bool fresh = to->head == nullptr;
    for (ufw_featset_entry* e = from ? from->head : nullptr; e; e = e->next, ++n) {
        ufw_value* v = ufw_value_copy_lists(e->value);
        // A null value also takes the slow path, where the put ignores it, so no entry with a null
        // value is created.
        if (!fresh || !v) {
            ufw_featset_put(to, e->name, v);
            continue;
        }
        auto* entry = static_cast<ufw_featset_entry*>(ufw_calloc(1, sizeof(ufw_featset_entry)));
        entry->name = e->name;
        entry->value = ufw_value_ref(v);
        // Adding in front reverses the order: a source running a, b, c gives a target running c,
        // b, a.
        entry->next = to->head;
        to->head = entry;
    }
    return n;
}

// Writes one line per entry, newest first. Lists and the remaining kinds show just an address, not
// their contents.
void ufw_featset_print(FILE* stream, const ufw_featset* set) {
    for (ufw_featset_entry* e = set ? set->head : nullptr; e; e = e->next) {
        const ufw_value* v = e->value;
        switch (ufw_value_kind(v)) {
            case UFW_KIND_STRING:
                fprintf(stream, "%s %s\n", e->name, ufw_value_string(v));
                break;
            case UFW_KIND_INT:
                fprintf(stream, "%s %d\n", e->name, v->body.i);
                break;
            case UFW_KIND_FLOAT:
                fprintf(stream, "%s %f\n", e->name, static_cast<double>(v->body.f));
                break;
            default:
                fprintf(stream, "%s %p\n", e->name, ufw_value_is_pair(v) ? (void*)v : v->body.p);
        }
    }
}

}  // extern "C"
