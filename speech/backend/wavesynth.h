// Waveform generation: Unit items built token by token, units selected and rendered into 16-bit
// speech with pitch-synchronous joins and per-phone prosody changes, handed out piece by piece
// with position marks.
#pragma once

#include <cstdint>

#include "track.h"
#include "ufw_support.h"
#include "ufw_utterance.h"
#include "ufw_wave.h"
#include "unit_select.h"
#include "voxdb.h"

extern "C" {

// A segment mark (segment set, flag 0, first = where it starts), a token mark (token set,
// flag 1, first and last = the token's samples) or an end mark (token set, flag 0).
struct synth_mark {
    ufw_item* segment;
    ufw_item* token;
    int32_t flag;
    int32_t first;
    int32_t last;
};

struct wavesynth {
    voxdb_handle* handle;
    ufw_item* token_cursor;
    ufw_item* unit_cursor;
    ufw_wave* output;  // num_samples is the buffer's capacity
    int32_t ready;
    int32_t pending;
    int32_t total;
    ufw_array* marks;  // synth_mark records not yet handed out
    diphone_graph* graph;
    diphonedb* db;
    ufw_item* result_cursor;
    void* graph_buffers[2];
    int32_t graph_counts[2];
    ufw_item* first_new_unit;  // first Unit item of the latest chain built
};

ufw_wave* wavesynth_synth(ufw_utterance* u, int n, ufw_array** marks);
ufw_wave* wavesynth_take(wavesynth* ws, int n, ufw_array** marks);
void wavesynth_free(wavesynth* ws);
void wavesynth_free_payload(void* payload);
wavesynth* wavesynth_of(const ufw_value* v);
int wavesynth_append_track(wavesynth* ws, const track* t);
void wavesynth_append_samples(wavesynth* ws, const int16_t* samples, int n);
void unit_half_prosody(ufw_item* segment, track* t, int first, int* last, int first_sample,
                       int wanted, int protected_tail);
void unit_select(ufw_utterance* u);
ufw_item* token_first_segment(const ufw_item* token);

}  // extern "C"
