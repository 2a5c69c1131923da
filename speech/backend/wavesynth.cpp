// Waveform generation: Unit items, unit selection per chain, rendering with prosody changes,
// silences and inserted audio, and the hand-out of ready samples with marks.
#include "wavesynth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ufw_path.h"

namespace {

// Turns an utterance's tokens into samples piece by piece. wavesynth_synth keeps its state in the
// utterance's "streamer" feature, so a later call resumes where the last one stopped. build_units
// appends Unit items for an audio token or a chain of segments, unit_select writes the chosen
// database units into them, render turns them into samples, and wavesynth_take cuts finished
// samples from the front of the buffer. That buffer holds the ready samples, then the pending last
// frame, kept back to blend into the next unit. Marks count samples from the start of the
// utterance, as total does.
const char* kTokenPath = "R:SylStructure.parent.parent.R:Token.parent";

float product_of(const ufw_item* token, const ufw_featset* utt, const char* name) {
    float f = ufw_featset_get_float_or(utt, name, 1.0f);
    if (token && ufw_item_has_feature(token, name)) f *= ufw_item_get_float(token, name);
    return f;
}

ufw_item* segment_token(const ufw_item* seg) {
    return seg ? ufw_path_item(seg, kTokenPath) : nullptr;
}

// A Unit item's daughter as an item of the Segment relation, where its neighbours are.
ufw_item* as_segment(ufw_item* item) {
    ufw_item* s = item ? ufw_item_as(item, "Segment") : nullptr;
    return s ? s : item;
}

// The two segments of a diphone Unit item. An item's contents appear once per relation, and a
// segment is the right half of one diphone and the left half of the next, so Unit items name
// their segments in features rather than as daughters.
ufw_item* unit_segment(const ufw_item* unit, const char* side) {
    ufw_value* v = ufw_item_feature(unit, side);
    return v ? as_segment(ufw_value_item(v)) : nullptr;
}

bool wavesynth_is_pau(const ufw_item* seg) {
    return seg && !strcmp(ufw_item_get_string(seg, "name"), "pau");
}

bool has_audio(const ufw_item* token) {
    return token && (ufw_item_has_feature(token, "silence") || ufw_item_has_feature(token, "wave"));
}

// A diphone unit becomes renderable once unit_select has stored its "diphone" index. An inserted
// silence or wave needs no selection, as its token hangs below the unit as a daughter.
bool renderable(const ufw_item* unit) {
    if (!unit) return false;
    if (ufw_item_has_feature(unit, "diphone")) return true;
    return has_audio(ufw_item_first_daughter(unit));
}

void add_mark(wavesynth* ws, ufw_item* segment, ufw_item* token, int flag, int first, int last) {
    synth_mark m{segment, token, flag, first, last};
    ufw_array_push(ws->marks, &m);
}

// Guarantees room for need samples after the ready ones. Callers must count the pending samples in
// need when those are to stay, and must take their write pointer afterwards, since the buffer may
// move.
void grow(wavesynth* ws, int need) {
    const int room = ws->output->num_samples - ws->ready;
    if (room >= need) return;
    // Growing by at least five seconds of audio keeps reallocations rare: at 22050 Hz a step is
    // 110250 samples or more.
    const int step = std::max(need, 5 * ws->output->sample_rate);
    const int capacity = ws->output->num_samples + step;
    ws->output->samples = static_cast<int16_t*>(
        ufw_realloc_array(ws->output->samples, static_cast<size_t>(capacity), sizeof(int16_t)));
    std::fill(ws->output->samples + ws->output->num_samples, ws->output->samples + capacity, 0);
    ws->output->num_samples = capacity;
}

// Pending samples of the last frame become final ahead of a silence or inserted audio.
void settle_pending(wavesynth* ws) {
    // The pending samples already lie directly behind the ready ones, so only the counters change.
    // Without this step the audio appended next would overwrite them.
    ws->ready += ws->pending;
    ws->total += ws->pending;
    ws->pending = 0;
}

void token_marks(wavesynth* ws, ufw_item* token, int first, int last) {
    add_mark(ws, nullptr, token, 1, first, last);
    if (token && !ufw_item_following(token)) add_mark(ws, nullptr, token, 0, last, last);
}

// Builds a track of whole sine cycles, one per frame, to stand in for a stored unit. A diphone
// covers half of each segment, hence 176 frames per second of d1 + d2 at 352 cycles per second.
// With 0.1 s each at 22050 Hz that is 35 frames of 62 samples, 2170 samples or about 0.1 s.
track* expletive_tone(int rate, float d1, float d2) {
    const int frames = static_cast<int>(std::floor((d1 + d2) * 176.0f + 0.5f));
    const int period = rate / 352;
    track* t = track_new();
    t->sample_rate = rate;
    track_resize(t, frames);
    for (int i = 0; i < frames; ++i) {
        t->ends[i] = static_cast<uint32_t>((i + 1) * period);
        t->frames[i] = static_cast<int16_t*>(ufw_calloc(static_cast<size_t>(period) + 1, 2));
        for (int k = 0; k < period; ++k)
            t->frames[i][k] = static_cast<int16_t>(std::sin(2 * M_PI * k / period) * 2187.5);
    }
    return t;
}

// Frame ends are cumulative sample positions, so the last one is the length of the whole track.
int track_length(const track* t) {
    return t->num_frames ? static_cast<int>(t->ends[t->num_frames - 1]) : 0;
}

// Fetches the unit's audio, splits it near the middle of the left segment's duration, applies each
// segment's prosody to its own half and appends the result. The split also gives the mark where
// the right segment starts.
void render_diphone(wavesynth* ws, ufw_utterance* u, ufw_item* unit, int mode) {
    const int index = ufw_item_get_int(unit, "diphone");
    // The unit after the chosen one supplies the right half's duration, so the last index in the
    // table is refused as well.
    if (index < 0 || index + 1 >= ws->db->num_units) return;
    ufw_item* left = unit_segment(unit, "left_segment");
    ufw_item* right = unit_segment(unit, "right_segment");
    const float d1 = ws->db->units[index].duration * 0.001f;
    const float d2 = ws->db->units[index + 1].duration * 0.001f;
    const int rate = ws->db->db->sample_rate;
    ufw_item* lt = segment_token(left);
    ufw_item* rt = segment_token(right);
    auto expletive = [](const ufw_item* t) {
        return t && ufw_item_has_feature(t, "interpret-as") &&
               !strcmp(ufw_item_get_string(t, "interpret-as"), "expletive");
    };
    track* t = expletive(lt) && expletive(rt) ? expletive_tone(rate, d1, d2)
                                              : voxdb_fetch_unit(ws->handle, index);
    if (!t) return;
    const ufw_featset* f = u->features;
    // Pauses, pitch changes and duration changes work on whole frames and so need pitchmarks.
    // Compression and amplification work on sample ranges and don't count here.
    const bool editable = wavesynth_is_pau(left) || wavesynth_is_pau(right) ||
                          product_of(lt, f, "pitch_stretch") != 1.0f ||
                          product_of(lt, f, "duration_stretch") != 1.0f ||
                          product_of(rt, f, "pitch_stretch") != 1.0f ||
                          product_of(rt, f, "duration_stretch") != 1.0f;
    if (editable) track_find_pitchmarks(t);
    // The left half ends after half of the left unit's duration, here in samples: 80 ms at 16000
    // Hz gives 640.
    const int h = static_cast<int>(static_cast<float>(rate) * 0.5f * d1);
    const int k = track_frame_at(t, h);
    int appended = 0, boundary = 0;
    if (k < 1 || t->num_frames < 2) {
        appended = wavesynth_append_track(ws, t);
        // With too few frames to split, the track goes out unchanged and the boundary is shared
        // out by duration: 900 samples with d1 = 0.06 and d2 = 0.12 put it at 300.
        boundary = d1 > 0 ? static_cast<int>(appended / (d2 / d1 + 1.0f)) : 0;
    } else {
        const float mid = (static_cast<float>(t->ends[k]) + static_cast<float>(t->ends[k - 1])) /
                          static_cast<float>(rate) * 0.5f;
        // Picks the frame edge nearest to the wanted split: a split in the first half of frame k
        // ends the left part with frame k - 1, a later one with frame k itself.
        const int j = d1 * 0.5f <= mid ? k - 1 : k;
        const int e = static_cast<int>(t->ends[j]);
        // Frame edits need the split on a frame edge, while an unedited track can keep the exact
        // sample position.
        const int wanted = editable ? e : h;
        const int frames_before = t->num_frames;
        int last = j;
        unit_half_prosody(left, t, 0, &last, 0, wanted, 0);
        // Editing the left half may add or drop frames, which moves the split frame by the same
        // count. The boundary then moves by the change in that frame's end position.
        const int jp = std::max(0, j + (t->num_frames - frames_before));
        boundary =
            std::max(0, wanted + static_cast<int>(t->ends[std::min(jp, t->num_frames - 1)]) - e);
        const int first_right = jp + 1 < t->num_frames ? jp + 1 : t->num_frames - 1;
        int last_right = t->num_frames - 1;
        // The right half must come second, because its first frame and start sample depend on the
        // length the left half ended up with. Only this half gets the protected tail, the frames
        // next to the following join.
        unit_half_prosody(right, t, first_right, &last_right, boundary, track_length(t), mode);
        appended = wavesynth_append_track(ws, t);
    }
    // An utterance's first segment is never the right half of a diphone, so its mark has to be
    // added here.
    if (!ufw_item_preceding(left)) add_mark(ws, left, nullptr, 0, 0, 0);
    // The total already includes this track, so the written count is taken off again: 5900 after
    // writing 900 samples, with the boundary at 300, gives a mark at 5300.
    add_mark(ws, right, nullptr, 0, ws->total + boundary - appended, 0);
    track_free(t);
}

void render_audio(wavesynth* ws, ufw_utterance* u, ufw_item* token) {
    // The samples held back for a crossfade become final first, so the token's start position lies
    // after them.
    settle_pending(ws);
    const int start = ws->total;
    if (ufw_item_has_feature(token, "silence")) {
        const int n = static_cast<int>(static_cast<float>(ws->output->sample_rate) *
                                       ufw_item_get_float(token, "silence"));
        wavesynth_append_samples(ws, nullptr, std::max(0, n));
    } else {
        ufw_value* v = ufw_item_feature(token, "wave");
        // Works on a copy because the rate conversion and the scaling below change the wave in
        // place, and the token keeps its own.
        ufw_wave* w = ufw_value_kind(v) == UFW_KIND_WAVE
                          ? ufw_wave_copy(ufw_value_wave(v))
                          : ufw_wave_copy(static_cast<ufw_wave*>(ufw_value_userdata(v)));
        // The converter works in steps of 1000 Hz: a clip below that rate cannot be converted
        // and is left out rather than ending the process.
        if (w->sample_rate > 0 && w->sample_rate < 1000)
            w->num_samples = 0;
        else if (w->sample_rate > 0 && ws->output->sample_rate > 0 &&
                 w->sample_rate != ws->output->sample_rate)
            ufw_wave_resample(w, ws->output->sample_rate);
        const float amp = product_of(token, u->features, "amplify");
        if (amp != 1.0f) ufw_wave_rescale(w, amp);
        wavesynth_append_samples(ws, w->samples, w->num_samples);
        ufw_wave_free(w);
    }
    token_marks(ws, token, start, ws->total);
}

// Renders Unit items from the cursor until n samples are ready (n >= 0), the items end, or an
// item still waits for its unit.
void render(wavesynth* ws, ufw_utterance* u, int n, int mode) {
    while (ws->unit_cursor) {
        // A negative n sets no limit, and n = 0 stops before the first unit.
        if (n >= 0 && ws->ready >= n) break;
        ufw_item* unit = ws->unit_cursor;
        ufw_item* daughter = ufw_item_first_daughter(unit);
        if (ufw_item_has_feature(unit, "diphone")) {
            render_diphone(ws, u, unit, mode);
        } else if (ufw_item_has_feature(unit, "diphoneset_num")) {
            // The diphone exists in the database but no unit has been chosen yet. The cursor stays
            // here, so rendering resumes at this item after a later unit_select.
            break;
        } else if (has_audio(daughter)) {
            render_audio(ws, u, daughter);
        }
        // A unit with neither a database entry nor audio is passed over without sound and doesn't
        // block those behind it.
        ws->unit_cursor = ufw_item_following(unit);
    }
}

ufw_item* append_unit(wavesynth* ws, ufw_relation* units) {
    ufw_item* item = ufw_relation_add_item(units, nullptr);
    // The cursor is null once everything has been rendered, so the first item added after that
    // becomes the place to resume.
    if (!ws->unit_cursor) ws->unit_cursor = item;
    return item;
}

// Consumes at least one token per call. An audio token becomes a single unit, and a token without
// segments adds nothing. Otherwise a chain of diphones runs from the token's first segment across
// later tokens up to and including the next pause.
void build_units(wavesynth* ws, ufw_utterance* u) {
    ufw_item* token = ws->token_cursor;
    ufw_relation* units = ufw_utterance_relation(u, "Unit");
    if (has_audio(token)) {
        ufw_item_add_daughter(append_unit(ws, units), token);
        ws->token_cursor = ufw_item_following(token);
        return;
    }
    ufw_item* first = token_first_segment(token);
    if (!ufw_item_first_daughter(token) || !first) {
        ws->token_cursor = ufw_item_following(token);
        return;
    }
    ufw_item* prev = ufw_item_preceding(first);
    // The chain normally opens with the join from the preceding segment into the token. At the
    // start of the utterance there is none, so it opens with the first and second segments
    // instead.
    ufw_item* seg = prev ? first : ufw_item_following(first);
    if (!prev) prev = first;
    ufw_item* last_used = prev;
    ws->first_new_unit = nullptr;
    for (; seg; prev = seg, seg = ufw_item_following(seg)) {
        char name[10];
        snprintf(name, sizeof name, "%s-%s", ufw_item_get_string(prev, "name"),
                 ufw_item_get_string(seg, "name"));
        ufw_item* unit = append_unit(ws, units);
        if (!ws->first_new_unit) ws->first_new_unit = unit;
        ufw_item_put_string(unit, "name", name);
        const int d = diphonedb_find(ws->db, name);
        // Only names found in the database get this feature. It marks the units that unit_select
        // hands results to and that render waits for.
        if (d >= 0) ufw_item_put_int(unit, "diphoneset_num", d);
        ufw_item_put_value(unit, "left_segment", ufw_value_new_item(prev));
        ufw_item_put_value(unit, "right_segment", ufw_value_new_item(seg));
        last_used = seg;
        if (wavesynth_is_pau(seg)) break;
    }
    unit_select(u);
    // A chain ends at a pause, which belongs to no token: its last word's token counts.
    ufw_item* t = segment_token(last_used);
    if (!t) t = segment_token(ufw_item_preceding(last_used));
    // Moves past every token the chain covered, so their segments aren't built twice. If no token
    // can be found, stepping past the starting one still guarantees progress.
    ws->token_cursor = t ? ufw_item_following(t) : ufw_item_following(token);
}

void end_graph(wavesynth* ws) {
    diphone_graph_free(ws->graph);
    ws->graph = nullptr;
    ws->result_cursor = nullptr;
    for (int i = 0; i < 2; ++i) {
        ufw_free(ws->graph_buffers[i]);
        ws->graph_buffers[i] = nullptr;
        ws->graph_counts[i] = 0;
    }
}

}  // namespace

