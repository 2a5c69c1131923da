// Join costs between two recordings of one phone, one function per phone class, computed in
// integer arithmetic from the units' duration, voicing, pitch and spectral join features.
#pragma once

#include <cstdint>

#include "tts_plugin.h"
#include "ufw_language.h"
#include "voxdb.h"

extern "C" {

enum : uint32_t { JOIN_COST_ABOVE_BOUND = 1000000 };

typedef uint32_t (*join_cost_func)(const voxdb_unit* a, const voxdb_unit* b, uint32_t bound);

uint32_t conc_cost_vowel(const voxdb_unit* a, const voxdb_unit* b, uint32_t bound);
uint32_t conc_cost_plosive_unvoiced(const voxdb_unit* a, const voxdb_unit* b, uint32_t bound);
uint32_t conc_cost_plosive_voiced(const voxdb_unit* a, const voxdb_unit* b, uint32_t bound);
uint32_t conc_cost_trill(const voxdb_unit* a, const voxdb_unit* b, uint32_t bound);
uint32_t conc_cost_glide(const voxdb_unit* a, const voxdb_unit* b, uint32_t bound);
uint32_t conc_cost_unvoiced(const voxdb_unit* a, const voxdb_unit* b, uint32_t bound);
uint32_t conc_cost_voiced(const voxdb_unit* a, const voxdb_unit* b, uint32_t bound);

// The terms shared by the family, exposed for the tests.
uint32_t join_duration_term(const voxdb_unit* a, const voxdb_unit* b);
uint32_t join_voicing_term(const voxdb_unit* a, const voxdb_unit* b);
uint32_t join_spectral_term(const voxdb_unit* a, const voxdb_unit* b);

void join_costs_register(ufw_featset* voice);
int voice_setup_language_and_costs(tts_voice_holder voice, const ufw_language* table,
                                   tts_langdat_lookup_fn callback);
ufw_value* join_cost_func_value(join_cost_func f);
join_cost_func join_cost_func_of(const ufw_value* v);

}  // extern "C"
