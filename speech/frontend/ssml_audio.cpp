// SSML audio elements and time values.
#include "ssml_audio.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tts_error.h"
#include "tts_fetch.h"
#include "ufw_support.h"

namespace {

// Reads the leading integer and ignores what follows, so "60s" gives 60. A missing, unreadable or
// negative value becomes -1, and large values stop at the int maximum.
int audio_int_attr(const ssml_node* e, const char* name) {
    const char* v = node_attr_get(e, name);
    if (!v) return -1;
    char* end = nullptr;
    const long n = strtol(v, &end, 10);
    return end == v ? -1 : static_cast<int>(std::max(-1L, std::min(n, 2147483647L)));
}

float audio_fetch_timeout(ssml_document* d, const ssml_node* e) {
    // Checked first because ssml_time_value reports a missing attribute as an error.
    if (!node_attr_get(e, "fetchtimeout")) return 120.0f;
    const float t = ssml_time_value(d, e, "fetchtimeout");
    return t < 0 ? 120.0f : t;
}

// A number followed by exactly the unit; the sign is required when `signed_form` is set.
bool audio_number(const char* v, const char* unit, bool signed_form, float* out) {
    if (!v) return false;
    if (signed_form && *v != '+' && *v != '-') return false;
    const char* end = nullptr;
    float f = 0;
    if (!ufw_parse_float_prefix(v, &end, &f) || end == v) return false;
    // The comparison is exact: a unit in another case or after a space fails, and the output keeps
    // its old value.
    if (strcmp(end, unit) != 0) return false;
    *out = f;
    return true;
}

int16_t audio_saturate(float x) {
    // The negated test also catches NaN, whose conversion to an integer is undefined.
    if (!(x >= -32768.0f)) return -32768;
    if (x > 32767.0f) return 32767;
    return static_cast<int16_t>(x);
}

void audio_read_attributes(ssml_document* d, const ssml_node* e, ssml_audio_attributes* a) {
    const auto invalid = [&](const char* name) {
        ssml_element_message(d, e, 6, "Invalid value of attribute \"%s\"", name);
    };
    if (const char* v = node_attr_get(e, "soundLevel")) {
        if (audio_number(v, "dB", true, &a->sound_level))
            a->has_sound_level = 1;
        else
            invalid("soundLevel");
    }
    if (const char* v = node_attr_get(e, "speed")) {
        if (audio_number(v, "%", false, &a->speed) && a->speed > 0)
            a->has_speed = 1;
        else
            invalid("speed");
    }
    if (const char* v = node_attr_get(e, "repeatCount")) {
        if (audio_number(v, "", false, &a->repeat_count) && a->repeat_count >= 0)
            a->has_repeat_count = 1;
        else
            invalid("repeatCount");
    }
    if (node_attr_get(e, "repeatDur")) {
        const float t = ssml_time_value(d, e, "repeatDur");
        if (t >= 0) {
            a->has_repeat_dur = 1;
            a->repeat_dur = t;
        } else {
            invalid("repeatDur");
        }
    }
    if (node_attr_get(e, "clipBegin")) {
        const float t = ssml_time_value(d, e, "clipBegin");
        // A clip time of 0 is the same as none, and a failed parse returns -1, so neither sets the
        // flag.
        a->has_clip_begin = t > 0;
        a->clip_begin = t;
    }
    if (node_attr_get(e, "clipEnd")) {
        const float t = ssml_time_value(d, e, "clipEnd");
        a->has_clip_end = t > 0;
        a->clip_end = t;
    }
}

void audio_clip(ufw_wave* w, const ssml_audio_attributes& a) {
    const double rate = w->sample_rate;
    // Both times count from the start of the original sound, so the end is cut first. For 10 s at
    // 16000 Hz with begin 2 and end 5, 80000 samples remain and then 32000 are dropped from the
    // front, leaving 3 s.
    if (a.has_clip_end && a.clip_end > 0 && rate * a.clip_end < w->num_samples)
        ufw_wave_resize(w, static_cast<int>(rate * a.clip_end), 1);
    if (a.has_clip_begin && a.clip_begin > 0) {
        const double m = rate * a.clip_begin;
        const int n = w->num_samples;
        if (m > 0 && n > 0) {
            const int cut = m >= n ? n : static_cast<int>(m);
            memmove(w->samples, w->samples + cut, static_cast<size_t>(n - cut) * sizeof(int16_t));
            ufw_wave_resize(w, n - cut, 1);
        }
    }
}

// Number of samples to play, at the rate already changed by speed. repeatDur wins over
// repeatCount, and each case is limited to an hour. A count may be fractional: 2.5 times 32000
// samples at 16000 Hz gives 80000.
long audio_target_length(const ufw_wave* w, const ssml_audio_attributes& a) {
    const double rate = w->sample_rate, n = w->num_samples;
    if (a.has_repeat_dur && a.repeat_dur >= 0)
        return static_cast<long>(std::min<double>(a.repeat_dur, 3600.0) * rate);
    if (a.has_repeat_count && a.repeat_count >= 0) {
        double count = a.repeat_count;
        const double seconds = n / rate;
        if (seconds != 0) count = std::min(count, 3600.0 / seconds);
        return static_cast<long>(count * n);
    }
    if (n > rate * 3600.0) return static_cast<long>(rate * 3600.0);
    return static_cast<long>(n);
}

// Changes the wave to target samples. A sound longer than two fades is repeated with overlaps of f
// samples, so each further copy adds p = n - f. With n = 1000, f = 100 and target = 2500, p is
// 900, reps is 2 and the tail is 600.
void audio_repeat(ufw_wave* w, long target, const std::vector<float>& win) {
    const long n = w->num_samples;
    const long f = static_cast<long>(win.size());
    if (target == n) return;
    if (target < n || n == 0) {
        ufw_wave_resize(w, static_cast<int>(target), 1);
        if (n == 0) memset(w->samples, 0, static_cast<size_t>(target) * sizeof(int16_t));
        return;
    }
    ufw_wave_resize(w, static_cast<int>(target), 1);
    int16_t* s = w->samples;
    if (n <= 2 * f) {
        // Too short for a fade at both ends, so copies are laid end to end, the last one cut at
        // target.
        for (long at = n; at < target; at += n)
            memcpy(s + at, s, static_cast<size_t>(std::min(n, target - at)) * sizeof(int16_t));
        return;
    }
    const long p = n - f;
    const long reps = (target - f) / p;
    const long tail = target - (reps * p + f);
    // Taken before the fades, because these samples can reach into the last f of the sound, which
    // are about to be mixed with the start of the next copy.
    memcpy(s + reps * p + f, s + f, static_cast<size_t>(tail) * sizeof(int16_t));
    for (long j = 0; j < std::min(f, target); ++j) s[j] = static_cast<int16_t>(s[j] * win[static_cast<size_t>(j)]);
    for (long j = 0; j < std::min(f, n); ++j)
        s[n - 1 - j] = static_cast<int16_t>(s[n - 1 - j] * win[static_cast<size_t>(j)]);
    // The overlap is the end of one copy fading out plus the start of the next fading in. The two
    // weights add up to about 1.08, so loud samples need saturating.
    for (long j = 0; j < f; ++j) s[p + j] = audio_saturate(static_cast<float>(s[j]) + s[p + j]);
    // Samples f to n - 1 now hold the middle and a finished overlap, which is one full period. In
    // the example, samples 100 to 999 are copied to 1000 to 1899, and the tail follows from 1900.
    for (long k = 1; k < reps; ++k)
        memcpy(s + n + (k - 1) * p, s + f, static_cast<size_t>(p) * sizeof(int16_t));
}

}  // namespace

