// Unit blacklists: sorted unit indexes that selection never chooses, read from a text whose
// first line is the header and whose every further line is one index.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ufw_token.h"
#include "ufw_value.h"

extern "C" {

// An add-on's blacklist for one database: the database's name and key, and the array
// (count first, then the indexes ascending), owned by the add-on.
struct blacklist_entry {
    const char* dbname;
    uint32_t key;
    uint32_t* blacklist;
};

uint32_t* blacklist_parse(ufw_tokenstream* ts, char* message, size_t size);
uint32_t* blacklist_from_text(const char* text, char* message, size_t size);
uint32_t* blacklist_from_file(const char* path, char* message, size_t size);
void blacklist_free(uint32_t* blacklist);
ufw_value* blacklist_value(uint32_t* blacklist);
uint32_t* blacklist_of(const ufw_value* v);
void blacklist_attach(ufw_featset* voice, uint32_t* blacklist);
int blacklist_attach_if_match(const blacklist_entry* entry, ufw_featset* voice);
int blacklist_detach_if_match(const blacklist_entry* entry, ufw_featset* voice);
int blacklist_contains(const ufw_value* list, uint32_t unit);

}  // extern "C"
