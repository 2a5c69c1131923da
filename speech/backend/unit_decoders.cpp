// Stored-unit decoders: raw 16-bit records and Vorbis packets decoded with Tremor. The
// scrambled Vorbis and SILK codecs are not available in this build.
#include <tremor/ivorbiscodec.h>

#include <cstring>
#include <vector>

#include "ufw_support.h"
#include "voxdb.h"

namespace {

// Assembles the value low byte first, whatever the host's byte order, and needs no alignment of p:
// bytes 34 12 give 0x1234.
uint16_t read_u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Reads the frame count and the cumulative ends that start every audio record. Ends must not
// fall; returns false when the record is too short for them.
bool read_ends(const uint8_t* record, size_t size, std::vector<uint32_t>& ends) {
    if (size < 2) return false;
    const size_t n = read_u16(record);
    if (size < 2 + 2 * n) return false;
    ends.resize(n);
    uint32_t prev = 0;
    for (size_t i = 0; i < n; ++i) {
        ends[i] = read_u16(record + 2 + 2 * i);
        // Equal neighbours pass and stand for an empty frame. As ends are 16-bit, a unit holds at
        // most 65535 samples.
        if (ends[i] < prev) return false;
        prev = ends[i];
    }
    return true;
}

// The caller must supply at least ends.back() samples. Ends of 80, 160 and 250 give frames of 80,
// 80 and 90 samples, each copied to its own buffer.
track* track_from_samples(const std::vector<uint32_t>& ends, const int16_t* samples, int rate) {
    track* t = track_new();
    t->sample_rate = rate;
    track_resize(t, static_cast<int>(ends.size()));
    uint32_t start = 0;
    for (size_t i = 0; i < ends.size(); ++i) {
        t->ends[i] = ends[i];
        const uint32_t n = ends[i] - start;
        // An empty frame still asks for one sample, so the request is never for zero bytes.
        t->frames[i] = static_cast<int16_t*>(ufw_calloc(n ? n : 1, sizeof(int16_t)));
        if (n) memcpy(t->frames[i], samples + start, n * sizeof(int16_t));
        start = ends[i];
    }
    return t;
}

// Decoder state of one open handle. The dsp keeps a pointer to info, so the struct must stay at
// one address and info must outlive dsp.
struct VorbisState {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    bool dsp_ready;
};

// Tremor puts full scale at 1 << 24, so a shift by 9 leaves 16 bits. Exactly 1 << 24 would become
// 32768, hence the >= test, while -(1 << 24) becomes -32768 and fits.
int16_t pcm_to_16(ogg_int32_t v) {
    if (v >= (1 << 24)) return 32767;
    if (v < -(1 << 24)) return -32768;
    return static_cast<int16_t>(v >> 9);
}

}  // namespace

