// Pitch-synchronous tracks: frame bookkeeping, joins, silence, stretching, pitch change,
// gain, compression and pitch-period finding.
#include "track.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ufw_support.h"

namespace {

using Frames = std::vector<std::vector<int16_t>>;

// Seventeen points of a falling raised cosine, from 1 to 0. Entries m and 16 - m add up to 1, so a
// fade-out and its mirrored fade-in keep a constant sum.
const float kBase[17] = {1.0f,     0.99039f, 0.96194f, 0.91573f, 0.85355f, 0.77779f,
                         0.69134f, 0.59755f, 0.5f,     0.40245f, 0.30866f, 0.22221f,
                         0.14645f, 0.08427f, 0.03806f, 0.00961f, 0.0f};

// Returns zeroed samples, which track_frame_resize relies on for padding. An empty request still
// allocates one sample.
int16_t* new_buffer(size_t n) {
    return static_cast<int16_t*>(ufw_calloc(n ? n : 1, sizeof(int16_t)));
}

// Copies the samples into vectors, so the editing functions can change frames freely and then
// write them back with from_frames.
Frames to_frames(const track* t) {
    Frames f(static_cast<size_t>(t->num_frames));
    for (int i = 0; i < t->num_frames; ++i) {
        const int n = track_frame_length(t, i);
        f[static_cast<size_t>(i)].assign(t->frames[i], t->frames[i] + n);
    }
    return f;
}

// Replaces the track's storage with the contents of f. The old buffers are freed first, so f must
// hold its own copies, as to_frames makes them. The ends are rebuilt as running totals: sizes 3, 0
// and 5 give 3, 3 and 8. Sample rate and needs_pitchmarks stay as they were.
void from_frames(track* t, const Frames& f) {
    for (int i = 0; i < t->num_frames; ++i) ufw_free(t->frames[i]);
    ufw_free(t->ends);
    ufw_free(t->frames);
    t->num_frames = static_cast<int32_t>(f.size());
    t->ends = static_cast<uint32_t*>(ufw_calloc(f.size() ? f.size() : 1, sizeof(uint32_t)));
    t->frames = static_cast<int16_t**>(ufw_calloc(f.size() ? f.size() : 1, sizeof(int16_t*)));
    uint32_t end = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        end += static_cast<uint32_t>(f[i].size());
        t->ends[i] = end;
        t->frames[i] = new_buffer(f[i].size());
        if (!f[i].empty()) memcpy(t->frames[i], f[i].data(), f[i].size() * sizeof(int16_t));
    }
}

int range_length(const Frames& f, size_t first, size_t last) {
    int n = 0;
    for (size_t i = first; i <= last && i < f.size(); ++i) n += static_cast<int>(f[i].size());
    return n;
}

