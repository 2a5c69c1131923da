// Voice databases: the file format's records, opening and registering a database in a voice,
// per-stream handles and the reading of one unit's audio into a track.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "track.h"
#include "ufw_value.h"

extern "C" {

enum { VOXDB_HEADER_SIZE = 104, VOXDB_MAX_SECTIONS = 12, VOXDB_SECTION_TYPES = 12 };

struct voxdb_header {
    char magic[4];
    char name[32];
    uint32_t sample_rate;
    uint32_t codec;
    uint32_t key;
    uint32_t word48;     // section-table version, or offset of section 1
    uint32_t word52;     // section count, or size of section 1
    uint32_t fixed[12];  // offset and size of sections 2 to 7 in the fixed layout
};

struct voxdb_section {
    uint32_t type;
    uint32_t offset;
    uint32_t size;
};

struct voxdb_unit_audio {
    uint32_t offset;
    uint32_t size;
};

struct diphone_entry {
    char name[12];
    uint32_t first;
    uint32_t count;
};

struct voxdb_unit {
    uint16_t duration;  // milliseconds
    uint8_t names[5];   // string-table indexes: two before, one before, this, one after, two after
    uint8_t syl_pos;    // low nibble forwards from 1, high nibble backwards
    int16_t j8;
    uint16_t j10;
    int16_t j12;
    uint16_t j14;
    uint8_t spectrum[16];
    uint32_t context;  // offset of the unit's context blob in section 6
};
static_assert(sizeof(voxdb_unit) == 36, "unit entries are 36 bytes in the file");
static_assert(sizeof(diphone_entry) == 20, "diphone entries are 20 bytes in the file");

struct voxdb;
struct voxdb_handle;
typedef int (*voxdb_open_hook)(voxdb_handle* h);
typedef void (*voxdb_free_hook)(voxdb_handle* h);
typedef track* (*voxdb_record_hook)(voxdb_handle* h, const uint8_t* record, size_t size);
typedef int (*voxdb_block_hook)(voxdb_handle* h, const uint8_t* block, size_t size, int skip,
                                int16_t* output, int count);

// An opened database. Every section is held in its own aligned buffer read from the file.
struct voxdb {
    char* path;
    char* name;
    uint64_t file_size;
    int32_t sample_rate;
    uint32_t key;
    uint32_t codec;
    uint8_t* sections[VOXDB_SECTION_TYPES];  // index = section type; NULL when absent
    uint32_t section_sizes[VOXDB_SECTION_TYPES];
    int num_units_audio;  // section 1 size / 8
    int decode_margin;
    voxdb_open_hook open_state;
    voxdb_free_hook free_state;
    voxdb_record_hook decode_record;
    voxdb_block_hook decode_block;
};

struct zdur_cart;

struct diphonedb {
    char* name;
    uint32_t key;
    int num_diphones;
    const diphone_entry* diphones;
    const uint32_t* candidates;
    const voxdb_unit* units;
    const uint8_t* contexts;
    const char (*strings)[32];
    voxdb* db;
    int num_strings;
    int content_index;
    // Sizes the reader checked every reference against.
    int num_candidates;
    int num_units;
    uint32_t contexts_size;
    zdur_cart* duration_model;  // built from sections 8 to 10 when the voice had none
};

struct voxdb_handle {
    voxdb* db;
    FILE* file;
    void* state;
};

FILE* voxdb_read_header(const char* path, voxdb_header* header, voxdb_section** sections,
                        int* count);
voxdb* voxdb_open(const char* path);
void voxdb_close(voxdb* db);
diphonedb* voxdb_register(ufw_featset* voice, const char* path);
int voxdb_name_matches(const char* voice_name, const char* db_name);
char* voxdb_name_base(const char* name);
char* voxdb_read_name(const char* path);
ufw_value* diphonedb_value(diphonedb* record);
diphonedb* diphonedb_of(const ufw_value* v);
void diphonedb_free(diphonedb* record);
void diphonedb_free_payload(void* payload);
int diphonedb_find(const diphonedb* record, const char* name);
voxdb_handle* voxdb_handle_open(voxdb* db);
void voxdb_handle_close(voxdb_handle* h);
track* voxdb_fetch_unit(voxdb_handle* h, int index);
int voxdb_unit_needs_pitchmarks(const voxdb* db, const track* t);

// Stored-unit decoders, installed by codec when a database opens.
int voxdb_install_codec(voxdb* db);
track* decode_pcm_unit(voxdb_handle* h, const uint8_t* record, size_t size);
int vorbis_state_open(voxdb_handle* h);
void vorbis_state_free(voxdb_handle* h);
track* vorbis_decode_unit(voxdb_handle* h, const uint8_t* record, size_t size);

}  // extern "C"
