// The case filter: drops a prediction that, raised to the reading's case, repeats an earlier one.
#include "wlf_state.h"

void wlfClearCaseFilter(wlf_state* state) {
    wlf_sys_memset(state->case_keys, 0, sizeof state->case_keys);
    wlf_sys_memset(state->case_buckets, 0, sizeof state->case_buckets);
}

extern "C" int wlf_com_hash_filter_init(wlf_state* state) {
    if (!state) return wlfCode(kWlfNoState);
    wlfClearCaseFilter(state);
    return 0;
}

extern "C" int wlf_com_hash_filter_destroy(wlf_state* state) {
    return wlf_com_hash_filter_init(state);
}

extern "C" int wlf_conv_hash_filter(int nonzero, NJ_FILTER_REC* record) {
    if (!nonzero || !record || !record->arg || !record->candidate) return 1;
    auto* state = static_cast<wlf_state*>(record->arg);
    if (state->case_class == 0 || state->candidate_count == 0) return 1;
    // A key holds 56 units; a longer candidate is kept without being remembered.
    if (record->length < 0 || record->length > kWlfKeyUnits - 1) return 1;
    wlf_case_key key{};
    key.length = static_cast<uint16_t>(record->length);
    unsigned sum = 0;
    for (int i = 0; i < record->length; ++i) {
        uint16_t u = wlfUnit(record->candidate, i);
        if (state->case_class == 2 || i == 0) u = wlfRaise(u);
        wlfSetUnit(key.text, i, u);
        sum += u;
    }
    wlf_case_bucket& bucket = state->case_buckets[sum % kWlfBuckets];
    for (int i = 0; i < bucket.count; ++i) {
        const wlf_case_key* k = bucket.keys[i];
        if (k->length == key.length && wlf_sys_memcmp(k->text, key.text, 2u * key.length) == 0)
            return 0;
    }
    for (wlf_case_key& slot : state->case_keys) {
        if (slot.length != 0) continue;
        slot = key;
        bucket.keys[bucket.count++] = &slot;
        break;
    }
    return 1;
}