// The current frame merged with the next: the smaller length, fading from the current frame
// into the end of the next.
std::vector<int16_t> merge_frames(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    std::vector<int16_t> out(a);
    const int k =
        crossfade(out.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
    // crossfade writes just the first k samples, so the unfaded rest of the current frame is cut
    // off.
    out.resize(static_cast<size_t>(k));
    return out;
}

// One stretch pass over frames first..last by b (0.5 <= b <= 2); returns new / old length.
float stretch_pass(Frames& f, size_t first, size_t last, float b) {
    // The result is built in a separate list, because cur and next are references into f and must
    // stay valid until the swap at the end.
    Frames out(f.begin(), f.begin() + static_cast<long>(first));
    double old_len = 0, new_len = 0;
    const bool last_is_final = last + 1 >= f.size();
    size_t i = first;
    size_t range_end = last;  // last index belonging to the range, may grow when merging past it
    while (i <= last) {
        const auto& cur = f[i];
        const double lc = static_cast<double>(cur.size());
        // The last frame of the range may use the frame after the range as its partner; the final
        // frame of the track has none and is copied unchanged.
        const bool has_next = i < last || !last_is_final;
        if (!has_next) {
            out.push_back(cur);
            old_len += lc;
            new_len += lc;
            ++i;
            continue;
        }
        const auto& next = f[i + 1];
        const double ln = static_cast<double>(next.size());
        const double k = std::min(lc, ln);
        if (b < 1.0f) {
            // Shortening is greedy: it compares how far the running ratio would be from b with
            // both frames kept and with the two merged into one. For 100-sample frames and b =
            // 0.75, the first pair ties at 0.25 and its first frame is kept; the next pair gives
            // 0.25 against 0.083 and is merged, making 200 samples out of 300.
            const double keep =
                std::fabs(b - (new_len + lc + ln) / std::max(1.0, old_len + lc + ln));
            const double merge = std::fabs(b - (new_len + k) / std::max(1.0, old_len + lc + ln));
            if (merge < keep) {
                out.push_back(merge_frames(cur, next));
                old_len += lc + ln;
                new_len += k;
                // The merge has consumed a frame beyond the range, so the tail copy must start
                // after it, or that frame would be heard twice.
                if (i + 1 > range_end) range_end = i + 1;
                i += 2;
                continue;
            }
            out.push_back(cur);
            old_len += lc;
            new_len += lc;
            ++i;
        } else {
            // Lengthening compares the ratio with and without an extra frame after the current
            // one. For 100-sample frames and b = 1.5, the first frame ties at 0.5 and gets none,
            // the second reaches 300 / 200 and gets one.
            const double plain = std::fabs(b - (new_len + lc) / std::max(1.0, old_len + lc));
            const double grown = std::fabs(b - (new_len + lc + k) / std::max(1.0, old_len + lc));
            out.push_back(cur);
            old_len += lc;
            new_len += lc;
            if (grown < plain) {
                // The arguments are swapped compared with the shortening case: the extra frame
                // starts like next, which naturally follows cur, and ends like cur, which
                // naturally precedes next, so both seams stay smooth.
                out.push_back(merge_frames(next, cur));
                new_len += k;
            }
            ++i;
        }
    }
    for (size_t j = std::max(i, range_end + 1); j < f.size(); ++j) out.push_back(f[j]);
    f.swap(out);
    // The ratio covers the frames visited, including one merged from beyond the range. An empty
    // range reports 1.
    return old_len > 0 ? static_cast<float>(new_len / old_len) : 1.0f;
}

}  // namespace

