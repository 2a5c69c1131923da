// The duration step: "end" times of every Segment item.
#include "duration.h"

#include <cstdlib>
#include <cstring>

#include "cart.h"
#include "ufw_path.h"
#include "ufw_support.h"

namespace {

// Walks the Segment relation once, adding each segment's length to a running time that becomes its
// end. Pauses get lengths from the phrase break before them; other phones use the compact z-score
// tree when the voice has one, else the general tree with per-phone statistics. Upper limit, in
// seconds, for the configurable edge pauses.
constexpr float kEdgePause = 0.050004f;

float clamp(float v, float lo, float hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// A phone without an entry takes the statistics of the first one, so the caller gets a pointer in
// either case.
const zdur_stat* zdur_stat_for(const zdur_cart* tree, const char* name) {
    for (const zdur_stat* s = tree->stats; s->name_index != 0xFF; ++s)
        if (!strcmp(tree->strings[s->name_index], name)) return s;
    return tree->stats;
}

float pause_duration(ufw_utterance* u, ufw_item* seg) {
    ufw_featset* f = u->features;
    // An utterance-initial pause has no break before it. Its setting is confined to the edge
    // range: 0.2 becomes 0.050004 and 0 becomes 0.01.
    if (!seg->prev)
        return clamp(ufw_featset_get_float_or(f, "pause_start_len", kEdgePause), 0.01f, kEdgePause);
    // The path climbs from the segment before the pause through its syllable and word to the
    // phrase, whose name is the break type.
    const char* brk =
        ufw_path_string(seg->prev, "R:SylStructure.parent.parent.R:Phrase.parent.name");
    if (!strcmp(brk, "BB")) {
        // With default settings this gives 0.400004 seconds, and 0.500004 when another segment
        // follows.
        float d =
            clamp(ufw_featset_get_float_or(f, "pause_end_len", kEdgePause), 0.01f, kEdgePause) +
            ufw_featset_get_float_or(f, "pause_base_len", 0.35f);
        if (seg->next) d += 0.1f;
        return d;
    }
    if (!strcmp(brk, "SB")) return 0.25f;
    ufw_value* tree = ufw_featset_lookup(f, "break_dur_cart");
    // The tree is consulted when the model setting is exactly 1; it is evaluated on the word that
    // ends before the pause.
    if (ufw_featset_has(f, "break_dur_model") && ufw_featset_get_int(f, "break_dur_model") == 1 &&
        tree) {
        ufw_item* word = ufw_path_item(seg, "p.R:SylStructure.parent.parent.R:Word");
        return ufw_value_to_float(cart_evaluate(word, ufw_value_cart(tree)));
    }
    return 0.2f;
}

}  // namespace

extern "C" {

// Returns milliseconds, unlike the general tree, which works in seconds.
int16_t zdur_cart_predict(const zdur_cart* tree, const ufw_item* segment) {
    const zdur_stat* e = zdur_stat_for(tree, ufw_item_get_string(segment, "name"));
    int index = 0;
    while (tree->nodes[index].question != 0xFF) {
        const zdur_node& n = tree->nodes[index];
        const char* q = tree->strings[n.question];
        const char* v = tree->strings[n.operand];
        // The first character of a question is its operator and the feature path starts after it.
        ufw_value* f = ufw_path_value(segment, q + 1);
        bool yes;
        if (q[0] == '<' || q[0] == '>') {
            float num = 0;
            ufw_parse_float_prefix(v, nullptr, &num);
            yes = q[0] == '<' ? ufw_value_to_float(f) < num : ufw_value_to_float(f) > num;
        } else if (ufw_value_kind(f) == UFW_KIND_INT) {
            yes = ufw_value_to_int(f) == static_cast<int>(strtol(v, nullptr, 10));
        } else {
            yes = !strcmp(ufw_value_string(f), v);
        }
        index = yes ? index + 1 : n.branch;
    }
    // The leaf reuses the branch field as a signed number: 65036 is read as -500, half a deviation
    // below the mean.
    int z = static_cast<int16_t>(tree->nodes[index].branch);
    // Adding or subtracting 500 rounds halves away from zero. With z -500 and stddev 25, -13000 /
    // 1000 gives -13, so a mean of 80 yields 67.
    int scaled = z > 0 ? (z * e->stddev + 500) / 1000 : (z * e->stddev - 500) / 1000;
    return static_cast<int16_t>(e->mean + scaled);
}

const dur_stat* dur_stats_lookup(const dur_stat* const* stats, const char* phone) {
    for (int i = 0; stats[i]; ++i)
        if (!strcmp(stats[i]->phone, phone)) return stats[i];
    // An unlisted phone falls back to the first entry.
    return stats[0];
}

ufw_utterance* duration_module(ufw_utterance* u) {
    ufw_featset* f = u->features;
    ufw_value* zv = ufw_featset_lookup(f, "zdur_cart");
    const zdur_cart* z = zv ? ufw_value_zdur_cart(zv) : nullptr;
    const cart* tree = nullptr;
    const dur_stat* const* stats = nullptr;
    // The general tree and its statistics are looked up just when the compact tree is absent.
    if (!z) {
        tree = ufw_value_cart(ufw_featset_lookup(f, "dur_cart"));
        stats = ufw_value_dur_stats(ufw_featset_lookup(f, "dur_stats"));
    }
    float t = 0.0f;
    for (ufw_item* s = ufw_relation_first(ufw_utterance_relation(u, "Segment")); s; s = s->next) {
        const char* name = ufw_item_get_string(s, "name");
        float d;
        if (!strcmp(name, "pau")) {
            d = pause_duration(u, s);
        } else if (z) {
            d = static_cast<float>(zdur_cart_predict(z, s)) * 0.001f;
        } else {
            const dur_stat* e = dur_stats_lookup(stats, name);
            // The tree predicts a z-score: 0.5 with mean 0.08 and stddev 0.02 gives 0.09 seconds.
            d = ufw_value_to_float(cart_evaluate(s, tree)) * e->stddev + e->mean;
        }
        t = t + d;
        ufw_item_put_float(s, "end", t);
    }
    return u;
}

ufw_value* ufw_value_new_zdur_cart(const zdur_cart* tree) {
    return ufw_value_new_user(UFW_KIND_ZDUR_CART, const_cast<zdur_cart*>(tree));
}
const zdur_cart* ufw_value_zdur_cart(const ufw_value* v) {
    return static_cast<const zdur_cart*>(ufw_value_of_kind(v, UFW_KIND_ZDUR_CART));
}
ufw_value* ufw_value_new_dur_stats(const dur_stat* const* stats) {
    return ufw_value_new_user(UFW_KIND_DUR_STATS, const_cast<dur_stat**>(stats));
}
const dur_stat* const* ufw_value_dur_stats(const ufw_value* v) {
    return static_cast<const dur_stat* const*>(ufw_value_of_kind(v, UFW_KIND_DUR_STATS));
}

}  // extern "C"
