// Synthesis metrics of a stream.
#include "tts_error.h"
#include "tts_stream.h"

namespace {

// Finds a stream's set of synthesis metrics and copies entries from it into caller-supplied
// records, as integers or floats. The set comes from the streamer first, then is read by name or
// walked whole. Names are stored as pointers, not copied.
void metric_fill(tts_metric* out, const char* name, const ufw_value* v) {
    out->name = name;
    if (ufw_value_kind(v) == UFW_KIND_INT) {
        out->kind = 0;
        out->value.i = ufw_value_to_int(v);
    } else if (ufw_value_kind(v) == UFW_KIND_FLOAT) {
        out->kind = 1;
        out->value.f = ufw_value_to_float(v);
    }
}

}  // namespace

extern "C" {

ufw_featset* tts_streamer_get_metrics(tts_streamer* st) {
    if (!st) {
        tts_set_error(8);
        return nullptr;
    }
    tts_stream* s = st->state;
    if (!s) return nullptr;
    // A saved set wins over the one on the current utterance; with neither, the result is null and
    // no error is set.
    if (s->saved_metrics) return s->saved_metrics;
    if (!s->utterance) return nullptr;
    ufw_value* v = ufw_featset_lookup(s->utterance->features, "core_metrics");
    return v ? ufw_value_features(v) : nullptr;
}

int tts_metrics_get_size(ufw_featset* metrics) {
    return metrics ? ufw_featset_count(metrics) : 0;
}

int tts_metrics_get(ufw_featset* metrics, tts_metric* out, const char* name) {
    if (!metrics) return 0;
    if (!out || !name) {
        tts_set_error(8);
        return 0;
    }
    const ufw_value* v = ufw_featset_lookup(metrics, name);
    if (!v) return 0;
    metric_fill(out, name, v);
    return 1;
}

int tts_metrics_get_all(ufw_featset* metrics, tts_metric* out, int capacity) {
    if (!metrics) return 0;
    if (!out) {
        tts_set_error(8);
        return 0;
    }
    int n = 0;
    // Stops at capacity, so a larger set is cut short in list order without an error.
    for (const ufw_featset_entry* e = metrics->head; e && n < capacity; e = e->next)
        metric_fill(&out[n++], e->name, e->value);
    return n;
}

}  // extern "C"
