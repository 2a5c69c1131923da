// Items with shared contents, relations of items, and utterances of relations.
#include "ufw_utterance.h"

#include <cstdlib>
#include <cstring>

#include "ufw_support.h"

namespace {

ufw_item_contents* contents_new() {
    auto* c = static_cast<ufw_item_contents*>(ufw_calloc(1, sizeof(ufw_item_contents)));
    c->features = ufw_featset_new();
    c->relations = ufw_featset_new();
    return c;
}

// Drops item's entry from its contents; frees the contents when no relation holds them and no
// item still points at them (an item displaced from its entry by a later one of the same
// relation keeps its contents until it goes too).
void contents_unref(ufw_item* item) {
    ufw_item_contents* c = item->contents;
    if (!c) return;
    ufw_value* mine = ufw_featset_lookup(c->relations, item->relation->name);
    if (mine && ufw_value_item(mine) == item)
        ufw_featset_remove(c->relations, item->relation->name);
    --c->holders;
    if (ufw_featset_count(c->relations) == 0 && c->holders == 0) {
        ufw_featset_delete(c->features);
        ufw_featset_delete(c->relations);
        ufw_free(c);
    }
    item->contents = nullptr;
}

// Whether other (an item to share contents with) already has an item in relation r.
bool already_in(const ufw_relation* r, const ufw_item* other) {
    return other && ufw_item_as(other, r->name) != nullptr;
}

}  // namespace

