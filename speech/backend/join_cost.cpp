// The seven join-cost functions and their registration in a voice.
#include "join_cost.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Maps the duration ratio r to a penalty in three linear pieces after clamping it to 0..50: 4
// gives 4, 7 gives 11 and 20 gives 68.
uint32_t t0(int r) {
    r = std::clamp(r, 0, 50);
    if (r <= 5) return static_cast<uint32_t>(r);
    if (r <= 8) return static_cast<uint32_t>(3 * r - 10);
    return static_cast<uint32_t>(5 * r - 32);
}

// Differences outside a table's domain are clamped to its edge.
uint32_t t1(int d) {
    const int x = std::min(std::abs(d), 500);
    if (x == 0) return 0;
    if (x == 1) return 3;
    // The steps are steep on purpose of scale: a difference of 5 costs 91, one of 8 already 320,
    // and the clamp at 500 caps the result at 20000.
    if (x <= 7) return static_cast<uint32_t>(20 * x - 9);
    return static_cast<uint32_t>(40 * x);
}

// Differences up to 9 cost nothing; above that the cost rises in pieces, so 12 gives 4, 20 gives
// 20, 30 gives 60 and 100 gives 400. The clamp caps it at 4000.
uint32_t t2(int d) {
    const int x = std::min(std::abs(d), 1000);
    if (x <= 9) return 0;
    if (x <= 11) return 3;
    if (x <= 14) return 4;
    if (x == 15) return 5;
    if (x <= 23) return static_cast<uint32_t>(x);
    if (x <= 47) return static_cast<uint32_t>(2 * x);
    return static_cast<uint32_t>(4 * x);
}

// A dead zone of 2, then a straight line: 3 costs 70 and 10 costs 350.
uint32_t t3(int d) {
    const int x = std::min(std::abs(d), 500);
    return x <= 2 ? 0 : static_cast<uint32_t>(40 * x - 50);
}

// The casts make the subtraction signed, so it does not matter which unit has the larger value; t1
// takes the magnitude.
uint32_t T1(const voxdb_unit* a, const voxdb_unit* b) {
    return t1(static_cast<int>(a->j14) - static_cast<int>(b->j14));
}
uint32_t T2(const voxdb_unit* a, const voxdb_unit* b) {
    return t2(static_cast<int>(a->j12) - static_cast<int>(b->j12));
}
uint32_t T3(const voxdb_unit* a, const voxdb_unit* b) {
    return t3(static_cast<int>(a->j10) - static_cast<int>(b->j10));
}

// Halves the spectral term; the knees in the conc_cost functions are thresholds on this halved
// value.
uint32_t h_of(const voxdb_unit* a, const voxdb_unit* b) {
    return join_spectral_term(a, b) >> 1;
}

// Comparisons with the bound are made in 64 bits, so a large bound never wraps.
bool above(uint64_t bound_times, uint64_t score_times) {
    // Equality counts as above, so a join that can at best tie with the bound is rejected too.
    return bound_times <= score_times;
}

}  // namespace