extern "C" {

// The zeroed record is a valid empty track without arrays. The caller releases it with track_free.
track* track_new(void) {
    return static_cast<track*>(ufw_calloc(1, sizeof(track)));
}

// Frees the sample buffers before the array that points to them. A null track is accepted.
void track_free(track* t) {
    if (!t) return;
    for (int i = 0; i < t->num_frames; ++i) ufw_free(t->frames[i]);
    ufw_free(t->frames);
    ufw_free(t->ends);
    ufw_free(t);
}

// Has the void pointer signature of a generic payload destructor and forwards to track_free.
void track_free_payload(void* payload) {
    track_free(static_cast<track*>(payload));
}

// Dropped frames are freed before the arrays shrink, while their pointers can still be reached.
// New entries get a zero end and no buffer, so the caller must fill in both, as track_sub does. A
// negative count is treated as zero.
void track_resize(track* t, int num_frames) {
    if (num_frames < 0) num_frames = 0;
    for (int i = num_frames; i < t->num_frames; ++i) ufw_free(t->frames[i]);
    const size_t n = static_cast<size_t>(num_frames ? num_frames : 1);
    t->ends = static_cast<uint32_t*>(ufw_realloc_array(t->ends, n, sizeof(uint32_t)));
    t->frames = static_cast<int16_t**>(ufw_realloc_array(t->frames, n, sizeof(int16_t*)));
    for (int i = t->num_frames; i < num_frames; ++i) {
        t->ends[i] = 0;
        t->frames[i] = nullptr;
    }
    t->num_frames = num_frames;
}

// Ends are exclusive sample positions, so a frame begins where the previous one ends and frame 0
// begins at 0.
int track_frame_start(const track* t, int i) {
    return i <= 0 ? 0 : static_cast<int>(t->ends[i - 1]);
}

// An index outside the track has length 0, which lets track_frame_copy accept it.
int track_frame_length(const track* t, int i) {
    if (i < 0 || i >= t->num_frames) return 0;
    return static_cast<int>(t->ends[i]) - track_frame_start(t, i);
}

// Counts the samples of first..last, both included. The caller must keep last below num_frames, as
// it is not checked here.
int track_span(const track* t, int first, int last) {
    if (t->num_frames == 0 || last < first) return 0;
    return static_cast<int>(t->ends[last]) - track_frame_start(t, first);
}

// Finds the first frame whose end lies beyond the position, so a boundary belongs to the later
// frame and empty frames are passed over: with ends 3, 3 and 8, position 3 is in frame 2. Position
// 0 always gives frame 0 of a non-empty track, and a position at or past the end gives -1.
int track_frame_at(const track* t, int position) {
    if (t->num_frames == 0) return -1;
    if (position == 0) return 0;
    for (int i = 0; i < t->num_frames; ++i)
        if (static_cast<int64_t>(t->ends[i]) > position) return i;
    return -1;
}

// The caller owns the returned buffer and must free it.
int16_t* track_frame_copy(const track* t, int i) {
    const int n = track_frame_length(t, i);
    int16_t* out = new_buffer(static_cast<size_t>(n));
    if (n > 0) memcpy(out, t->frames[i], static_cast<size_t>(n) * sizeof(int16_t));
    return out;
}

// Keeps the start of the frame and pads with zeros when it grows.
void track_frame_resize(track* t, int i, int length) {
    if (i < 0 || i >= t->num_frames || length < 0) return;
    const int old = track_frame_length(t, i);
    int16_t* buf = new_buffer(static_cast<size_t>(length));
    if (t->frames[i]) memcpy(buf, t->frames[i], static_cast<size_t>(std::min(old, length)) * 2);
    ufw_free(t->frames[i]);
    t->frames[i] = buf;
    // Ends are cumulative, so this frame's end and those after it shift by the same amount, which
    // keeps the later lengths intact. With ends 3, 3 and 8, growing frame 0 to 5 gives 5, 5 and
    // 10.
    const int delta = length - old;
    for (int j = i; j < t->num_frames; ++j)
        t->ends[j] = static_cast<uint32_t>(static_cast<int>(t->ends[j]) + delta);
}

// track_sub leaves needs_pitchmarks at zero, so a full copy has to carry the flag over itself.
track* track_copy(const track* t) {
    track* c = track_sub(t, 0, t->num_frames - 1);
    c->needs_pitchmarks = t->needs_pitchmarks;
    return c;
}

// Makes an independent track from first..last after clamping both to the track. Ends are rebased
// to start at zero: frames 1..2 of ends 3, 3 and 8 become 0 and 5. An empty range gives a track
// with just the sample rate.
track* track_sub(const track* t, int first, int last) {
    track* c = track_new();
    c->sample_rate = t->sample_rate;
    if (first < 0) first = 0;
    if (last >= t->num_frames) last = t->num_frames - 1;
    if (last < first) return c;
    track_resize(c, last - first + 1);
    const uint32_t base = static_cast<uint32_t>(track_frame_start(t, first));
    for (int i = first; i <= last; ++i) {
        c->ends[i - first] = t->ends[i] - base;
        c->frames[i - first] = track_frame_copy(t, i);
    }
    return c;
}

ufw_value* track_value(track* t) {
    return ufw_value_new_user(UFW_KIND_TRACK, t);
}

// The kind check must come before the cast, which itself verifies nothing. No copy of the track is
// made here.
track* track_of(const ufw_value* v) {
    if (ufw_value_kind(v) != UFW_KIND_TRACK) ufw_kind_fatal("track", v);
    return static_cast<track*>(ufw_value_pointer(v));
}

void track_print(FILE* stream, const track* t) {
    fprintf(stream, "num_frames = %d\n", t->num_frames);
    fprintf(stream, "sample_rate = %d\n", t->sample_rate);
    fprintf(stream, "pms = { ");
    for (int i = 0; i < t->num_frames; ++i)
        fprintf(stream, "%d%s", static_cast<int>(t->ends[i]), i + 1 < t->num_frames ? ", " : " ");
    fprintf(stream, "}\n");
}

// Interpolates linearly in kBase at 16 * i / n, falling from 1 at i = 0 to 0 at i = n; i = 1 of 32
// lies halfway between the first two points, about 0.995. The test for 16 comes before the lookup
// because the slope reads entry m + 1.
float crossfade_window(int i, int n) {
    if (n <= 0) return i <= 0 ? 1.0f : 0.0f;
    const float x = 16.0f * static_cast<float>(i) / static_cast<float>(n);
    int m = static_cast<int>(x);
    if (m < 0) m = 0;
    if (m >= 16) return kBase[16];
    const float slope = kBase[m + 1] - kBase[m];
    return kBase[m] + (x - static_cast<float>(m)) * slope;
}

// Fades from the start of dest into the last k samples of source, k being the shorter length, and
// returns k. With lengths 2 and 5 it uses source[3] and source[4], so the result ends near where
// source ends. Samples of dest from k on are left untouched.
int crossfade(int16_t* dest, int m, const int16_t* source, int n) {
    const int k = std::min(m, n);
    for (int i = 0; i < k; ++i) {
        const int v = source[n - k + i];
        const float d = crossfade_window(i, k) * static_cast<float>(dest[i] - v);
        dest[i] = static_cast<int16_t>(v + static_cast<int>(d));
    }
    return k < 0 ? 0 : k;
}

void track_insert_silence(track* t, int r, int length) {
    if (r < 0) r = 0;
    if (r > t->num_frames) r = t->num_frames;
    const int a = static_cast<int>(static_cast<float>(t->sample_rate) * 0.01f);
    // Silence is made of whole 10 ms frames and the remainder is dropped: at 16000 Hz a length of
    // 500 samples becomes three frames of 160.
    const int count = a > 0 && length > 0 ? length / a : 0;
    Frames f = to_frames(t);
    f.insert(f.begin() + r, static_cast<size_t>(count),
             std::vector<int16_t>(static_cast<size_t>(a)));
    // The neighbours are looked up after the insertion, which may have moved the vectors. The
    // frame before the silence fades out and the one after it fades in with the mirrored window,
    // avoiding clicks at the edges.
    if (r > 0) {
        auto& before = f[static_cast<size_t>(r - 1)];
        const int n = static_cast<int>(before.size());
        for (int i = 0; i < n; ++i)
            before[static_cast<size_t>(i)] = static_cast<int16_t>(
                static_cast<float>(before[static_cast<size_t>(i)]) * crossfade_window(i, n));
    }
    const size_t after = static_cast<size_t>(r + count);
    if (after < f.size()) {
        auto& fr = f[after];
        const int n = static_cast<int>(fr.size());
        for (int i = 0; i < n; ++i)
            fr[static_cast<size_t>(i)] = static_cast<int16_t>(
                static_cast<float>(fr[static_cast<size_t>(i)]) * crossfade_window(n - i, n));
    }
    from_frames(t, f);
}

// The factor is new length over old length. Whole frames are merged or added, so the factor is met
// approximately, and the returned value is the ratio reached. The negated comparison also rejects
// NaN.
float track_stretch(track* t, int first, int last, float factor) {
    if (factor == 1.0f || t->num_frames == 0) return 1.0f;
    if (first < 0) first = 0;
    if (last >= t->num_frames) last = t->num_frames - 1;
    if (last < first || !(factor > 0.0f)) return 1.0f;
    Frames f = to_frames(t);
    size_t lo = static_cast<size_t>(first), hi = static_cast<size_t>(last);
    float product = 1.0f;
    // Each pass is limited to halving or doubling; a pass that changes nothing ends the loop.
    for (int pass = 0; pass < 32; ++pass) {
        // Aims at what earlier passes have left over: a factor of 3 runs first with 2, and if that
        // is reached, a second pass runs with 1.5.
        float b = factor / product;
        bool limited = false;
        if (b < 0.5f) b = 0.5f, limited = true;
        if (b > 2.0f) b = 2.0f, limited = true;
        const size_t before = f.size();
        const int old_len = range_length(f, lo, hi);
        const float achieved = stretch_pass(f, lo, hi, b);
        hi = hi + f.size() - before;
        if (hi >= f.size()) hi = f.size() - 1;
        (void)old_len;
        product *= achieved;
        if (!limited || achieved == 1.0f) break;
    }
    from_frames(t, f);
    return product;
}

// Turns a target in samples into a factor for track_stretch and returns the length estimated from
// the ratio achieved, not the target. A target of zero or less leaves the track unchanged, and the
// current length is returned.
int track_stretch_to(track* t, int first, int last, int target) {
    const int current = track_span(t, first, last);
    if (current <= 0) return 0;
    const float achieved =
        track_stretch(t, first, last, static_cast<float>(target) / static_cast<float>(current));
    return static_cast<int>(static_cast<float>(current) * achieved);
}

// Changes the length of each frame in the range by dropping or repeating single samples, so a
// factor below 1 shortens the periods and raises the pitch. The number of frames stays the same.
// The returned ratio is for the whole track, not for the range.
float track_pitch_scale(track* t, int first, int last, float factor) {
    const int total = t->num_frames ? static_cast<int>(t->ends[t->num_frames - 1]) : 0;
    if (total == 0 || factor == 1.0f || !(factor > 0.0f)) return 1.0f;
    if (first < 0) first = 0;
    if (last >= t->num_frames) last = t->num_frames - 1;
    Frames f = to_frames(t);
    for (int i = first; i <= last; ++i) {
        const auto& in = f[static_cast<size_t>(i)];
        std::vector<int16_t> out;
        const int n = static_cast<int>(in.size());
        if (factor < 1.0f) {
            int kept = 0;
            // A sample is kept when the share kept so far stays within the factor: four samples at
            // 0.5 keep numbers 1 and 3, counted from 0.
            for (int j = 0; j < n; ++j)
                if (static_cast<float>(kept + 1) / static_cast<float>(j + 1) <= factor) {
                    out.push_back(in[static_cast<size_t>(j)]);
                    ++kept;
                }
        } else {
            int extras = static_cast<int>(std::ceil(static_cast<float>(n) * (factor - 1.0f)));
            int written = 0;
            for (int j = 0; j < n; ++j) {
                out.push_back(in[static_cast<size_t>(j)]);
                ++written;
                // At most one repeat follows a sample, so a frame can at most double. Four samples
                // at 1.5 come out as 0, 1, 1, 2, 3, 3.
                if (extras > 0 &&
                    static_cast<float>(written + 1) / static_cast<float>(j + 1) <= factor) {
                    out.push_back(in[static_cast<size_t>(j)]);
                    ++written;
                    --extras;
                }
            }
        }
        f[static_cast<size_t>(i)].swap(out);
    }
    from_frames(t, f);
    const int now = t->num_frames ? static_cast<int>(t->ends[t->num_frames - 1]) : 0;
    return static_cast<float>(now) / static_cast<float>(total);
}

}  // extern "C"

