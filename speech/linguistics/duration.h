// Segment durations from a compact z-score tree or a general tree with per-phone statistics,
// and fixed pause lengths chosen by the phrase break before them.
#pragma once

#include <cstdint>

#include "ufw_utterance.h"

extern "C" {

struct zdur_stat {
    uint8_t name_index;  // 0xFF ends the array
    uint8_t unused;
    int16_t mean;    // milliseconds
    int16_t stddev;  // milliseconds
};

struct zdur_node {
    uint8_t question;  // 0xFF marks a leaf
    uint8_t operand;
    uint16_t branch;  // false branch of a question, or the leaf's z-score in thousandths (signed)
};

struct zdur_cart {
    const zdur_stat* stats;
    const char (*strings)[64];
    const zdur_node* nodes;
};

struct dur_stat {
    const char* phone;
    float mean;    // seconds
    float stddev;  // seconds
};

ufw_utterance* duration_module(ufw_utterance* u);
int16_t zdur_cart_predict(const zdur_cart* tree, const ufw_item* segment);
const dur_stat* dur_stats_lookup(const dur_stat* const* stats, const char* phone);
ufw_value* ufw_value_new_zdur_cart(const zdur_cart* tree);
const zdur_cart* ufw_value_zdur_cart(const ufw_value* v);
ufw_value* ufw_value_new_dur_stats(const dur_stat* const* stats);
const dur_stat* const* ufw_value_dur_stats(const ufw_value* v);

}  // extern "C"