extern "C" {

// The difference is taken relative to the sum, giving r in 0..50 for non-negative durations.
// Durations 30 and 10 give 20 * 50 / 40 = 25, which t0 turns into 93. Two zero durations would
// divide by zero and get a fixed 100.
uint32_t join_duration_term(const voxdb_unit* a, const voxdb_unit* b) {
    const int s = a->duration + b->duration;
    if (s == 0) return 100;
    const int r = std::abs((a->duration - b->duration) * 50 / s);
    return t0(r);
}

// A pair with one value at 20 or more and the other at 2 or less gets a prohibitive 1000000.
// Otherwise a zero facing 2 or more adds 200 to a fifth of the difference: 0 and 12 give 200 + 2 =
// 202.
uint32_t join_voicing_term(const voxdb_unit* a, const voxdb_unit* b) {
    const int j = a->j8, k = b->j8;
    if ((k >= 20 && j <= 2) || (k <= 2 && j >= 20)) return 1000000;
    const uint32_t zero = ((j == 0 && k >= 2) || (k == 0 && j >= 2)) ? 200 : 0;
    return zero + static_cast<uint32_t>(std::abs(j - k) / 5);
}

// Weights the sixteen absolute differences by band: 0..2 in full, 3..5 by three quarters, 6..8 by
// half and 9..15 by a quarter, then triples the sum. With every difference at 4 this is 3 * (12 +
// 6 + 9 + 7) = 102. The shifts round down before the tripling.
uint32_t join_spectral_term(const voxdb_unit* a, const voxdb_unit* b) {
    int d[16];
    for (int n = 0; n < 16; ++n) d[n] = std::abs(a->spectrum[n] - b->spectrum[n]);
    int tail = 0;
    for (int n = 9; n < 16; ++n) tail += d[n];
    const int g = 3 * ((d[0] + d[1] + d[2]) + ((d[6] + d[7] + d[8]) >> 1) +
                       ((3 * (d[3] + d[4] + d[5])) >> 2) + (tail >> 2));
    return static_cast<uint32_t>(g);
}

// The final cost is 2 * (s + c) with c never negative, so 2 * s reaching the bound settles the
// matter before the spectral work. The spectral part is not tested again, so a returned cost may
// still exceed the bound. Past the knee at 35 the slope is 10: h = 40 gives c = 85.
uint32_t conc_cost_vowel(const voxdb_unit* a, const voxdb_unit* b, uint32_t bound) {
    const uint64_t s =
        join_duration_term(a, b) + join_voicing_term(a, b) + T1(a, b) + T2(a, b) + T3(a, b);
    if (above(bound, 2 * s)) return JOIN_COST_ABOVE_BOUND;
    const uint64_t h = h_of(a, b);
    const uint64_t c = h <= 35 ? h : 10 * h - 315;
    return static_cast<uint32_t>(2 * (s + c));
}

uint32_t conc_cost_plosive_unvoiced(const voxdb_unit* a, const voxdb_unit* b, uint32_t bound) {
    const uint64_t s = join_duration_term(a, b) + join_voicing_term(a, b) + T2(a, b) + 10 +
                       T3(a, b) / 3 + T1(a, b) / 2;
    // The scale is 32 / 10, so both sides are multiplied by 10 to compare without rounding: s = 50
    // meets a bound of 160 exactly and is rejected.
    if (above(10ull * bound, 32 * s)) return JOIN_COST_ABOVE_BOUND;
    const uint64_t h = h_of(a, b);
    // Both branches give 70 at the knee, so the cost has no jump there; h = 80 gives 120 / 3 = 40.
    const uint64_t c = (h <= 70 ? h : 5 * h - 280) / 3;
    return static_cast<uint32_t>(32 * (s + c) / 10);
}

uint32_t conc_cost_plosive_voiced(const voxdb_unit* a, const voxdb_unit* b, uint32_t bound) {
    const uint64_t s =
        join_duration_term(a, b) + join_voicing_term(a, b) + T1(a, b) + T2(a, b) + T3(a, b);
    if (above(5ull * bound, 4 * s)) return JOIN_COST_ABOVE_BOUND;
    const uint64_t h = h_of(a, b);
    const uint64_t c = h <= 70 ? h : 5 * h - 280;
    return static_cast<uint32_t>(4 * (s + c) / 5);
}

uint32_t conc_cost_trill(const voxdb_unit* a, const voxdb_unit* b, uint32_t bound) {
    // T3 plays no part here and T1 counts half.
    const uint64_t s = join_duration_term(a, b) + join_voicing_term(a, b) + T2(a, b) + T1(a, b) / 2;
    if (above(10ull * bound, 96 * s)) return JOIN_COST_ABOVE_BOUND;
    const uint64_t h = h_of(a, b);
    const uint64_t c = h <= 60 ? h : 3 * h - 120;
    return static_cast<uint32_t>(96 * (s + c) / 10);
}

uint32_t conc_cost_glide(const voxdb_unit* a, const voxdb_unit* b, uint32_t bound) {
    const uint64_t s =
        join_duration_term(a, b) + join_voicing_term(a, b) + T1(a, b) + T2(a, b) + T3(a, b);
    if (above(bound, 4 * s)) return JOIN_COST_ABOVE_BOUND;
    const uint64_t h = h_of(a, b);
    const uint64_t c = h <= 40 ? h : 7 * h - 240;
    return static_cast<uint32_t>(4 * (s + c));
}

uint32_t conc_cost_unvoiced(const voxdb_unit* a, const voxdb_unit* b, uint32_t bound) {
    const int sum = a->duration + b->duration;
    // The duration penalty is rebuilt at twelve times its size, 1200 matching the fixed 100 for a
    // zero sum. It shares one division by 20 with T3, so less is lost to rounding: 1116 and 70
    // give 59. T1 is not used.
    const uint64_t e =
        sum == 0 ? 1200 : 12ull * t0(std::abs((a->duration - b->duration) * 50 / sum));
    const uint64_t s = join_voicing_term(a, b) + T2(a, b) + (e + T3(a, b)) / 20;
    if (above(5ull * bound, 4 * s)) return JOIN_COST_ABOVE_BOUND;
    const uint64_t h = h_of(a, b);
    const uint64_t c = 3 * (h <= 90 ? h : 5 * h - 360) / 10;
    return static_cast<uint32_t>(4 * (s + c) / 5);
}

uint32_t conc_cost_voiced(const voxdb_unit* a, const voxdb_unit* b, uint32_t bound) {
    const uint64_t s =
        join_duration_term(a, b) + join_voicing_term(a, b) + T1(a, b) + T2(a, b) + T3(a, b);
    if (above(5ull * bound, 4 * s)) return JOIN_COST_ABOVE_BOUND;
    const uint64_t h = h_of(a, b);
    const uint64_t c = h <= 40 ? h : 5 * h - 160;
    return static_cast<uint32_t>(4 * (s + c) / 5);
}

ufw_value* join_cost_func_value(join_cost_func f) {
    return ufw_value_new_user(UFW_KIND_JOIN_COST_FUNC, reinterpret_cast<void*>(f));
}

join_cost_func join_cost_func_of(const ufw_value* v) {
    // The kind is checked before the cast, since a pointer of another kind must not be called as a
    // function.
    if (ufw_value_kind(v) != UFW_KIND_JOIN_COST_FUNC) ufw_kind_fatal("join_cost_func", v);
    return reinterpret_cast<join_cost_func>(ufw_value_pointer(v));
}

// The strings are the keys under which the functions are stored in the voice, so renaming one
// changes what a lookup must ask for.
void join_costs_register(ufw_featset* voice) {
    const struct {
        const char* name;
        join_cost_func f;
    } funcs[] = {{"conc_cost_vowel", conc_cost_vowel},
                 {"conc_cost_plosive_unvoiced", conc_cost_plosive_unvoiced},
                 {"conc_cost_plosive_voiced", conc_cost_plosive_voiced},
                 {"conc_cost_trill", conc_cost_trill},
                 {"conc_cost_glide", conc_cost_glide},
                 {"conc_cost_unvoiced", conc_cost_unvoiced},
                 {"conc_cost_voiced", conc_cost_voiced}};
    for (const auto& f : funcs) ufw_featset_put(voice, f.name, join_cost_func_value(f.f));
}

int voice_setup_language_and_costs(tts_voice_holder voice, const ufw_language* table,
                                   tts_langdat_lookup_fn callback) {
    // The costs are registered whatever the setup returns; its result goes back to the caller
    // unchanged.
    const int result = ufw_language_setup(voice, table, callback);
    join_costs_register(*voice);
    return result;
}

}  // extern "C"