namespace {
// Replaces the samples at track positions first up to, but not including, end. They are visited in
// time order, which track_compress needs for its running envelope.
template <typename Fn>
void for_samples(track* t, int first, int end, Fn fn) {
    for (int i = 0; i < t->num_frames; ++i) {
        const int s = track_frame_start(t, i);
        const int n = track_frame_length(t, i);
        for (int j = 0; j < n; ++j)
            if (s + j >= first && s + j < end) t->frames[i][j] = fn(t->frames[i][j]);
    }
}

int16_t clip(long v, long limit) {
    return static_cast<int16_t>(std::clamp(v, -limit, limit));
}

// Base-2 logarithm in Q8 of a positive Q15 value, from a 16-entry mantissa table.
int log2_q8(uint32_t v) {
    static const int kMantissa[16] = {0,   22,  44,  63,  82,  100, 118, 134,
                                      150, 165, 179, 193, 207, 220, 232, 244};
    // Zero needs its own result, because __builtin_clz is undefined for it.
    if (v == 0) return -16 * 256;
    int e = 31 - __builtin_clz(v);
    // The four bits below the leading one select the mantissa entry. For 24576, or 0.75 in Q15, e
    // is 14 and the bits are 8, giving -256 + 150 = -106.
    const uint32_t top = e >= 4 ? (v >> (e - 4)) & 15u : (v << (4 - e)) & 15u;
    return (e - 15) * 256 + kMantissa[top];
}
}  // namespace