extern "C" {

track* decode_pcm_unit(voxdb_handle* h, const uint8_t* record, size_t size) {
    std::vector<uint32_t> ends;
    if (!read_ends(record, size, ends)) return nullptr;
    const size_t head = 2 + 2 * ends.size();
    const size_t total = ends.empty() ? 0 : ends.back();
    // read_ends has made sure that size is at least head, so the subtraction cannot wrap. Bytes
    // beyond the samples are ignored.
    if (size - head < 2 * total) return nullptr;
    std::vector<int16_t> samples(total ? total : 1);
    if (total) memcpy(samples.data(), record + head, 2 * total);
    return track_from_samples(ends, samples.data(), h->db->sample_rate);
}

// Section 2 holds the three Vorbis header packets, each after a 16-bit length. Returns 1 with
// h->state set, or 0 with the state released and h->state untouched.
int vorbis_state_open(voxdb_handle* h) {
    const voxdb* db = h->db;
    auto* s = static_cast<VorbisState*>(ufw_calloc(1, sizeof(VorbisState)));
    vorbis_info_init(&s->info);
    vorbis_comment_init(&s->comment);
    const uint8_t* p = db->sections[2];
    size_t left = db->section_sizes[2];
    bool ok = p != nullptr;
    for (int i = 0; ok && i < 3; ++i) {
        if (left < 2) {
            ok = false;
            break;
        }
        const size_t len = read_u16(p);
        if (left - 2 < len) {
            ok = false;
            break;
        }
        ogg_packet op{};
        op.packet = const_cast<uint8_t*>(p + 2);
        op.bytes = static_cast<long>(len);
        op.b_o_s = i == 0;
        op.packetno = i;
        ok = vorbis_synthesis_headerin(&s->info, &s->comment, &op) == 0;
        p += 2 + len;
        left -= 2 + len;
    }
    if (ok) ok = vorbis_synthesis_init(&s->dsp, &s->info) == 0;
    // vorbis_decode_unit reads channel 0 alone, so only mono streams are accepted. The dsp is
    // cleared only if its init succeeded, and before info, which it refers to.
    if (!ok || s->info.channels != 1) {
        if (ok) vorbis_dsp_clear(&s->dsp);
        vorbis_comment_clear(&s->comment);
        vorbis_info_clear(&s->info);
        ufw_free(s);
        return 0;
    }
    s->dsp_ready = true;
    h->state = s;
    return 1;
}

void vorbis_state_free(voxdb_handle* h) {
    auto* s = static_cast<VorbisState*>(h->state);
    if (!s) return;
    if (s->dsp_ready) vorbis_dsp_clear(&s->dsp);
    vorbis_comment_clear(&s->comment);
    vorbis_info_clear(&s->info);
    ufw_free(s);
    h->state = nullptr;
}

track* vorbis_decode_unit(voxdb_handle* h, const uint8_t* record, size_t size) {
    auto* s = static_cast<VorbisState*>(h->state);
    std::vector<uint32_t> ends;
    if (!s || !read_ends(record, size, ends)) return nullptr;
    const size_t total = ends.empty() ? 0 : ends.back();
    // Drops the overlap left by the previous unit, so the result does not depend on the order of
    // fetches.
    if (vorbis_synthesis_restart(&s->dsp) != 0) return nullptr;
    vorbis_block block;
    if (vorbis_block_init(&s->dsp, &block) != 0) return nullptr;
    std::vector<int16_t> out;
    out.reserve(total);
    size_t pos = 2 + 2 * ends.size();
    bool ok = true;
    if (size - pos >= 5) {
        pos += 4;
        // Numbers 0 to 2 went to the header packets.
        long packetno = 3;
        while (ok && pos + 2 <= size) {
            const size_t len = read_u16(record + pos);
            if (size - pos - 2 < len) {
                ok = false;  // a packet that runs past its record
                break;
            }
            ogg_packet op{};
            op.packet = const_cast<uint8_t*>(record + pos + 2);
            op.bytes = static_cast<long>(len);
            op.packetno = packetno++;
            // -1 marks the position as unknown, so no output is trimmed by it.
            op.granulepos = -1;
            pos += 2 + len;
            op.e_o_s = pos + 2 > size;
            // A packet that synthesis rejects is passed over; if that leaves too few samples, the
            // length check at the end fails the unit.
            if (vorbis_synthesis(&block, &op) == 0) vorbis_synthesis_blockin(&s->dsp, &block);
            ogg_int32_t** pcm = nullptr;
            int got;
            while ((got = vorbis_synthesis_pcmout(&s->dsp, &pcm)) > 0) {
                for (int i = 0; i < got && out.size() < total; ++i)
                    out.push_back(pcm_to_16(pcm[0][i]));
                // Samples dropped past total are reported as read too; otherwise pcmout would keep
                // returning them and the loop would not end.
                vorbis_synthesis_read(&s->dsp, got);
            }
        }
    }
    vorbis_block_clear(&block);
    if (!ok || out.size() < total) return nullptr;
    return track_from_samples(ends, out.data(), h->db->sample_rate);
}

// voxdb_open calls this once db->codec is set, and a 0 makes the open fail. Raw units need no
// state per handle, so codec 2 sets no open_state.
int voxdb_install_codec(voxdb* db) {
    switch (db->codec) {
        case 2:
            db->decode_record = decode_pcm_unit;
            return 1;
        case 8:
            db->open_state = vorbis_state_open;
            db->free_state = vorbis_state_free;
            db->decode_record = vorbis_decode_unit;
            return 1;
        default:
            // 12 (scrambled Vorbis) and 14 (SILK) need the device's scrambling keys and its
            // SILK decoder, which this build does not have: such databases do not open.
            return 0;
    }
}

}  // extern "C"
