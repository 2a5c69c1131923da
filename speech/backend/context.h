// Context records: the phonetic and prosodic context of one phone, filled for targets from an
// utterance's Segment items and for database units from their stored blobs, and printed as
// HTS full-context labels. The field order and widths are shared with voice libraries.
#pragma once

#include <cstdint>
#include <cstdio>

#include "ufw_utterance.h"
#include "voxdb.h"

extern "C" {

struct context_record {
    float duration;  // seconds
    const char* name_pp;
    const char* name_p;
    const char* name;
    const char* name_n;
    const char* name_nn;
    uint8_t pos_in_syl_fw;
    uint8_t pos_in_syl_bw;
    uint8_t prev_syl_stress;
    uint8_t prev_syl_glottal_stop_pos;
    uint8_t prev_syl_num_phones;
    uint8_t syl_stress;
    uint8_t syl_glottal_stop_pos;
    uint8_t syl_num_phones;
    uint8_t syl_pos_in_word_fw;
    uint8_t syl_pos_in_word_bw;
    uint8_t syl_pos_in_phrase_fw;
    uint8_t syl_pos_in_phrase_bw;
    uint8_t stressed_syls_before;
    uint8_t stressed_syls_after;
    uint8_t dist_prev_stressed;
    uint8_t dist_next_stressed;
    const char* syl_vowel;
    uint8_t next_syl_stress;
    uint8_t next_syl_glottal_stop_pos;
    uint8_t next_syl_num_phones;
    const char* prev_word_gpos;
    uint8_t prev_word_num_syls;
    const char* word_gpos;
    uint8_t word_num_syls;
    uint8_t word_pos_in_phrase_fw;
    uint8_t word_pos_in_phrase_bw;
    const char* next_word_gpos;
    uint8_t next_word_num_syls;
    uint8_t prev_phrase_num_syls;
    uint8_t prev_phrase_num_words;
    uint8_t phrase_num_syls;
    uint8_t phrase_num_words;
    uint8_t phrase_pos_in_utt_fw;
    uint8_t phrase_pos_in_utt_bw;
    const char* endtone;
    uint8_t next_phrase_num_syls;
    uint8_t next_phrase_num_words;
    uint8_t prev_gpos_is_content;
    uint8_t gpos_is_content;
    uint8_t next_gpos_is_content;
    const char* ph_vc;
    const char* ph_cvox;
    const char* ph_ctype;
};

void context_record_from_segment(const ufw_item* segment, context_record* out);
void context_record_print_label(FILE* stream, const context_record* r);
void voxdb_unit_context(const diphonedb* db, const voxdb_unit* unit, context_record* out);

}  // extern "C"
