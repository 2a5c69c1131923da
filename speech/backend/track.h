// Pitch-synchronous tracks: a unit's audio as frames of one pitch period each, and the
// frame-wise operations behind every prosody change and join.
#pragma once

#include <cstdint>
#include <cstdio>

#include "ufw_value.h"

extern "C" {

struct track {
    int32_t needs_pitchmarks;  // 1: three coarse frames whose middle one is still to be cut
    int32_t sample_rate;
    int32_t num_frames;
    uint32_t* ends;    // cumulative end of each frame
    int16_t** frames;  // owned sample buffers, frame i holds end[i] - end[i-1] samples
};

track* track_new(void);
void track_free(track* t);
void track_free_payload(void* payload);
void track_resize(track* t, int num_frames);
int track_frame_start(const track* t, int i);
int track_frame_length(const track* t, int i);
int track_span(const track* t, int first, int last);
int track_frame_at(const track* t, int position);
int16_t* track_frame_copy(const track* t, int i);
void track_frame_resize(track* t, int i, int length);
track* track_copy(const track* t);
track* track_sub(const track* t, int first, int last);
ufw_value* track_value(track* t);
track* track_of(const ufw_value* v);
void track_print(FILE* stream, const track* t);

// The join window: 1 at i = 0 falling to 0 at i = n.
float crossfade_window(int i, int n);
int crossfade(int16_t* dest, int m, const int16_t* source, int n);
void track_insert_silence(track* t, int r, int length);
float track_stretch(track* t, int first, int last, float factor);
int track_stretch_to(track* t, int first, int last, int target);
float track_pitch_scale(track* t, int first, int last, float factor);
void track_amplify(track* t, int first, int end, float gain);
void track_compress(track* t, int first, int end, float factor);
track* track_find_pitchmarks(track* t);
void soft_clip(track* t, int first, int last, float limit);

}  // extern "C"
