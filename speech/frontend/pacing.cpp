// Real-time pacing, pattern match iteration and token hand-over.
#include "pacing.h"

#include <sys/select.h>

#include <cstring>

#include "ufw_support.h"

namespace {

// Throttles sample delivery to real time, walks the matches of a compiled pattern, and moves the
// tokens after a given one into a new utterance. The pacer adds up delivered samples and compares
// their playing time with the clock. The matcher keeps its place in offset, so successive
// matcher_next calls continue through the text given to matcher_reset; it borrows pattern and
// text, which must outlive its use. Token hand-over carries just the features named in these lists
// plus the wave.
const char* const kHandOverInts[] = {"start_pos", "end_pos"};
const char* const kHandOverFloats[] = {"amplify", "duration_stretch", "pitch_stretch", "silence"};
const char* const kHandOverStrings[] = {
    "name",         "prepunctuation",      "punc", "whitespace", "phones", "xsampa",
    "interpret-as", "interpret-as-format", "role"};

// Match limits for patterns run on outside text.
pcre_extra* matcher_limits() {
    static pcre_extra extra = [] {
        pcre_extra e{};
        e.flags = PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
        // When a match passes either limit, pcre_exec returns a negative code, which matcher_next
        // reports like no match.
        e.match_limit = 1000000;
        e.match_limit_recursion = 10000;
        return e;
    }();
    return &extra;
}

void hand_over_features(ufw_item* from, ufw_item* to) {
    for (const char* f : kHandOverInts)
        if (ufw_item_has_feature(from, f)) ufw_item_put_int(to, f, ufw_item_get_int(from, f));
    for (const char* f : kHandOverFloats)
        if (ufw_item_has_feature(from, f)) ufw_item_put_float(to, f, ufw_item_get_float(from, f));
    for (const char* f : kHandOverStrings)
        if (ufw_item_has_feature(from, f)) ufw_item_put_string(to, f, ufw_item_get_string(from, f));
    if (ufw_value* w = ufw_item_feature(from, "wave"))
        ufw_item_put_value(to, "wave", ufw_value_ref(w));
}

}  // namespace

extern "C" {

pacer* pacer_new(float speed_factor, int sample_rate) {
    auto* p = static_cast<pacer*>(ufw_calloc(1, sizeof(pacer)));
    p->speed_factor = speed_factor;
    p->sample_rate = sample_rate;
    return p;
}

void pacer_free(pacer* p) {
    ufw_free(p);
}

void pacer_start(pacer* p) {
    if (!p) return;
    p->start_ms = ufw_clock_msec();
    // 0 means not started, so a clock reading of 0 is moved to 1.
    if (p->start_ms == 0) p->start_ms = 1;
}

int64_t pacer_wait_ms(pacer* p, int n) {
    if (!p) return 0;
    if (!p->start_ms) pacer_start(p);
    // The call itself counts the samples, so using it and pacer_account for the same block would
    // count them twice.
    p->delivered += n;
    if (p->sample_rate <= 0) return 0;
    const auto target =
        static_cast<int64_t>(static_cast<double>(p->delivered) / p->sample_rate * 1000.0);
    // With 8000 samples at 16000 Hz the target is 500 ms. After 300 ms at factor 1 the wait is 200
    // ms; at factor 2, 600 ms are allowed and there is none.
    const double allowed = static_cast<double>(ufw_clock_msec() - p->start_ms) * p->speed_factor;
    return allowed < static_cast<double>(target) ? static_cast<int64_t>(target - allowed) : 0;
}

void pacer_account(pacer* p, int n) {
    const int64_t wait = pacer_wait_ms(p, n);
    if (wait > 0) sleep_ms(wait);
}

void sleep_ms(int64_t n) {
    if (n <= 0) return;
    timeval tv{static_cast<time_t>(n / 1000), static_cast<suseconds_t>((n % 1000) * 1000)};
    select(0, nullptr, nullptr, nullptr, &tv);
}

pattern_matcher* matcher_new(const pcre* pattern) {
    auto* m = static_cast<pattern_matcher*>(ufw_calloc(1, sizeof(pattern_matcher)));
    m->pattern = pattern;
    return m;
}

void matcher_free(pattern_matcher* m) {
    ufw_free(m);
}

void matcher_reset(pattern_matcher* m, const char* text, int offset, int length) {
    m->text = text;
    m->offset = offset;
    m->length = length;
}

int matcher_next(pattern_matcher* m, int* start, int* length) {
    // An offset equal to the length is still tried, so that an empty match at the end is found.
    if (!m->text || m->offset > m->length) return 0;
    int ov[30];
    const int rc = pcre_exec(m->pattern, matcher_limits(), m->text + m->offset,
                             m->length - m->offset, 0, 0, ov, 30);
    if (rc < 0) return 0;
    // Positions are relative to the piece passed in: offset 4 with a match from 2 to 5 gives start
    // 6, length 3 and next offset 9.
    if (start) *start = m->offset + ov[0];
    if (length) *length = ov[1] - ov[0];
    // An empty match moves one byte on, so that the iteration always ends.
    m->offset += ov[1] > ov[0] ? ov[1] : ov[1] + 1;
    return 1;
}

string_array* matcher_all(pattern_matcher* m) {
    string_array* a = strarr_new();
    int s = 0, n = 0;
    while (matcher_next(m, &s, &n)) {
        char* copy = ufw_strndup(m->text + s, static_cast<size_t>(n));
        strarr_push(a, copy);
        ufw_free(copy);
    }
    return a;
}

ufw_utterance* tokens_split_after(ufw_item* token) {
    if (!token || !token->next) return nullptr;
    ufw_utterance* u = ufw_utterance_new();
    ufw_relation* tokens = ufw_utterance_add_relation(u, "Token");
    // Rereads token->next each round and relies on the delete to bring the follower up; features
    // must be copied before the item goes.
    while (ufw_item* next = token->next) {
        ufw_item* copy = ufw_relation_add_item(tokens, nullptr);
        hand_over_features(next, copy);
        ufw_item_delete(next);
    }
    return u;
}

}  // extern "C"