extern "C" {

// Words without syllables are skipped, so the result can come from a later word of the token; null
// means that no word has any.
ufw_item* token_first_segment(const ufw_item* token) {
    for (ufw_item* w = ufw_item_first_daughter(token); w; w = ufw_item_following(w)) {
        ufw_item* ws = ufw_item_as(w, "SylStructure");
        ufw_item* syl = ws ? ufw_item_first_daughter(ws) : nullptr;
        if (syl) return as_segment(ufw_item_first_daughter(syl));
    }
    return nullptr;
}

// The first call for a chain builds its graph, and later calls continue the search on the same
// graph. Each call hands the units found so far to the waiting items, and result_cursor remembers
// where to go on.
void unit_select(ufw_utterance* u) {
    wavesynth* ws = wavesynth_of(ufw_featset_lookup(u->features, "streamer"));
    if (!ws->graph) {
        ufw_value* fv = ufw_featset_lookup(u->features, "diphone_graph_func");
        if (!fv) return;
        auto fn = reinterpret_cast<diphone_graph_func>(ufw_value_userdata(fv));
        std::vector<context_record> targets;
        ufw_item* start = ws->first_new_unit;
        for (ufw_item* it = start; it; it = ufw_item_following(it)) {
            context_record r;
            context_record_from_segment(unit_segment(it, "left_segment"), &r);
            targets.push_back(r);
            // Neighbouring units share a segment, so each adds only its left one and the last adds
            // its right one too: three units give four targets.
            if (!ufw_item_following(it)) {
                context_record_from_segment(unit_segment(it, "right_segment"), &r);
                targets.push_back(r);
            }
        }
        // Keeps the data pointer valid for an empty chain, for which the count passed is 0.
        if (targets.empty()) targets.resize(1);
        const int count = start ? static_cast<int>(targets.size()) : 0;
        ws->graph = fn(u, targets.data(), count);
        ws->result_cursor = start;
        if (!ws->graph) return;
    }
    const int beam = ufw_featset_get_int_or(u->features, "viterbi_beam", -1);
    int count = 0;
    uint32_t* result =
        viterbi_search(ws->graph, beam, ufw_featset_lookup(u->features, "blacklist"), &count);
    int used = 0;
    while (result && used < count && ws->result_cursor) {
        ufw_item* it = ws->result_cursor;
        // Results are used up only by units with a database entry. With results 40 and 97 and
        // three units whose middle one has no entry, the first gets 40 and the third 97.
        if (ufw_item_has_feature(it, "diphoneset_num"))
            ufw_item_put_int(it, "diphone", static_cast<int>(result[used++]));
        ws->result_cursor = ufw_item_following(it);
    }
    ufw_free(result);
    // A null result also ends the graph; otherwise the loop in wavesynth_synth would keep
    // searching it.
    if (!result || ws->graph->done) end_graph(ws);
}

// Writes all frames but the last as final samples and returns their count. The last frame is
// stored behind them as pending: with nothing pending before, frames of 100, 110 and 120 samples
// give 210 written and 120 pending.
int wavesynth_append_track(wavesynth* ws, const track* t) {
    if (t->num_frames == 0) return 0;
    grow(ws, track_length(t) + ws->pending);
    int16_t* out = ws->output->samples + ws->ready;
    int written = 0;
    for (int i = 0; i + 1 < t->num_frames; ++i) {
        const int len = track_frame_length(t, i);
        if (i == 0 && ws->pending > 0) {
            // The pending frame fades into the end of frame 0.
            const int k = crossfade(out, ws->pending, t->frames[0], len);
            written += k;
            continue;
        }
        memcpy(out + written, t->frames[i], static_cast<size_t>(len) * sizeof(int16_t));
        written += len;
    }
    const int last = t->num_frames - 1;
    const int len = track_frame_length(t, last);
    memcpy(out + written, t->frames[last], static_cast<size_t>(len) * sizeof(int16_t));
    ws->pending = len;
    ws->ready += written;
    ws->total += written;
    return written;
}

// Null samples mean silence. The write starts right after the ready samples and clears pending, so
// callers must settle pending samples first.
void wavesynth_append_samples(wavesynth* ws, const int16_t* samples, int n) {
    if (n <= 0) return;
    grow(ws, n);
    int16_t* out = ws->output->samples + ws->ready;
    if (samples)
        memcpy(out, samples, static_cast<size_t>(n) * sizeof(int16_t));
    else
        memset(out, 0, static_cast<size_t>(n) * sizeof(int16_t));
    ws->ready += n;
    ws->total += n;
    ws->pending = 0;
}

// Changes one half of a diphone, frames first to *last, and updates *last when frames are added or
// dropped. The sample range runs from first_sample to wanted, its end before any change.
void unit_half_prosody(ufw_item* seg, track* t, int first, int* last, int first_sample, int wanted,
                       int protected_tail) {
    if (t->num_frames == 0 || first > *last) return;
    const int rate = t->sample_rate;
    if (wavesynth_is_pau(seg)) {
        float e = ufw_item_get_float(seg, "end") -
                  (ufw_item_preceding(seg) ? ufw_path_float(seg, "p.end") : 0.0f);
        // A pause between two segments is shared by two diphones, so each renders half of it. At
        // either end of the utterance one diphone carries the full length.
        if (ufw_item_preceding(seg) && ufw_item_following(seg)) e *= 0.5f;
        const int current = track_span(t, first, *last);
        const int target = static_cast<int>(e * static_cast<float>(rate));
        const int before = t->num_frames;
        // Lengthening puts silence in the middle of the half and leaves the recorded frames as
        // they are; shortening stretches the frames down to the target.
        if (target > current)
            track_insert_silence(t, (first + *last) / 2, target - current);
        else
            track_stretch_to(t, first, *last, target);
        *last = std::max(first, *last + t->num_frames - before);
        return;
    }
    ufw_utterance* u = ufw_item_utterance(seg);
    const ufw_featset* f = u ? u->features : nullptr;
    ufw_item* token = segment_token(seg);
    const float ps = product_of(token, f, "pitch_stretch");
    float ds = product_of(token, f, "duration_stretch");
    const float compress = product_of(token, f, "compress");
    const float amplify = product_of(token, f, "amplify");
    const int l0 = track_span(t, first, *last);
    if (ps != 1.0f) {
        const int before = track_span(t, first, *last);
        track_pitch_scale(t, first, *last, ps);
        const int after = track_span(t, first, *last);
        // Pitch scaling may change the length, so the duration factor makes up for it: if 1000
        // samples became 800, a factor of 1 turns into 1.25.
        if (before > 0 && after > 0) ds /= static_cast<float>(after) / static_cast<float>(before);
    }
    if (ds != 1.0f) {
        const int before = t->num_frames;
        if (protected_tail <= 0) {
            track_stretch(t, first, *last, ds);
        } else if (*last - protected_tail >= first) {
            const float v =
                static_cast<float>(track_span(t, first, *last)) / static_cast<float>(rate);
            const float a = static_cast<float>(track_span(t, *last - protected_tail + 1, *last)) /
                            static_cast<float>(rate);
            // The tail keeps its length, so the frames before it take on the whole change. For
            // 0.06 s with a 0.01 s tail and a factor of 1.5, they stretch by (0.09 - 0.01) / 0.05
            // = 1.6.
            float factor = v - a > 0 ? (v * ds - a) / (v - a) : ds;
            // A target shorter than the tail itself would make the factor negative, so the plain
            // one is used.
            if (factor < 0) factor = ds;
            track_stretch(t, first, *last - protected_tail, factor);
        }
        *last = std::max(first, *last + t->num_frames - before);
    }
    // The end sample moves with the change in length: a half that grew from 500 to 750 samples
    // with wanted at 1500 now ends at 1750.
    const int n = std::max(first_sample, track_span(t, first, *last) + wanted - l0);
    if (compress != 1.0f) track_compress(t, first_sample, n, compress);
    if (amplify != 1.0f) {
        const float cap = ufw_featset_get_float(f, "param_amplify_max");
        track_amplify(t, first_sample, n, std::min(amplify, cap));
    }
}

ufw_wave* wavesynth_take(wavesynth* ws, int n, ufw_array** marks) {
    if (ws->ready <= 0) return nullptr;
    // A count of zero or less, or one above what is ready, takes everything ready.
    const int take = n > 0 && n <= ws->ready ? n : ws->ready;
    // Position in the utterance of the buffer's first sample, used to make marks relative to the
    // piece. With total 12000 and 5000 ready it is 7000, so a mark at 8200 is handed out as 1200.
    const int start = ws->total - ws->ready;
    ufw_wave* w = ufw_wave_new();
    w->sample_rate = ws->output->sample_rate;
    ufw_wave_resize(w, take, 1);
    memcpy(w->samples, ws->output->samples, static_cast<size_t>(take) * sizeof(int16_t));
    // Pending samples move along with the rest, as they must stay directly behind the ready ones.
    const int rest = ws->ready - take + ws->pending;
    memmove(ws->output->samples, ws->output->samples + take,
            static_cast<size_t>(rest) * sizeof(int16_t));
    ws->ready -= take;
    const int held = ws->total - ws->ready;
    ufw_array* out = marks ? ufw_array_new(sizeof(synth_mark), nullptr, nullptr) : nullptr;
    int handed = 0;
    while (handed < ufw_array_size(ws->marks)) {
        synth_mark m = *static_cast<synth_mark*>(ufw_array_at(ws->marks, handed));
        // Marks at or after the end of this piece stay queued for a later call.
        if (m.first >= held) break;
        if (out) {
            m.first -= start;
            m.last = m.last ? m.last - start : 0;
            ufw_array_push(out, &m);
        }
        ++handed;
    }
    // Marks passed by this piece are dropped even when the caller didn't ask for them.
    if (handed) ufw_array_erase(ws->marks, 0, handed);
    if (marks) *marks = out;
    return w;
}

ufw_wave* wavesynth_synth(ufw_utterance* u, int n, ufw_array** marks) {
    if (marks) *marks = nullptr;
    if (!ufw_utterance_has_relation(u, "Unit")) ufw_utterance_add_relation(u, "Unit");
    ufw_value* sv = ufw_featset_lookup(u->features, "streamer");
    wavesynth* ws = nullptr;
    if (!sv) {
        ufw_value* dv = ufw_featset_lookup(u->features, "diphonedb");
        if (!dv) return nullptr;
        diphonedb* db = diphonedb_of(dv);
        voxdb_handle* h = voxdb_handle_open(db->db);
        if (!h) return nullptr;
        ws = static_cast<wavesynth*>(ufw_calloc(1, sizeof(wavesynth)));
        ws->handle = h;
        ws->db = db;
        ws->output = ufw_wave_new();
        ws->output->sample_rate = db->db->sample_rate;
        ws->output->num_channels = 1;
        ws->output->num_samples = 0;
        ws->output->samples = nullptr;
        ws->marks = ufw_array_new(sizeof(synth_mark), nullptr, nullptr);
        ufw_relation* tokens = ufw_utterance_relation(u, "Token");
        ws->token_cursor = tokens ? ufw_relation_first(tokens) : nullptr;
        ufw_featset_put(u->features, "streamer", ufw_value_new_user(UFW_KIND_WAVESYNTH, ws));
    } else {
        ws = wavesynth_of(sv);
    }
    // With pitchmarks found on the fly, the last three frames of each right half are kept out of
    // duration stretching.
    const int mode = ufw_featset_get_int_or(u->features, "pitchmarks_on_fly", 0) ? 3 : 0;
    // For a positive n, prepares only as much as is needed to have something to render. For other
    // values it goes on until the tokens run out and their searches have ended.
    while (true) {
        if ((ws->ready > 0 || renderable(ws->unit_cursor)) && n > 0) break;
        if (!ws->graph || ws->graph->done) {
            if (!ws->token_cursor) break;
            build_units(ws, u);
        } else {
            unit_select(u);
        }
    }
    render(ws, u, n > 0 ? n : (n == 0 ? 0 : -1), mode);
    ufw_wave* w = wavesynth_take(ws, n, marks);
    if (w && ufw_featset_has(u->features, "resample_wave"))
        ufw_wave_resample(w, ufw_featset_get_int(u->features, "resample_wave"));
    return w;
}

void wavesynth_free(wavesynth* ws) {
    if (!ws) return;
    end_graph(ws);
    voxdb_handle_close(ws->handle);
    ufw_wave_free(ws->output);
    ufw_array_delete(ws->marks);
    ufw_free(ws);
}

void wavesynth_free_payload(void* payload) {
    wavesynth_free(static_cast<wavesynth*>(payload));
}

wavesynth* wavesynth_of(const ufw_value* v) {
    if (ufw_value_kind(v) != UFW_KIND_WAVESYNTH) ufw_kind_fatal("wavesynth", v);
    return static_cast<wavesynth*>(ufw_value_pointer(v));
}

}  // extern "C"