extern "C" {

ufw_item* ufw_item_following(const ufw_item* item) {
    return item ? item->next : nullptr;
}
ufw_item* ufw_item_preceding(const ufw_item* item) {
    return item ? item->prev : nullptr;
}

ufw_item* ufw_item_parent(const ufw_item* item) {
    if (!item) return nullptr;
    while (item->prev) item = item->prev;
    return item->up;
}

ufw_item* ufw_item_first_daughter(const ufw_item* item) {
    return item ? item->down : nullptr;
}

ufw_item* ufw_item_last_daughter(const ufw_item* item) {
    ufw_item* d = ufw_item_first_daughter(item);
    while (d && d->next) d = d->next;
    return d;
}

ufw_item* ufw_item_nth_daughter(const ufw_item* item, int n) {
    ufw_item* d = ufw_item_first_daughter(item);
    for (int i = 0; d && i < n; ++i) d = d->next;
    return n < 0 ? nullptr : d;
}

ufw_item* ufw_item_as(const ufw_item* item, const char* relation) {
    if (!item || !item->contents) return nullptr;
    ufw_value* v = ufw_featset_lookup(item->contents->relations, relation);
    return v ? ufw_value_item(v) : nullptr;
}

ufw_featset* ufw_item_features(const ufw_item* item) {
    return item ? item->contents->features : nullptr;
}

ufw_utterance* ufw_item_utterance(const ufw_item* item) {
    return item && item->relation ? item->relation->utterance : nullptr;
}

int ufw_item_equal(const ufw_item* a, const ufw_item* b) {
    if (a == b) return 1;
    return a && b && a->contents == b->contents;
}

void ufw_item_put_string(ufw_item* item, const char* name, const char* text) {
    ufw_featset_put_string(item->contents->features, name, text);
}
void ufw_item_put_float(ufw_item* item, const char* name, float f) {
    ufw_featset_put_float(item->contents->features, name, f);
}
void ufw_item_put_int(ufw_item* item, const char* name, int i) {
    ufw_featset_put_int(item->contents->features, name, i);
}
void ufw_item_put_value(ufw_item* item, const char* name, ufw_value* v) {
    ufw_featset_put(item->contents->features, name, v);
}
const char* ufw_item_get_string(const ufw_item* item, const char* name) {
    return ufw_featset_get_string(item->contents->features, name);
}
float ufw_item_get_float(const ufw_item* item, const char* name) {
    return ufw_featset_get_float(item->contents->features, name);
}
int ufw_item_get_int(const ufw_item* item, const char* name) {
    return ufw_featset_get_int(item->contents->features, name);
}
ufw_value* ufw_item_feature(const ufw_item* item, const char* name) {
    return item ? ufw_featset_lookup(item->contents->features, name) : nullptr;
}
int ufw_item_has_feature(const ufw_item* item, const char* name) {
    return item && ufw_featset_has(item->contents->features, name);
}
int ufw_item_remove_feature(ufw_item* item, const char* name) {
    return ufw_featset_remove(item->contents->features, name);
}

void ufw_item_contents_set(ufw_item* item, ufw_item* other) {
    ufw_item_contents* c = other ? other->contents : contents_new();
    if (c == item->contents) return;
    contents_unref(item);
    item->contents = c;
    ++c->holders;
    ufw_featset_put(c->relations, item->relation->name, ufw_value_new_item(item));
}

ufw_item* ufw_item_new(ufw_relation* relation, ufw_item* other) {
    auto* item = static_cast<ufw_item*>(ufw_calloc(1, sizeof(ufw_item)));
    item->relation = relation;
    ufw_item_contents_set(item, other);
    return item;
}

ufw_item* ufw_relation_add_item(ufw_relation* r, ufw_item* other) {
    ufw_item* item = ufw_item_new(r, other);
    item->prev = r->tail;
    if (r->tail) r->tail->next = item;
    r->tail = item;
    if (!r->head) r->head = item;
    return item;
}

ufw_item* ufw_relation_prepend_item(ufw_relation* r, ufw_item* other) {
    ufw_item* item = ufw_item_new(r, other);
    item->next = r->head;
    if (r->head) r->head->prev = item;
    r->head = item;
    if (!r->tail) r->tail = item;
    return item;
}

ufw_item* ufw_item_append(ufw_item* item, ufw_item* other) {
    if (already_in(item->relation, other)) return other;
    ufw_item* n = ufw_item_new(item->relation, other);
    n->next = item->next;
    if (item->next) item->next->prev = n;
    n->prev = item;
    item->next = n;
    if (item->relation->tail == item) item->relation->tail = n;
    return n;
}

ufw_item* ufw_item_prepend(ufw_item* item, ufw_item* other) {
    if (already_in(item->relation, other)) return other;
    ufw_item* n = ufw_item_new(item->relation, other);
    n->prev = item->prev;
    if (item->prev) item->prev->next = n;
    if (item->up) {
        n->up = item->up;
        item->up->down = n;
        item->up = nullptr;
    }
    n->next = item;
    item->prev = n;
    if (item->relation->head == item) item->relation->head = n;
    return n;
}

ufw_item* ufw_item_add_daughter(ufw_item* item, ufw_item* other) {
    if (item->down) return ufw_item_append(ufw_item_last_daughter(item), other);
    if (already_in(item->relation, other)) return nullptr;
    ufw_item* n = ufw_item_new(item->relation, other);
    item->down = n;
    n->up = item;
    return n;
}

void ufw_item_delete(ufw_item* item) {
    if (!item) return;
    if (item->next) {
        item->next->up = item->up;
        item->next->prev = item->prev;
    }
    if (item->prev) item->prev->next = item->next;
    if (item->up) item->up->down = item->next;
    ufw_relation* r = item->relation;
    if (r->head == item) r->head = item->next;
    if (r->tail == item) r->tail = item->prev;
    for (ufw_item* d = item->down; d;) {
        ufw_item* next = d->next;
        d->up = nullptr;
        d->prev = nullptr;
        item->down = next;
        ufw_item_delete(d);
        d = next;
    }
    contents_unref(item);
    ufw_free(item);
}

ufw_relation* ufw_relation_new(const char* name, ufw_utterance* utterance) {
    auto* r = static_cast<ufw_relation*>(ufw_calloc(1, sizeof(ufw_relation)));
    r->name = ufw_strdup(name);
    r->features = ufw_featset_new_in(utterance ? utterance->context : nullptr);
    r->utterance = utterance;
    return r;
}

ufw_item* ufw_relation_first(const ufw_relation* r) {
    return r ? r->head : nullptr;
}
ufw_item* ufw_relation_last(const ufw_relation* r) {
    return r ? r->tail : nullptr;
}
const char* ufw_relation_name(const ufw_relation* r) {
    return r ? r->name : "NoName";
}

void ufw_relation_delete(ufw_relation* r) {
    if (!r) return;
    while (r->head) ufw_item_delete(r->head);
    ufw_featset_delete(r->features);
    ufw_free(r->name);
    ufw_free(r);
}

ufw_utterance* ufw_utterance_new(void) {
    auto* u = static_cast<ufw_utterance*>(ufw_calloc(1, sizeof(ufw_utterance)));
    u->features = ufw_featset_new();
    u->ffuncs = ufw_featset_new();
    u->relations = ufw_featset_new();
    return u;
}

void ufw_utterance_delete(ufw_utterance* u) {
    if (!u) return;
    ufw_featset_delete(u->features);
    u->features = nullptr;
    ufw_featset_delete(u->ffuncs);
    u->ffuncs = nullptr;
    for (ufw_featset_entry* e = u->relations->head; e; e = e->next)
        ufw_relation_delete(ufw_value_relation(e->value));
    ufw_featset_delete(u->relations);
    ufw_free(u);
}

void ufw_utterance_delete_payload(void* payload) {
    ufw_utterance_delete(static_cast<ufw_utterance*>(payload));
}

ufw_relation* ufw_utterance_add_relation(ufw_utterance* u, const char* name) {
    ufw_value* old = ufw_featset_lookup(u->relations, name);
    if (old) ufw_relation_delete(ufw_value_relation(old));
    ufw_relation* r = ufw_relation_new(name, u);
    ufw_featset_entry* e = ufw_featset_put(u->relations, name, ufw_value_new_relation(r));
    e->name = name;
    return r;
}

ufw_relation* ufw_utterance_relation(const ufw_utterance* u, const char* name) {
    ufw_value* v = ufw_featset_lookup(u->relations, name);
    if (!v) exit(-1);
    return ufw_value_relation(v);
}

int ufw_utterance_has_relation(const ufw_utterance* u, const char* name) {
    return ufw_featset_has(u->relations, name);
}

int ufw_utterance_remove_relation(ufw_utterance* u, const char* name) {
    ufw_value* v = ufw_featset_lookup(u->relations, name);
    if (!v) return 0;
    ufw_relation_delete(ufw_value_relation(v));
    return ufw_featset_remove(u->relations, name);
}

static void rekey_items(ufw_item* item, const char* key) {
    for (; item; item = item->next) {
        for (ufw_featset_entry* e = item->contents->relations->head; e; e = e->next)
            if (ufw_value_item(e->value) == item) e->name = key;
        rekey_items(item->down, key);
    }
}

ufw_relation* ufw_utterance_rename_relation(ufw_utterance* u, const char* old_name,
                                            const char* new_name) {
    ufw_utterance_remove_relation(u, new_name);
    ufw_featset_entry* e = ufw_featset_find(u->relations, old_name);
    if (!e) exit(-1);
    ufw_relation* r = ufw_value_relation(e->value);
    char* fresh = ufw_strdup(new_name);
    rekey_items(r->head, fresh);
    ufw_free(r->name);
    r->name = fresh;
    e->name = new_name;
    return r;
}

ufw_featset* ufw_utterance_take_metrics(ufw_utterance* u) {
    ufw_value* v = ufw_featset_lookup(u->features, "core_metrics");
    if (!v) return nullptr;
    ufw_featset* set = ufw_value_features(v);
    ufw_featset_entry** pe = &u->features->head;
    while (*pe && (*pe)->value != v) pe = &(*pe)->next;
    ufw_featset_entry* e = *pe;
    *pe = e->next;
    ufw_free(e);
    ufw_free(v);  // the value record alone; the caller now owns the set
    return set;
}

ufw_value* ufw_value_new_utterance(ufw_utterance* u) {
    return ufw_value_new_user(UFW_KIND_UTTERANCE, u);
}
ufw_value* ufw_value_new_relation(ufw_relation* r) {
    return ufw_value_new_user(UFW_KIND_RELATION, r);
}
ufw_value* ufw_value_new_item(ufw_item* item) {
    return ufw_value_new_user(UFW_KIND_ITEM, item);
}
ufw_value* ufw_value_new_itemfunc(ufw_itemfunc f) {
    return ufw_value_new_user(UFW_KIND_ITEMFUNC, reinterpret_cast<void*>(f));
}
ufw_value* ufw_value_new_uttfunc(ufw_uttfunc f) {
    return ufw_value_new_user(UFW_KIND_UTTFUNC, reinterpret_cast<void*>(f));
}
ufw_utterance* ufw_value_utterance(const ufw_value* v) {
    return static_cast<ufw_utterance*>(ufw_value_of_kind(v, UFW_KIND_UTTERANCE));
}
ufw_relation* ufw_value_relation(const ufw_value* v) {
    return static_cast<ufw_relation*>(ufw_value_of_kind(v, UFW_KIND_RELATION));
}
ufw_item* ufw_value_item(const ufw_value* v) {
    return static_cast<ufw_item*>(ufw_value_of_kind(v, UFW_KIND_ITEM));
}
ufw_itemfunc ufw_value_itemfunc(const ufw_value* v) {
    return reinterpret_cast<ufw_itemfunc>(ufw_value_of_kind(v, UFW_KIND_ITEMFUNC));
}
ufw_uttfunc ufw_value_uttfunc(const ufw_value* v) {
    return reinterpret_cast<ufw_uttfunc>(ufw_value_of_kind(v, UFW_KIND_UTTFUNC));
}

void ufw_item_dump(FILE* stream, const ufw_item* item, const char* prefix) {
    for (; item; item = item->next) {
        ufw_fprintf(stream, "%sITEM %p {\n", prefix, static_cast<const void*>(item));
        for (ufw_featset_entry* e = item->contents->features->head; e; e = e->next) {
            ufw_fprintf(stream, "%s\t%s => ", prefix, e->name);
            ufw_value_print(stream, e->value);
            ufw_fprintf(stream, "\n");
        }
        ufw_fprintf(stream, "%s\t---\n", prefix);
        for (ufw_featset_entry* e = item->contents->relations->head; e; e = e->next) {
            ufw_fprintf(stream, "%s\tR:%s => ", prefix, e->name);
            ufw_value_print(stream, e->value);
            ufw_fprintf(stream, "\n");
        }
        if (item->down) {
            char inner[255];
            snprintf(inner, sizeof inner, "%s\t\t", prefix);
            ufw_fprintf(stream, "%s\tdaughters {\n", prefix);
            ufw_item_dump(stream, item->down, inner);
            ufw_fprintf(stream, "%s\t}\n", prefix);
        }
        ufw_fprintf(stream, "%s}\n", prefix);
    }
}

void ufw_item_dump_chain(FILE* stream, const ufw_item* item) {
    ufw_item_dump(stream, item, "");
}

void ufw_utterance_dump_relations(FILE* stream, const ufw_utterance* u) {
    for (ufw_featset_entry* e = u->relations->head; e; e = e->next) {
        ufw_relation* r = ufw_value_relation(e->value);
        ufw_fprintf(stream, "*** RELATION: %s\n\n", r->name);
        ufw_item_dump(stream, r->head, "");
        if (e->next) ufw_fprintf(stream, "\n");
    }
}

}  // extern "C"