// Returns seconds, or -1 when the value is missing, unreadable or negative. "500ms" gives 0.5; a
// missing or unknown unit is reported and the number is taken as seconds.
float ssml_time_value(ssml_document* d, const ssml_node* e, const char* attribute) {
    const char* v = node_attr_get(e, attribute);
    float number = 0;
    char unit[4] = {0};
    const char* end = nullptr;
    if (!v || !ufw_parse_float_prefix(v, &end, &number) || end == v) {
        ssml_element_message(d, e, 6, "Invalid value of attribute \"%s\"", attribute);
        return -1;
    }
    if (number < 0) {
        ssml_element_message(d, e, 6, "Negative value not allowed for attribute \"%s\"", attribute);
        return -1;
    }
    if (sscanf(end, "%3s", unit) != 1) {
        ssml_element_message(
            d, e, 6, "Missing unit \"s\" or \"ms\" in value of attribute \"%s\". Assuming seconds.",
            attribute);
        return number;
    }
    if (!strcasecmp(unit, "s")) return number;
    if (!strcasecmp(unit, "ms")) return number * 0.001f;
    ssml_element_message(d, e, 6, "Invalid unit in value of attribute \"%s\". Assuming seconds.",
                         attribute);
    return number;
}

int ssml_audio_fetch(ssml_document* d, ssml_node* e) {
    const char* src = node_attr_get(e, "src");
    if (!src) {
        ssml_element_message(d, e, 5, "Missing attribute \"%s\" in element \"%s\"", "src",
                             e->name.c_str());
        return 0;
    }
    const std::string key = src;
    if (!d->audio_cache.count(key)) {
        // Drops the messages of an earlier fetch so that a failure reports its own.
        message_list_free(d->fetch->messages);
        d->fetch->messages = nullptr;
        const int r = fetch_uri(d->fetch, src, audio_fetch_timeout(d, e), audio_int_attr(e, "maxage"),
                                audio_int_attr(e, "maxstale"));
        if (r == FETCH_ABORTED) return -1;
        if (r != FETCH_SUCCESS) {
            const input_message* m = fetch_messages(d->fetch);
            for (; m; m = m->next)
                ssml_element_message(d, e, m->code, "Failed fetching audio file \"%s\": %s", src,
                                     m->text.c_str());
            if (!fetch_messages(d->fetch))
                ssml_element_message(d, e, 10, "Failed fetching audio file \"%s\"", src);
            return 0;
        }
        const tts_fetch_response* resp = fetch_response(d->fetch);
        ufw_wave* w = ufw_wave_new();
        const int rc = wav_clip_read(w, static_cast<const uint8_t*>(resp->data), resp->length);
        if (rc != 0 || w->sample_rate < SSML_AUDIO_MIN_RATE || w->sample_rate > SSML_AUDIO_MAX_RATE) {
            ufw_wave_free(w);
            ssml_element_message(d, e, 13, "Unsupported format of audio file \"%s\"", src);
            return 0;
        }
        d->audio_cache[key] = w;
    }
    // On success the sound takes the place of the element's content; the failing returns above
    // leave that content in the tree.
    node_free_children(e);
    return 1;
}

