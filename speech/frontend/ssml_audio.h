// SSML audio elements: time values, fetching and decoding the sound (once per document), the
// host's attribute callback, and clipping, gain, rate change and repetition of a copy.
#pragma once

#include <cstdint>

#include "ssml_document.h"
#include "ufw_wave.h"

extern "C" {

// Handed to the host's audio-attributes function, which may change any field.
struct ssml_audio_attributes {
    const char* src;
    const char* resolved_src;
    const char* base_uri;
    int32_t has_clip_begin;
    float clip_begin;
    int32_t has_clip_end;
    float clip_end;
    int32_t has_sound_level;
    float sound_level;
    int32_t has_speed;
    float speed;
    int32_t has_repeat_count;
    float repeat_count;
    int32_t has_repeat_dur;
    float repeat_dur;
};

}  // extern "C"

// Clips recorded at rates outside this range are not played.
constexpr int32_t SSML_AUDIO_MIN_RATE = 1000;
constexpr int32_t SSML_AUDIO_MAX_RATE = 192000;

float ssml_time_value(ssml_document* d, const ssml_node* element, const char* attribute);
// 1 decoded (in the cache), 0 failed (the content is spoken instead), -1 aborted by the host.
int ssml_audio_fetch(ssml_document* d, ssml_node* element);
// Transforms a copy of the cached wave; false when the element is to be skipped because the
// document's sound budget is spent.
bool ssml_audio_process(ssml_document* d, const ssml_node* element, ufw_wave* wave);
