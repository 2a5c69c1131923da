// 16-bit PCM waves, RIFF/WAVE and headerless files, and the polyphase sample-rate converter.
#pragma once

#include <cstdint>
#include <cstdio>

#include "ufw_value.h"

extern "C" {

// Declares a 16-bit sample record, the functions that build, convert, load and save it, and the
// state of a sample-rate converter. A wave owns its samples buffer, which ufw_wave_free releases
// with the record. Loaders and savers return 0 on success and a negative value on failure. A
// converter is fed with ufw_rateconv_in, drained with ufw_rateconv_out, flushed once the input
// ends, drained again and then freed.
struct ufw_wave {
    const char* type;
    int32_t sample_rate;
    int32_t num_samples;
    int32_t num_channels;
    // Holds num_samples * num_channels values, so a stereo wave of 100 samples has 200.
    int16_t* samples;
};

ufw_wave* ufw_wave_new(void);
void ufw_wave_free(ufw_wave* w);
void ufw_wave_free_payload(void* payload);
void ufw_wave_resize(ufw_wave* w, int n, int channels);
ufw_wave* ufw_wave_append(ufw_wave* a, const ufw_wave* b);
ufw_wave* ufw_wave_copy(const ufw_wave* w);
void ufw_wave_rescale(ufw_wave* w, float factor);
void ufw_wave_resample(ufw_wave* w, int new_rate);
int ufw_wave_load_riff(ufw_wave* w, FILE* stream);
int ufw_wave_load_file(ufw_wave* w, const char* path);
int ufw_wave_load_raw(ufw_wave* w, FILE* stream, const char* byte_order, int rate);
int ufw_wave_load_raw_file(ufw_wave* w, const char* path, const char* byte_order, int rate);
int ufw_wave_save_raw(const ufw_wave* w, FILE* stream);
int ufw_wave_save_riff(const ufw_wave* w, FILE* stream);
int ufw_wave_save_riff_file(const ufw_wave* w, const char* path);
int ufw_wave_save_file(const ufw_wave* w, const char* path, const char* type);
int ufw_riff_chunk_skippable(const char* id);
void ufw_swap_samples(int16_t* samples, int n);
ufw_value* ufw_value_new_wave(ufw_wave* w);
ufw_wave* ufw_value_wave(const ufw_value* v);

struct ufw_rateconv {
    int channels;
    int up;
    int down;
    double gain;
    int lag;
    int32_t* input;
    int32_t* output;
    int32_t* coefficients;
    int insize;
    int outsize;
    int incount;
    int len;
    double fsin;
    double fgk;
    double fgg;
    int inbaseidx;
    int inoffset;
    int cycctr;
    int outidx;
};

ufw_rateconv* ufw_rateconv_new(int up, int down, int channels);
// Returns how many values it took, which may be fewer than n; ufw_wave_resample stops feeding at 0
// or less.
int ufw_rateconv_in(ufw_rateconv* c, const int16_t* samples, int n);
int ufw_rateconv_out(ufw_rateconv* c, int16_t* out, int max);
void ufw_rateconv_flush(ufw_rateconv* c);
void ufw_rateconv_free(ufw_rateconv* c);

}  // extern "C"
