// Wave records and their RIFF/WAVE and raw sample files.
#include "ufw_wave.h"

#include <cstring>

#include "ufw_support.h"

namespace {

// Builds, reshapes and converts 16-bit sample buffers held in ufw_wave records, and moves them to
// and from RIFF/WAVE and headerless streams. ufw_wave_resize is the shared allocator for append
// and both loaders, so a samples pointer taken earlier must not be kept across them. The
// path-taking functions open and close a file around the stream versions, which do the parsing and
// writing. RIFF samples are little-endian on disk, so those routines swap them on a big-endian
// host. Resampling drives a ufw_rateconv in alternating feed and drain steps.
const char* const kSkippable[] = {"fact", "LIST", "CSET", "INFO", "JUNK",
                                  "cue ", "labl", "note", "ltxt"};

// Builds the value byte by byte, so the host order does not matter: 10 27 00 00 gives 0x2710. On a
// short read *v keeps its old value.
bool read_u32(FILE* f, uint32_t* v) {
    unsigned char b[4];
    if (fread(b, 1, 4, f) != 4) return false;
    *v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool read_u16(FILE* f, uint16_t* v) {
    unsigned char b[2];
    if (fread(b, 1, 2, f) != 2) return false;
    *v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

void put_u32(unsigned char* p, uint32_t v) {
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
    p[2] = (v >> 16) & 0xFF;
    p[3] = (v >> 24) & 0xFF;
}

void put_u16(unsigned char* p, uint16_t v) {
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
}

bool host_is_big_endian() {
    const uint16_t one = 1;
    unsigned char b;
    memcpy(&b, &one, 1);
    return b == 0;
}

// Reads the samples still in the stream, at most the remaining file size, so a chunk length
// that claims more than the file holds cannot drive a large allocation.
long remaining_bytes(FILE* f) {
    long here = ftell(f);
    if (here < 0 || fseek(f, 0, SEEK_END) != 0) return -1;
    long end = ftell(f);
    fseek(f, here, SEEK_SET);
    return end - here;
}

}  // namespace

extern "C" {

ufw_wave* ufw_wave_new(void) {
    auto* w = static_cast<ufw_wave*>(ufw_calloc(1, sizeof(ufw_wave)));
    // The type string is borrowed: it starts as a literal, ufw_wave_copy shares the pointer and
    // ufw_wave_free leaves it alone, so heap text stored here needs another owner.
    w->type = "";
    return w;
}

void ufw_wave_free(ufw_wave* w) {
    if (!w) return;
    ufw_free(w->samples);
    ufw_free(w);
}

void ufw_wave_free_payload(void* payload) {
    ufw_wave_free(static_cast<ufw_wave*>(payload));
}

void ufw_wave_resize(ufw_wave* w, int n, int channels) {
    if (!w || n < 0 || channels < 0) ufw_fatal(nullptr);
    auto* fresh =
        static_cast<int16_t*>(ufw_calloc(static_cast<size_t>(n) * channels, sizeof(int16_t)));
    // Old samples survive only when the channel count stays the same. Going from 100 to 60 mono
    // samples keeps the first 60; going to 150 keeps all 100.
    if (w->samples && channels == w->num_channels) {
        int keep = n < w->num_samples ? n : w->num_samples;
        memcpy(fresh, w->samples, static_cast<size_t>(keep) * channels * sizeof(int16_t));
    }
    ufw_free(w->samples);
    w->samples = fresh;
    w->num_samples = n;
    w->num_channels = channels;
}

ufw_wave* ufw_wave_append(ufw_wave* a, const ufw_wave* b) {
    if (a->num_channels != b->num_channels || a->sample_rate != b->sample_rate) ufw_fatal(nullptr);
    // The old count is saved before the resize overwrites it, because it marks where the samples
    // of b start.
    int old = a->num_samples;
    ufw_wave_resize(a, old + b->num_samples, a->num_channels);
    memcpy(a->samples + static_cast<size_t>(old) * a->num_channels, b->samples,
           static_cast<size_t>(b->num_samples) * b->num_channels * sizeof(int16_t));
    return a;
}

ufw_wave* ufw_wave_copy(const ufw_wave* w) {
    ufw_wave* c = ufw_wave_new();
    c->type = w->type;
    c->sample_rate = w->sample_rate;
    c->num_channels = w->num_channels;
    c->num_samples = w->num_samples;
    size_t n = static_cast<size_t>(w->num_samples) * w->num_channels;
    c->samples = static_cast<int16_t*>(ufw_calloc(n, sizeof(int16_t)));
    // An empty wave may have a null samples pointer, which memcpy must not be given even for zero
    // bytes.
    if (n) memcpy(c->samples, w->samples, n * sizeof(int16_t));
    return c;
}

void ufw_wave_rescale(ufw_wave* w, float factor) {
    for (int i = 0; i < w->num_samples; ++i) {
        float v = static_cast<float>(w->samples[i]) * factor;
        // Saturate: a product outside the 16-bit range is clipped rather than wrapped.
        if (!(v < 32767.0f)) v = v != v ? 0.0f : 32767.0f;
        if (v < -32768.0f) v = -32768.0f;
        w->samples[i] = static_cast<int16_t>(static_cast<int32_t>(v));
    }
}

// Works from whole kilohertz: 16000 to 8000 Hz gives up 8 and down 16, so 16000 samples get 16000
// * 8 / 16 + 2048 = 10048 output slots. A rate below 1000 gives a zero term and ends in ufw_fatal.
void ufw_wave_resample(ufw_wave* w, int new_rate) {
    int up = new_rate / 1000, down = w->sample_rate / 1000;
    if (up <= 0 || down <= 0) ufw_fatal(nullptr);
    ufw_rateconv* c = ufw_rateconv_new(up, down, w->num_channels);
    long long total = static_cast<long long>(w->num_samples) * up / down + 2048;
    if (total > INT32_MAX / 2) ufw_fatal("ufw: resampled wave too long\n");
    int out_count = static_cast<int>(total);
    int ch = w->num_channels;
    auto* out =
        static_cast<int16_t*>(ufw_calloc(static_cast<size_t>(out_count) * ch, sizeof(int16_t)));
    int in_left = w->num_samples * ch, in_pos = 0, out_pos = 0, out_cap = out_count * ch;
    // A feed may take only part of the input, so the converter is drained after each one before
    // the rest is offered. in_pos and in_left count single values across channels, not frames.
    for (;;) {
        int k = ufw_rateconv_in(c, w->samples + in_pos, in_left);
        if (k <= 0) break;
        int n;
        while ((n = ufw_rateconv_out(c, out + out_pos, out_cap - out_pos)) > 0) out_pos += n;
        in_pos += k;
        in_left -= k;
    }
    ufw_rateconv_flush(c);
    int n;
    while ((n = ufw_rateconv_out(c, out + out_pos, out_cap - out_pos)) > 0) out_pos += n;
    ufw_free(w->samples);
    ufw_rateconv_free(c);
    w->samples = out;
    w->num_samples = out_count;
    w->sample_rate = new_rate;
}

// id needs four readable bytes and no terminator; matching is exact, including case and the
// trailing blank of "cue ".
int ufw_riff_chunk_skippable(const char* id) {
    for (const char* s : kSkippable)
        if (memcmp(id, s, 4) == 0) return 1;
    return 0;
}

void ufw_swap_samples(int16_t* samples, int n) {
    for (int i = 0; i < n; ++i) {
        // The unsigned copy keeps the right shift from dragging sign bits in: 0x80FF becomes
        // 0xFF80.
        auto u = static_cast<uint16_t>(samples[i]);
        samples[i] = static_cast<int16_t>((u >> 8) | (u << 8));
    }
}

// Returns -2 when the stream does not open with "RIFF" and -1 for later failures. The wave is not
// touched until the header and chunks have been accepted, so those failures leave its contents as
// they were.
int ufw_wave_load_riff(ufw_wave* w, FILE* f) {
    char id[4];
    uint32_t len32;
    uint16_t v16;
    if (fread(id, 1, 4, f) != 4 || memcmp(id, "RIFF", 4) != 0) return -2;
    if (!read_u32(f, &len32)) return -1;
    if (fread(id, 1, 4, f) != 4 || memcmp(id, "WAVE", 4) != 0) return -1;
    if (fread(id, 1, 4, f) != 4 || memcmp(id, "fmt ", 4) != 0) return -1;
    uint32_t fmt_len;
    if (!read_u32(f, &fmt_len)) return -1;
    long fmt_start = ftell(f);
    if (!read_u16(f, &v16)) return -1;
    if (v16 != 1) {
        ufw_warn("load_wave: unsupported sample format\n");
        return -1;
    }
    if (!read_u16(f, &v16)) return -1;
    if (v16 != 1) {
        ufw_warn("load_wave: can onlly support mono\n");
        return -1;
    }
    uint32_t rate;
    if (!read_u32(f, &rate) || !read_u32(f, &len32) || !read_u16(f, &v16) || !read_u16(f, &v16))
        return -1;
    // The six fmt fields take 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes, the least length accepted. Seeking
    // from the start of the fields steps over any extra, such as 2 bytes when fmt_len is 18.
    if (fmt_len < 16 || fmt_start < 0 ||
        fseek(f, fmt_start + static_cast<long>(fmt_len), SEEK_SET) != 0)
        return -1;
    for (;;) {
        if (fread(id, 1, 4, f) != 4) return -1;
        if (memcmp(id, "data", 4) == 0) break;
        if (!ufw_riff_chunk_skippable(id)) {
            ufw_warn("load_wave: unsupported chunk type \"%.4s\"\n", id);
            return -1;
        }
        if (!read_u32(f, &len32) || fseek(f, static_cast<long>(len32), SEEK_CUR) != 0) return -1;
    }
    uint32_t data_len;
    if (!read_u32(f, &data_len)) return -1;
    long avail = remaining_bytes(f);
    if (avail < 0) avail = 0;
    // Two bytes per mono sample, capped by what the file really holds: a claimed 1000 bytes with
    // 600 left gives 300 samples.
    uint32_t n = data_len / 2;
    if (static_cast<unsigned long>(n) > static_cast<unsigned long>(avail / 2))
        n = static_cast<uint32_t>(avail / 2);
    if (n > static_cast<uint32_t>(INT32_MAX / 2)) return -1;
    w->sample_rate = static_cast<int32_t>(rate > INT32_MAX ? INT32_MAX : rate);
    ufw_wave_resize(w, static_cast<int>(n), 1);
    size_t got = fread(w->samples, 2, n, f);
    // A short read is not an error here; the wave shrinks to the samples that arrived.
    if (got < n) w->num_samples = static_cast<int32_t>(got);
    if (host_is_big_endian()) ufw_swap_samples(w->samples, w->num_samples);
    return 0;
}

int ufw_wave_load_file(ufw_wave* w, const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) {
        ufw_warn("can't open file \"%s\"\n", path);
        return -1;
    }
    int rc = ufw_wave_load_riff(w, f);
    fclose(f);
    return rc;
}

// Unlike the RIFF loader, this returns -1 on a short read, by which time the buffer has been
// replaced but the rate has not been set.
int ufw_wave_load_raw(ufw_wave* w, FILE* stream, const char* byte_order, int rate) {
    long size = ufw_file_size(stream);
    if (size < 0) return -1;
    int n = static_cast<int>(size / 2);
    ufw_wave_resize(w, n, 1);
    if (fread(w->samples, 2, static_cast<size_t>(n), stream) != static_cast<size_t>(n)) return -1;
    w->sample_rate = rate;
    // Only the exact text "10" swaps, whatever the host order; null and other strings keep the
    // bytes as read.
    if (byte_order && strcmp(byte_order, "10") == 0) ufw_swap_samples(w->samples, n);
    return 0;
}

int ufw_wave_load_raw_file(ufw_wave* w, const char* path, const char* byte_order, int rate) {
    FILE* f = fopen(path, "rb");
    if (!f) {
        ufw_warn("can't open file \"%s\"\n", path);
        return -1;
    }
    int rc = ufw_wave_load_raw(w, f, byte_order, rate);
    fclose(f);
    return rc;
}

int ufw_wave_save_raw(const ufw_wave* w, FILE* stream) {
    if (!w) return 0;
    size_t n = static_cast<size_t>(w->num_samples);
    return fwrite(w->samples, 2, n, stream) == n ? 0 : -1;
}

int ufw_wave_save_riff(const ufw_wave* w, FILE* stream) {
    int channels = w ? w->num_channels : 0;
    int rate = w ? w->sample_rate : 0;
    uint32_t samples =
        w ? static_cast<uint32_t>(w->num_samples) * static_cast<uint32_t>(channels) : 0;
    uint32_t data_bytes = samples * 2;
    unsigned char h[44];
    memcpy(h, "RIFF", 4);
    // The RIFF length leaves out the first 8 bytes, so it is 44 - 8 = 36 plus the data: 100 mono
    // samples give 200 data bytes and 236 here.
    put_u32(h + 4, 36 + data_bytes);
    memcpy(h + 8, "WAVEfmt ", 8);
    put_u32(h + 16, 16);
    put_u16(h + 20, 1);
    put_u16(h + 22, static_cast<uint16_t>(channels));
    put_u32(h + 24, static_cast<uint32_t>(rate));
    put_u32(h + 28, static_cast<uint32_t>(channels) * static_cast<uint32_t>(rate) * 2u);
    put_u16(h + 32, static_cast<uint16_t>(channels * 2));
    put_u16(h + 34, 16);
    memcpy(h + 36, "data", 4);
    put_u32(h + 40, data_bytes);
    if (fwrite(h, 1, 44, stream) != 44) return -1;
    if (samples == 0) return 0;
    size_t written;
    if (host_is_big_endian()) {
        // The swap works in place and w is const, so it is done on a copy.
        int16_t* tmp = static_cast<int16_t*>(ufw_calloc(samples, 2));
        memcpy(tmp, w->samples, samples * 2);
        ufw_swap_samples(tmp, static_cast<int>(samples));
        written = fwrite(tmp, 2, samples, stream);
        ufw_free(tmp);
    } else {
        written = fwrite(w->samples, 2, samples, stream);
    }
    return written < samples ? -1 : 0;
}

int ufw_wave_save_riff_file(const ufw_wave* w, const char* path) {
    FILE* f = fopen(path, "wb");
    if (!f) {
        ufw_warn("can't create file \"%s\"\n", path);
        return -1;
    }
    int rc = ufw_wave_save_riff(w, f);
    // Buffered data may reach the disk only at fclose, so its failure also counts as a failed
    // save.
    if (fclose(f) != 0) rc = -1;
    return rc;
}

int ufw_wave_save_file(const ufw_wave* w, const char* path, const char* type) {
    // Other types, null included, return -1 before a file is created or truncated.
    if (type && strcmp(type, "riff") == 0) return ufw_wave_save_riff_file(w, path);
    return -1;
}

ufw_value* ufw_value_new_wave(ufw_wave* w) {
    return ufw_value_new_user(UFW_KIND_WAVE, w);
}
ufw_wave* ufw_value_wave(const ufw_value* v) {
    return static_cast<ufw_wave*>(ufw_value_of_kind(v, UFW_KIND_WAVE));
}

}  // extern "C"