extern "C" {

void track_amplify(track* t, int first, int end, float gain) {
    for_samples(t, first, end, [gain](int16_t s) {
        return clip(static_cast<long>(static_cast<float>(s) * gain), 32766);
    });
}

void track_compress(track* t, int first, int end, float factor) {
    // A rate below 1000 would make the divisor of the release coefficient zero.
    if (t->sample_rate < 1000 || !(factor > 0.0f)) return;
    // The factor's level: log2 of the factor (Q15) in Q8. The envelope attacks at once and
    // releases with a time constant of about 5 ms; quiet stretches are raised by the factor's
    // level in proportion to how far the envelope lies below full scale.
    const int level = log2_q8(static_cast<uint32_t>(factor * 32768.0f));
    // At 16000 Hz this is 32768 / 80 = 409, so the envelope loses about an eightieth of its value
    // per sample.
    const int coeff = 32768 / (5 * (t->sample_rate / 1000));
    long env = 0;
    for_samples(t, first, end, [&](int16_t s) {
        const long mag = std::labs(static_cast<long>(s));
        if (mag > env)
            env = mag;
        else
            env -= (env * coeff) >> 15;
        // The floor of 1 keeps the logarithm at -15 * 256 or above, the span by which the gain is
        // divided below.
        const int below = -log2_q8(static_cast<uint32_t>(std::max(env, 1L)));  // Q8, >= 0
        // For a factor of 2 the level is 256. An envelope of 8192 lies 512 below full scale and
        // gives 34, a gain of about 1.1; an envelope of 1 gets the full factor.
        const long gain_q8 =
            std::clamp(static_cast<long>(level) * below / (15 * 256), -8L * 256, 8L * 256);
        const double gain = std::exp2(static_cast<double>(gain_q8) / 256.0);
        return clip(static_cast<long>(static_cast<double>(s) * gain), 32766);
    });
}

}  // extern "C"