bool ssml_audio_process(ssml_document* d, const ssml_node* e, ufw_wave* w) {
    ssml_audio_attributes a{};
    audio_read_attributes(d, e, &a);
    const char* src = node_attr_get(e, "src");
    char* resolved = src ? uri_resolve(d->fetch->base_uri.c_str(), src) : nullptr;
    a.src = src;
    a.resolved_src = resolved;
    a.base_uri = d->tree && d->tree->has_base ? d->tree->base_uri.c_str() : nullptr;
    // Runs before the wave is touched, so the host's changes take effect; the helpers therefore
    // test the values again besides the flags. The resolved address is freed right after the call,
    // so the host must not keep the pointer.
    if (d->audio_attributes_fn) d->audio_attributes_fn(&a, d->audio_attributes_user_data);
    ufw_free(resolved);
    audio_clip(w, a);
    if (a.has_sound_level) {
        // Converts decibels to an amplitude factor: +6 gives 10^0.3, about 2.0.
        const float gain = static_cast<float>(std::pow(10.0, a.sound_level * 0.05));
        for (int i = 0; i < w->num_samples; ++i) w->samples[i] = audio_saturate(w->samples[i] * gain);
    }
    if (a.has_speed && a.speed > 0) {
        const double rate = std::min(a.speed * 0.01 * w->sample_rate, 2147483647.0);
        // Only the rate changes, not the samples: 16000 Hz at 150% becomes 24000 Hz and plays in
        // two thirds of the time.
        w->sample_rate = rate <= 999 ? 1000 : static_cast<int32_t>(rate);
    }
    const long target = audio_target_length(w, a);
    // The repeated length in seconds times the rate: the samples this element adds.
    const double cost = static_cast<double>(target);
    // Checked before audio_repeat resizes the wave to the target. A refused element costs nothing,
    // so a shorter one later may still play.
    if (target < 0 || cost > d->audio_budget_left) {
        ssml_element_message(d, e, 13, "Audio of element \"audio\" exceeds the sound a document may "
                                        "play; skipped");
        return false;
    }
    d->audio_budget_left -= cost;
    const long f = static_cast<long>(w->sample_rate * 0.02f);
    std::vector<float> win(static_cast<size_t>(std::max(0L, f)));
    // Rising half of a Hamming window over 20 ms, from 0.08 to about 1; at 16000 Hz it has 320
    // values. Applied backwards from the end it is the fade-out.
    for (long j = 0; j < f; ++j)
        win[static_cast<size_t>(j)] =
            0.54f - 0.46f * std::cos(2.0f * static_cast<float>(M_PI) * j / (2.0f * f - 1.0f));
    const long n = w->num_samples;
    // Worked out before audio_repeat changes num_samples, with the same limits it uses. A
    // crossfaded sound already has its fade-in, and a second one would damp the start twice.
    const bool crossfaded = target > n && n > 2 * f;
    audio_repeat(w, target, win);
    int16_t* s = w->samples;
    if (!crossfaded)
        for (long j = 0; j < std::min(f, target); ++j) s[j] = static_cast<int16_t>(s[j] * win[static_cast<size_t>(j)]);
    for (long j = 0; j < std::min(f, target); ++j)
        s[target - 1 - j] = static_cast<int16_t>(s[target - 1 - j] * win[static_cast<size_t>(j)]);
    return true;
}
