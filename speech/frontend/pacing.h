// Real-time pacing of delivered samples, iteration over the matches of a compiled pattern, and
// the hand-over of the tokens after a given token into a new utterance.
#pragma once

#include <pcre.h>

#include <cstdint>

#include "strarr.h"
#include "ufw_utterance.h"

extern "C" {

struct pacer {
    float speed_factor;
    int sample_rate;
    int64_t delivered;
    int64_t start_ms;  // 0 until started
};

pacer* pacer_new(float speed_factor, int sample_rate);
void pacer_free(pacer* p);
void pacer_start(pacer* p);
// The wait pacer_account would do after n more samples, in milliseconds (0 for none).
int64_t pacer_wait_ms(pacer* p, int n);
void pacer_account(pacer* p, int n);
void sleep_ms(int64_t n);

struct pattern_matcher {
    const pcre* pattern;
    const char* text;
    int length;
    int offset;
};

pattern_matcher* matcher_new(const pcre* pattern);
void matcher_free(pattern_matcher* m);
void matcher_reset(pattern_matcher* m, const char* text, int offset, int length);
int matcher_next(pattern_matcher* m, int* start, int* length);
string_array* matcher_all(pattern_matcher* m);

ufw_utterance* tokens_split_after(ufw_item* token);

}  // extern "C"