namespace {
// Average magnitude difference of x[start..start+n) against the lag.
long amdf(const std::vector<int>& x, size_t start, size_t lag, size_t n) {
    // Reads up to start + lag + n, so callers must check that this lies within x.
    long sum = 0;
    for (size_t i = 0; i < n; ++i) sum += std::labs(x[start + i] - x[start + i + lag]);
    return n ? sum / static_cast<long>(n) : 0;
}
}  // namespace

extern "C" {

// Splits the middle frame of a three-frame track into pitch periods, in place, and leaves the
// outer frames as they are. Other tracks, and those without the flag, are returned untouched.
// Periods are found one after another: a coarse search on a reduced signal, a finer one on the
// samples, then a preference for the previous length.
track* track_find_pitchmarks(track* t) {
    if (!t->needs_pitchmarks || t->num_frames != 3) return t;
    const int rate = t->sample_rate;
    const int d = std::max(1, rate / 4000);
    // Lags cover 300 Hz down to 50 Hz: 53 to 320 samples at 16000 Hz, where d is 4.
    const int min_lag = std::max(1, rate / 300), max_lag = std::max(min_lag + 1, rate / 50);
    const int n = track_frame_length(t, 1);
    const int16_t* mid = t->frames[1];
    std::vector<int> full(mid, mid + n);
    std::vector<int> env(static_cast<size_t>(n / d));
    // Each entry averages d samples, which makes the coarse search cheaper; a remainder shorter
    // than d is not represented.
    for (size_t b = 0; b < env.size(); ++b) {
        int sum = 0;
        for (int k = 0; k < d; ++k)
            sum += full[b * static_cast<size_t>(d) + static_cast<size_t>(k)];
        env[b] = sum / d;
    }
    Frames periods;
    int pos = 0, prev = 0;
    while (n - pos >= 2 * min_lag) {
        if (prev > 0 && n - pos < 2 * prev) {
            // Too little left to compare two periods: the previous length holds to the end.
            const int lag = n - pos - prev >= min_lag ? prev : n - pos;
            periods.emplace_back(full.begin() + pos, full.begin() + pos + lag);
            pos += lag;
            continue;
        }
        int best = 0;
        long best_score = -1;
        const int avail = n - pos;
        // Coarse lags count blocks of d samples. Half of what is left is the upper limit, since
        // two periods must fit to be compared.
        const int lo = min_lag / d, hi = std::min(max_lag, avail / 2) / d;
        for (int lag = std::max(1, lo); lag <= hi; ++lag) {
            const size_t s = static_cast<size_t>(pos / d);
            const size_t win = static_cast<size_t>(lag);
            if (s + win + static_cast<size_t>(lag) > env.size()) break;
            const long score = amdf(env, s, static_cast<size_t>(lag), win);
            // The strict comparison lets the shorter lag win a tie.
            if (best_score < 0 || score < best_score) best_score = score, best = lag;
        }
        int lag = best > 0 ? best * d : std::min(max_lag, avail);
        long refined = -1;
        for (int l = std::max(min_lag, lag - d / 2); l <= lag + d / 2; ++l) {
            if (pos + 2 * l > n) break;
            const long s = amdf(full, static_cast<size_t>(pos), static_cast<size_t>(l),
                                static_cast<size_t>(l));
            if (refined < 0 || s < refined) refined = s, lag = l;
        }
        if (prev > 0 && pos + 2 * prev <= n) {
            const long keep = amdf(full, static_cast<size_t>(pos), static_cast<size_t>(prev),
                                   static_cast<size_t>(prev));
            // The previous length holds unless the new one is clearly better: with a refined score
            // of 80, a score of up to 90 keeps it. This stops the period length from jittering
            // between neighbours.
            if (refined < 0 || keep <= refined + refined / 8) lag = prev;
        }
        // A period of at least one sample guarantees that the loop advances, and the upper limit
        // keeps it inside the frame.
        lag = std::clamp(lag, 1, n - pos);
        periods.emplace_back(full.begin() + pos, full.begin() + pos + lag);
        pos += lag;
        prev = lag;
    }
    if (pos < n) {
        // A tail shorter than the smallest lag joins the last period; otherwise, or when no period
        // was found, it becomes a frame of its own. The periods therefore cover the middle frame
        // without gaps.
        if (n - pos < min_lag && !periods.empty())
            periods.back().insert(periods.back().end(), full.begin() + pos, full.end());
        else
            periods.emplace_back(full.begin() + pos, full.end());
    }
    Frames f = to_frames(t);
    Frames out;
    out.push_back(f[0]);
    for (auto& p : periods) {
        std::vector<int16_t> q(p.begin(), p.end());
        out.push_back(std::move(q));
    }
    out.push_back(f[2]);
    from_frames(t, out);
    // Clearing the flag makes a second call return at once.
    t->needs_pitchmarks = 0;
    return t;
}

// Samples up to the knee pass unchanged; louder ones follow a quarter sine that levels off at the
// limit. With a limit of 32767, a sample of 32767 is halfway along the curve and becomes about
// 29167. Both first and last are frame indices, and last is included.
void soft_clip(track* t, int first, int last, float limit) {
    const float knee = 20478.75f;
    if (first < 0) first = 0;
    for (int i = first; i <= last && i < t->num_frames; ++i) {
        const int n = track_frame_length(t, i);
        for (int j = 0; j < n; ++j) {
            const float s = t->frames[i][j];
            const float m = std::fabs(s);
            if (m <= knee) continue;
            // The floor of 1 prevents a division by zero or a negative span when the limit is not
            // above the knee.
            const float room = std::max(1.0f, limit - knee);
            const float over = std::min(1.0f, (m - knee) / (2.0f * room));
            const float v = knee + room * std::sin(over * 1.57079633f);
            t->frames[i][j] = static_cast<int16_t>(std::copysign(std::min(v, 32767.0f), s));
        }
    }
}

}  // extern "C"
