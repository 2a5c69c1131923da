// Writes the test voice's database with Vorbis-coded units: every unit is encoded as a stream
// of its own with one shared encoder set-up, so each decodes independently after a restart.
// Usage: speech_make_testvoice <output path> [sample rate]
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "voxdb_writer.h"

namespace {

// Builds the test voice in memory, encodes the audio of each unit with libvorbis and hands the
// finished records to the database writer. main() calls encode() once per unit, with a new encoder
// each time; the header packets are kept from the first unit only, since equal settings serve all
// of them. Numbers in a record are 16-bit, low byte first.
void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// Copies the packet, because its bytes belong to the encoder and are reused by later calls.
std::vector<uint8_t> bytes_of(const ogg_packet& p) {
    return std::vector<uint8_t>(p.packet, p.packet + p.bytes);
}

// Encodes one unit; returns its packets, and the three header packets when asked.
bool encode(const testvoice::Unit& u, long rate, std::vector<std::vector<uint8_t>>& packets,
            std::vector<std::vector<uint8_t>>* headers) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    // One channel with variable bit rate; the call refuses rates and qualities it has no mode for.
    if (vorbis_encode_init_vbr(&vi, 1, rate, 0.6f) != 0) return false;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_packet h[3];
    vorbis_analysis_headerout(&vd, &vc, &h[0], &h[1], &h[2]);
    if (headers)
        for (auto& p : h) headers->push_back(bytes_of(p));
    float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(u.samples.size()));
    // The encoder takes floats, so 16-bit samples are scaled to the range from -1 up to just below
    // 1.
    for (size_t i = 0; i < u.samples.size(); ++i) buf[0][i] = u.samples[i] / 32768.0f;
    vorbis_analysis_wrote(&vd, static_cast<int>(u.samples.size()));
    // Zero samples mark the end of the stream; without this the encoder would hold back the last
    // blocks.
    vorbis_analysis_wrote(&vd, 0);
    ogg_packet op;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
        vorbis_analysis(&vb, nullptr);
        vorbis_bitrate_addblock(&vb);
        while (vorbis_bitrate_flushpacket(&vd, &op) == 1) packets.push_back(bytes_of(op));
    }
    // Cleared in the reverse order of set-up, as the block depends on the state and the state on
    // the info.
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s <output path> [sample rate]\n", argv[0]);
        return 2;
    }
    const long rate = argc > 2 ? strtol(argv[2], nullptr, 10) : 16000;
    testvoice::Voice v = testvoice::make_test_voice(static_cast<uint32_t>(rate));
    v.codec = 8;
    for (size_t i = 0; i < v.units.size(); ++i) {
        testvoice::Unit& u = v.units[i];
        std::vector<std::vector<uint8_t>> packets;
        if (!encode(u, rate, packets, i == 0 ? &v.setup : nullptr)) return 1;
        std::vector<uint8_t> r;
        // A record is the number of frames, their ends, four zero bytes and then the packets, each
        // behind its length. Ends of 128 and 256 give 02 00 80 00 00 01 00 00 00 00 before the
        // first packet.
        put16(r, static_cast<uint32_t>(u.ends.size()));
        for (uint32_t e : u.ends) put16(r, e);
        r.insert(r.end(), 4, 0);
        for (const auto& p : packets) {
            put16(r, static_cast<uint32_t>(p.size()));
            r.insert(r.end(), p.begin(), p.end());
        }
        // A filled record makes build() store these bytes in place of raw samples.
        u.record = std::move(r);
    }
    return testvoice::write_file(argv[1], testvoice::build(v)) ? 0 : 1;
}
