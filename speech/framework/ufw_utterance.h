// Items, relations and utterances: the shared structure every module reads and writes.
#pragma once

#include <cstdio>

#include "ufw_value.h"

extern "C" {

// Declared ahead because an item points at its relation and a relation at its utterance, before
// either struct is defined.
struct ufw_relation;
struct ufw_utterance;

// The part of an item that several items can share. Items whose contents pointers are equal see
// one feature set, so a feature changed through one of them shows through the others. The
// relations set leads from a relation's name to the item that stands for these contents there.
struct ufw_item_contents {
    ufw_featset* features;
    ufw_featset* relations;  // relation name -> "item" value
    int holders;             // items pointing here, reachable through relations or not
};

// One node in one relation. It carries only links and a pointer to its contents, so the same
// contents can sit at different places in several relations. The links are plain pointers without
// a count, so unlinking a node means mending its neighbours as well.
struct ufw_item {
    ufw_item_contents* contents;
    ufw_relation* relation;
    ufw_item* next;
    ufw_item* prev;
    ufw_item* up;
    ufw_item* down;
};

// Keeping both head and tail gives access to either end without a walk, so code that adds or
// removes an end item has to update them. The utterance pointer leads back to the utterance and
// holds no count.
struct ufw_relation {
    char* name;
    ufw_featset* features;
    ufw_utterance* utterance;
    ufw_item* head;
    ufw_item* tail;
};

// Features, ffuncs and relations are three separate name spaces, so one name can occur in each
// without a clash. As feature sets they are searched linearly by string comparison.
struct ufw_utterance {
    ufw_featset* features;
    ufw_featset* ffuncs;
    ufw_featset* relations;
    void* context;
};

// Both function types can travel as values, under UFW_KIND_UTTFUNC and UFW_KIND_ITEMFUNC. The kind
// table starts with no delete function for these, since a function pointer owns nothing.
typedef ufw_utterance* (*ufw_uttfunc)(ufw_utterance*);
typedef ufw_value* (*ufw_itemfunc)(ufw_item*);

ufw_item* ufw_item_following(const ufw_item* item);
ufw_item* ufw_item_preceding(const ufw_item* item);
ufw_item* ufw_item_parent(const ufw_item* item);
ufw_item* ufw_item_first_daughter(const ufw_item* item);
ufw_item* ufw_item_last_daughter(const ufw_item* item);
ufw_item* ufw_item_nth_daughter(const ufw_item* item, int n);
ufw_item* ufw_item_as(const ufw_item* item, const char* relation);
ufw_featset* ufw_item_features(const ufw_item* item);
ufw_utterance* ufw_item_utterance(const ufw_item* item);
int ufw_item_equal(const ufw_item* a, const ufw_item* b);

void ufw_item_put_string(ufw_item* item, const char* name, const char* text);
void ufw_item_put_float(ufw_item* item, const char* name, float f);
void ufw_item_put_int(ufw_item* item, const char* name, int i);
void ufw_item_put_value(ufw_item* item, const char* name, ufw_value* v);
const char* ufw_item_get_string(const ufw_item* item, const char* name);
float ufw_item_get_float(const ufw_item* item, const char* name);
int ufw_item_get_int(const ufw_item* item, const char* name);
ufw_value* ufw_item_feature(const ufw_item* item, const char* name);
int ufw_item_has_feature(const ufw_item* item, const char* name);
int ufw_item_remove_feature(ufw_item* item, const char* name);

ufw_item* ufw_item_new(ufw_relation* relation, ufw_item* other);
ufw_item* ufw_relation_add_item(ufw_relation* relation, ufw_item* other);
ufw_item* ufw_relation_prepend_item(ufw_relation* relation, ufw_item* other);
ufw_item* ufw_item_append(ufw_item* item, ufw_item* other);
ufw_item* ufw_item_prepend(ufw_item* item, ufw_item* other);
ufw_item* ufw_item_add_daughter(ufw_item* item, ufw_item* other);
void ufw_item_contents_set(ufw_item* item, ufw_item* other);
void ufw_item_delete(ufw_item* item);

ufw_relation* ufw_relation_new(const char* name, ufw_utterance* utterance);
ufw_item* ufw_relation_first(const ufw_relation* r);
ufw_item* ufw_relation_last(const ufw_relation* r);
const char* ufw_relation_name(const ufw_relation* r);
void ufw_relation_delete(ufw_relation* r);

ufw_utterance* ufw_utterance_new(void);
void ufw_utterance_delete(ufw_utterance* u);
// Has the shape of ufw_kind_delete_fn and sits in the kind table for utterances: releasing the
// last reference to an utterance value calls it with the wrapped pointer.
void ufw_utterance_delete_payload(void* payload);
ufw_relation* ufw_utterance_add_relation(ufw_utterance* u, const char* name);
ufw_relation* ufw_utterance_relation(const ufw_utterance* u, const char* name);
int ufw_utterance_has_relation(const ufw_utterance* u, const char* name);
int ufw_utterance_remove_relation(ufw_utterance* u, const char* name);
// Files relation old_name under new_name (a caller's literal) and renames the relation itself,
// keeping the items' contents pointing at it under the new name.
ufw_relation* ufw_utterance_rename_relation(ufw_utterance* u, const char* old_name,
                                            const char* new_name);
ufw_featset* ufw_utterance_take_metrics(ufw_utterance* u);

ufw_value* ufw_value_new_utterance(ufw_utterance* u);
// The kind table starts with no delete function for relations and items, so releasing a value of
// these kinds frees the wrapper and leaves the relation or item alone. An utterance value, in
// contrast, takes its utterance along.
ufw_value* ufw_value_new_relation(ufw_relation* r);
ufw_value* ufw_value_new_item(ufw_item* item);
ufw_value* ufw_value_new_itemfunc(ufw_itemfunc f);
ufw_value* ufw_value_new_uttfunc(ufw_uttfunc f);
ufw_utterance* ufw_value_utterance(const ufw_value* v);
ufw_relation* ufw_value_relation(const ufw_value* v);
ufw_item* ufw_value_item(const ufw_value* v);
ufw_itemfunc ufw_value_itemfunc(const ufw_value* v);
ufw_uttfunc ufw_value_uttfunc(const ufw_value* v);

void ufw_item_dump(FILE* stream, const ufw_item* item, const char* prefix);
void ufw_item_dump_chain(FILE* stream, const ufw_item* item);
void ufw_utterance_dump_relations(FILE* stream, const ufw_utterance* u);

}  // extern "C"
