// BPG files for the tests: HEVC streams from x265 wrapped in a BPG container of our own.
#include "BpgFixtures.h"

#include <libde265/de265.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qztest {

namespace {

// A temporary directory that lives as long as the object. mkdtemp replaces the X characters in
// path in place, so path must be declared before ok. Removal is skipped when creation failed, as
// path would not name a directory made here.
struct Scratch {
    char path[32] = "/tmp/qzbpgXXXXXX";
    bool ok = mkdtemp(path) != nullptr;
    std::string file(const char* name) const { return std::string(path) + "/" + name; }
    ~Scratch() {
        if (ok) std::system(("rm -rf " + std::string(path)).c_str());
    }
};

// ---- NAL units ----

struct Nal {
    int type = 0;
    int layer = 0;
    std::vector<uint8_t> bytes;  // header included, escaped as stored
};

// Splits an Annex B stream at its 00 00 01 start codes and drops whatever comes before the first
// one.
std::vector<Nal> splitNals(const std::vector<uint8_t>& s) {
    std::vector<Nal> nals;
    size_t i = 0;
    auto startAt = [&](size_t p) {
        return p + 3 <= s.size() && s[p] == 0 && s[p + 1] == 0 && s[p + 2] == 1;
    };
    while (i < s.size() && !startAt(i)) ++i;
    while (i < s.size()) {
        size_t start = i + 3, end = start;
        while (end < s.size() && !startAt(end)) ++end;
        // Zeros at the end belong to the stream, not to the unit. With a four-byte start code, for
        // instance, the first 00 lands at the end of the previous unit and is trimmed here.
        size_t last = end;
        while (last > start && s[last - 1] == 0) --last;
        if (last - start >= 2) {
            Nal n;
            // The type sits in bits 1 to 6 of the first byte: 0x42 gives 33. The six-bit layer
            // number is split, with its top bit in the first byte and the other five in the
            // second.
            n.type = (s[start] >> 1) & 0x3F;
            n.layer = (s[start] & 1) << 5 | s[start + 1] >> 3;
            n.bytes.assign(s.begin() + std::ptrdiff_t(start), s.begin() + std::ptrdiff_t(last));
            nals.push_back(std::move(n));
        }
        i = end;
    }
    return nals;
}

// Reads bits from the highest to the lowest in each byte. Reading past the end throws, and
// writeBpg() turns that into an empty result.
class Bits {
  public:
    explicit Bits(std::vector<uint8_t> rbsp) : m_d(std::move(rbsp)) {}
    // For n above 32 the older bits are shifted out and only the last 32 remain, which is enough
    // for skipping fields.
    uint32_t u(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            if (m_pos >= m_d.size() * 8) throw std::runtime_error("sequence header too short");
            v = v << 1 | ((m_d[m_pos >> 3] >> (7 - (m_pos & 7))) & 1u);
            ++m_pos;
        }
        return v;
    }
    // Exp-Golomb code: count the zeros up to the first 1, then read that many bits. 00101 has two
    // zeros, so it gives 3 + 1 = 4.
    uint32_t ue() {
        int zeros = 0;
        while (u(1) == 0) ++zeros;
        return (1u << zeros) - 1 + u(zeros);
    }

  private:
    std::vector<uint8_t> m_d;
    size_t m_pos = 0;
};

// Starts after the two-byte unit header and removes the 03 that HEVC inserts after two zero bytes,
// so 00 00 03 01 becomes 00 00 01. Without this, the bit positions of later fields would be
// shifted.
std::vector<uint8_t> unescape(const std::vector<uint8_t>& nal) {
    std::vector<uint8_t> out;
    int zeros = 0;
    for (size_t i = 2; i < nal.size(); ++i) {
        if (zeros == 2 && nal[i] == 3) {
            zeros = 0;
            continue;
        }
        out.push_back(nal[i]);
        zeros = nal[i] == 0 ? zeros + 1 : 0;
    }
    return out;
}

class BitWriter {
  public:
    void u(uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) bit((v >> i) & 1);
    }
    void ue(uint32_t v) {
        // 64 bits keep the addition from wrapping for the largest 32-bit value. For v = 4, x is
        // 101 in binary and len is 2, so 00101 is written, the form Bits::ue() reads back.
        const uint64_t x = uint64_t(v) + 1;
        int len = 0;
        while ((x >> len) > 1) ++len;
        u(0, len);
        for (int i = len; i >= 0; --i) bit(uint32_t(x >> i) & 1);
    }
    // Fills the last byte with zero bits; nothing is added when the output already ends on a byte
    // boundary.
    std::vector<uint8_t> bytes() {
        while (m_n != 0) bit(0);
        return m_out;
    }

  private:
    void bit(uint32_t b) {
        m_cur = uint8_t(m_cur << 1 | b);
        if (++m_n == 8) {
            m_out.push_back(m_cur);
            m_cur = 0;
            m_n = 0;
        }
    }
    std::vector<uint8_t> m_out;
    uint8_t m_cur = 0;
    int m_n = 0;
};

// The sequence fields the container keeps, read from x265's sequence parameter set and
// written as the compact header (its length first).
bool compactHeader(const Nal& sps, std::vector<uint8_t>& out, int& bitDepth) {
    // Fields must be read in the exact order of the parameter set, even those that are dropped,
    // since each one's position depends on the ones before it. The early returns reject streams
    // this writer does not convert, and they leave out unchanged because it is only appended to at
    // the end.
    Bits b(unescape(sps.bytes));
    b.u(4);
    if (b.u(3) != 0) return false;  // sub-layers
    b.u(1);
    b.u(96);  // profile, tier and level (read in pieces below 32 bits)
    b.ue();
    const uint32_t chroma = b.ue();
    // This flag is present only for 4:4:4, so reading it for other formats would misplace all
    // later fields.
    if (chroma == 3) b.u(1);
    b.ue();
    b.ue();
    // The cropping offsets are dropped; the picture size in the container comes from
    // BpgWriteOptions instead.
    if (b.u(1)) {
        for (int i = 0; i < 4; ++i) b.ue();
    }
    bitDepth = int(b.ue()) + 8;
    b.ue();
    b.ue();
    if (b.u(1) == 0) return false;
    b.ue();
    b.ue();
    b.ue();
    BitWriter w;
    for (int i = 0; i < 4; ++i) w.ue(b.ue());  // block sizes
    b.ue();                                    // depth inter
    w.ue(b.ue());                              // depth intra
    if (b.u(1)) return false;                  // scaling lists
    b.u(1);                                    // amp
    w.u(b.u(1), 1);                            // sao
    const uint32_t pcm = b.u(1);
    w.u(pcm, 1);
    // The two sample depths, two block sizes and the filter flag exist only when the PCM flag is
    // set, in the input and in the output alike.
    if (pcm) {
        w.u(b.u(4), 4);
        w.u(b.u(4), 4);
        w.ue(b.ue());
        w.ue(b.ue());
        w.u(b.u(1), 1);
    }
    if (b.ue() != 0 || b.u(1) != 0) return false;  // reference picture sets
    b.u(1);
    w.u(b.u(1), 1);  // strong intra smoothing
    w.u(0, 1);       // no extension
    const std::vector<uint8_t> bits = w.bytes();
    // The length counts whole bytes, so the bits are padded before it is written.
    putUe7(out, uint32_t(bits.size()));
    out.insert(out.end(), bits.begin(), bits.end());
    return true;
}

}  // namespace

void putUe7(std::vector<uint8_t>& out, uint32_t value) {
    // Uses the fewest groups that hold the value, and one for 0. The limit of five covers 32 bits
    // and stops the shift before it reaches 35. The value 300 becomes 0x82 0x2C, where the high
    // bit means another byte follows.
    int groups = 1;
    while (groups < 5 && (value >> (7 * groups)) != 0) ++groups;
    for (int g = groups - 1; g >= 0; --g) {
        out.push_back(uint8_t(((value >> (7 * g)) & 0x7F) | (g > 0 ? 0x80 : 0)));
    }
}

YuvImage makeYuv(int width, int height, const std::string& csp, unsigned seed) {
    YuvImage img{width, height, csp, {}};
    auto plane = [&](int w, int h, unsigned s) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The multiplication wraps, and its top four bits give a repeatable value from 0
                // to 15, so the same seed yields the same image on each run.
                const unsigned noise = (x * 131u + y * 71u + s * 29u) * 2654435761u >> 28;
                img.planes.push_back(
                    uint8_t((x * 255 / std::max(w - 1, 1) + y * 3 + s * 40 + noise * 3) & 0xFF));
            }
    };
    plane(width, height, seed);
    if (csp == "i420") {
        plane(width / 2, height / 2, seed + 1);
        plane(width / 2, height / 2, seed + 2);
    } else if (csp == "i444") {
        plane(width, height, seed + 1);
        plane(width, height, seed + 2);
    }
    return img;
}

std::vector<uint8_t> x265Encode(const YuvImage& image, const std::string& options) {
    Scratch dir;
    const std::string in = dir.file("in.yuv"), out = dir.file("out.hevc");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before x265 opens it.
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.planes.data()),
               std::streamsize(image.planes.size()));
    const std::string cmd = "x265 --input " + in + " --input-res " + std::to_string(image.width) +
                            "x" + std::to_string(image.height) + " --input-csp " + image.csp +
                            " --fps 25 --keyint 1 --frames 1 --ctu 16 --no-info --log-level none " +
                            options + " --output " + out + " >/dev/null 2>&1";
    if (!dir.ok || std::system(cmd.c_str()) != 0) return {};
    std::ifstream f(out, std::ios::binary);
    // The bytes are in memory before dir is destroyed and its files are removed.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f),
                                std::istreambuf_iterator<char>());
}

std::vector<uint8_t> writeBpg(const BpgWriteOptions& o, const std::vector<uint8_t>& color,
                              const std::vector<uint8_t>* alpha) {
    const std::vector<Nal> colorNals = splitNals(color);
    const std::vector<Nal> alphaNals = alpha ? splitNals(*alpha) : std::vector<Nal>{};
    std::vector<uint8_t> headers, data;
    int bitDepth = 8, alphaDepth = 8;
    try {
        // Type 33 is the sequence parameter set. The alpha header goes in before the colour
        // header, so the order of these two loops matters.
        for (const Nal& n : alphaNals)
            if (n.type == 33 && !compactHeader(n, headers, alphaDepth)) return {};
        for (const Nal& n : colorNals)
            if (n.type == 33 && !compactHeader(n, headers, bitDepth)) return {};
    } catch (const std::exception&) {
        return {};
    }
    // The container has one bit depth field for both streams, so they must agree.
    if (alpha && alphaDepth != bitDepth) return {};
    auto addNals = [&data](const std::vector<Nal>& nals, int layer) {
        for (const Nal& n : nals) {
            // Types 32 and 33, the video and sequence parameter sets, are left out: the compact
            // headers take their place.
            if (n.type == 32 || n.type == 33) continue;
            data.insert(data.end(), {0, 0, 0, 1});
            std::vector<uint8_t> bytes = n.bytes;
            // The layer number tells the two streams apart once they are joined: colour is 0 and
            // alpha is 1. For layer 1 a second byte of 0x01 becomes 0x09, with its low three bits
            // kept.
            bytes[0] = uint8_t((bytes[0] & 0xFE) | (layer >> 5));
            bytes[1] = uint8_t((layer & 31) << 3 | (bytes[1] & 7));
            data.insert(data.end(), bytes.begin(), bytes.end());
        }
    };
    addNals(colorNals, 0);
    addNals(alphaNals, 1);

    std::vector<uint8_t> out = {'B', 'P', 'G', 0xFB};
    const bool alpha1 = alpha != nullptr;
    const bool alpha2 = alpha != nullptr && o.premultiplied;
    // Packs three fields into one byte: pixel format 0 with alpha at 8 bits gives 0x10.
    out.push_back(uint8_t(o.pixelFormat << 5 | int(alpha1) << 4 | (bitDepth - 8)));
    out.push_back(uint8_t(o.colorSpace << 4 | int(!o.extensions.empty()) << 3 | int(alpha2) << 2 |
                          int(o.limitedRange) << 1));
    putUe7(out, o.width);
    putUe7(out, o.height);
    // The length covers the compact headers as well as the picture data. Zero stands for data up
    // to the end of the file, which works because both are written last.
    putUe7(out, o.lengthToEnd ? 0 : uint32_t(headers.size() + data.size()));
    if (!o.extensions.empty()) {
        // Built separately because the total length of the block is written in front of it.
        std::vector<uint8_t> ext;
        for (const auto& [tag, bytes] : o.extensions) {
            putUe7(ext, tag);
            putUe7(ext, uint32_t(bytes.size()));
            ext.insert(ext.end(), bytes.begin(), bytes.end());
        }
        putUe7(out, uint32_t(ext.size()));
        out.insert(out.end(), ext.begin(), ext.end());
    }
    out.insert(out.end(), headers.begin(), headers.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Copies the first picture only. Planes are appended to out, so the caller should pass an empty
// one.
bool de265Decode(const std::vector<uint8_t>& stream, DecodedPlanes& out) {
    de265_decoder_context* ctx = de265_new_decoder();
    de265_push_data(ctx, stream.data(), int(stream.size()), 0, nullptr);
    // Tells libde265 that no more input will come, so it does not wait for a following unit before
    // finishing the picture.
    de265_flush_data(ctx);
    const de265_image* img = nullptr;
    int more = 1;
    while (more && img == nullptr) {
        if (!de265_isOK(de265_decode(ctx, &more))) break;
        img = de265_get_next_picture(ctx);
    }
    // The loop may stop before a finished picture was collected, so the output queue is asked once
    // more.
    if (img == nullptr) img = de265_get_next_picture(ctx);
    if (img != nullptr) {
        out.chroma = de265_get_chroma_format(img);
        const int planes = out.chroma == de265_chroma_mono ? 1 : 3;
        for (int c = 0; c < planes; ++c) {
            int stride = 0;
            const uint8_t* p = de265_get_image_plane(img, c, &stride);
            const int w = de265_get_image_width(img, c), h = de265_get_image_height(img, c);
            std::vector<uint8_t> plane;
            // Copies width bytes per row and skips the padding up to stride, as sample() computes
            // positions from the width alone.
            for (int y = 0; y < h; ++y)
                plane.insert(plane.end(), p + size_t(y) * stride, p + size_t(y) * stride + w);
            out.planes.push_back(std::move(plane));
            out.widths.push_back(w);
            out.heights.push_back(h);
        }
    }
    // The picture belongs to the context, so its planes must be copied before this call.
    // Afterwards the pointer is only compared with null.
    de265_free_decoder(ctx);
    return img != nullptr;
}

}  // namespace qztest
