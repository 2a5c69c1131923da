// Reading the BPG container and rebuilding its HEVC parameter sets.
#include "qz/images/BpgContainer.h"

#include <cstring>

namespace qz::bpg {

namespace {

// Parses a BPG file into a Container and turns its picture data into Annex B HEVC streams.
// parseContainer reads the fixed header, steps over extensions, then reads one compact HEVC header
// for alpha, if there is one, and one for colour; what remains is NAL data, kept as an offset and
// length into the caller's buffer. colorStream and alphaStream later take that same buffer, write
// fresh VPS and SPS units from the parsed fields, and append the NAL units of the wanted layer.
// Parsing failures are reported as false, not thrown.
constexpr uint32_t kMagic = 0x425047FBu;  // "BPG" and 0xFB
constexpr uint8_t kVpsType = 32;
constexpr uint8_t kSpsType = 33;

// Reads bytes and big-endian 7-bit varints of the container, never past its end.
class ByteReader {
  public:
    // Borrows the buffer without copying. m_pos never passes m_size, which is why the subtractions
    // in this class cannot wrap.
    ByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool byte(uint8_t& out) {
        if (m_pos >= m_size) return false;
        out = m_data[m_pos++];
        return true;
    }
    bool u32(uint32_t& out) {
        if (m_size - m_pos < 4) return false;
        out = uint32_t(m_data[m_pos]) << 24 | uint32_t(m_data[m_pos + 1]) << 16 |
              uint32_t(m_data[m_pos + 2]) << 8 | m_data[m_pos + 3];
        m_pos += 4;
        return true;
    }
    // At most five bytes and 32 bits.
    bool ue7(uint32_t& out) {
        // Seven payload bits per byte, high group first, with the top bit set while more follow:
        // 0x84 0x10 gives 4 * 128 + 16 = 528. Five groups can hold 35 bits, hence the 64-bit
        // accumulator and the check against UINT32_MAX.
        uint64_t value = 0;
        for (int i = 0; i < 5; ++i) {
            uint8_t b = 0;
            if (!byte(b)) return false;
            if (i == 0 && b == 0x80) return false;  // no leading zero groups
            value = value << 7 | (b & 0x7F);
            if ((b & 0x80) == 0) {
                if (value > UINT32_MAX) return false;
                out = uint32_t(value);
                return true;
            }
        }
        return false;
    }
    bool skip(size_t n) {
        // Compares against what is left instead of adding n to m_pos, so a huge n cannot overflow
        // the sum. On failure the position stays put.
        if (m_size - m_pos < n) return false;
        m_pos += n;
        return true;
    }
    size_t position() const { return m_pos; }
    size_t remaining() const { return m_size - m_pos; }

  private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Bits of a compact HEVC header, most significant first, within its stated length.
class BitReader {
  public:
    BitReader(const uint8_t* data, size_t size) : m_data(data), m_bits(size * 8) {}
    bool bit(uint32_t& out) {
        if (m_pos >= m_bits) return false;
        // Bit position 10 is in byte 1, shifted right by 7 - 2 = 5, so the highest bit of a byte
        // comes out first.
        out = (m_data[m_pos >> 3] >> (7 - (m_pos & 7))) & 1u;
        ++m_pos;
        return true;
    }
    bool bits(int n, uint32_t& out) {
        // With n = 0 this succeeds and yields 0, which ue() relies on for a code without leading
        // zeros.
        out = 0;
        for (int i = 0; i < n; ++i) {
            uint32_t b = 0;
            if (!bit(b)) return false;
            out = out << 1 | b;
        }
        return true;
    }
    bool flag(bool& out) {
        uint32_t b = 0;
        if (!bit(b)) return false;
        out = b != 0;
        return true;
    }
    // Exp-Golomb, up to 31 leading zeros; values are capped by the callers.
    bool ue(uint32_t& out) {
        int zeros = 0;
        uint32_t b = 0;
        while (true) {
            if (!bit(b)) return false;
            if (b != 0) break;
            if (++zeros > 31) return false;
        }
        uint32_t rest = 0;
        if (!bits(zeros, rest)) return false;
        // Bits 00101 have two leading zeros and a rest of 01, giving 4 - 1 + 1 = 4. With the limit
        // of 31 zeros the largest result is 2^32 - 2, which still fits.
        out = uint32_t((uint64_t{1} << zeros) - 1 + rest);
        return true;
    }

  private:
    const uint8_t* m_data;
    size_t m_bits;
    size_t m_pos = 0;
};

// The data pointer must be the start of the buffer that the reader walks, because in.position() is
// used as an index into it.
bool readHevcHeader(ByteReader& in, const uint8_t* data, HevcHeader& h) {
    uint32_t length = 0;
    if (!in.ue7(length) || length > in.remaining()) return false;
    BitReader r(data + in.position(), length);
    // Moves past the stated length before any field is parsed, so the container position does not
    // depend on how many bits the fields take up. Unread bits at the end of the header are
    // ignored.
    in.skip(length);
    if (!r.ue(h.log2MinCbSizeMinus3) || !r.ue(h.log2DiffMaxMinCbSize) ||
        !r.ue(h.log2MinTbSizeMinus2) || !r.ue(h.log2DiffMaxMinTbSize) ||
        !r.ue(h.maxTransformHierarchyDepthIntra) || !r.flag(h.sampleAdaptiveOffset) ||
        !r.flag(h.pcm)) {
        return false;
    }
    if (h.pcm) {
        // The PCM fields are present in the bit stream only when the flag is set; reading them
        // otherwise would shift every later field.
        if (!r.bits(4, h.pcmBitDepthLumaMinus1) || !r.bits(4, h.pcmBitDepthChromaMinus1) ||
            !r.ue(h.log2MinPcmCbSizeMinus3) || !r.ue(h.log2DiffMaxMinPcmCbSize) ||
            !r.flag(h.pcmLoopFilterDisabled)) {
            return false;
        }
    }
    if (!r.flag(h.strongIntraSmoothing) || !r.flag(h.extensionPresent)) return false;
    if (h.extensionPresent) {
        uint32_t seven = 0;
        if (!r.flag(h.rangeExtension) || !r.bits(7, seven)) return false;
        h.extension7Bits = uint8_t(seven);
    }
    if (h.rangeExtension) {
        uint32_t flags = 0;
        if (!r.bits(9, flags)) return false;
        h.rangeExtensionFlags = uint16_t(flags);
    }
    // Block sizes an HEVC stream can have: coding blocks 8 to 64, transforms 4 to 32.
    const uint32_t log2MinCb = h.log2MinCbSizeMinus3 + 3;
    // Sizes are stored as a minimum plus a difference: a stored 0 and a difference of 3 give log2
    // sizes 3 to 6, that is blocks of 8 to 64, which just passes the limit below.
    const uint32_t log2MaxCb = log2MinCb + h.log2DiffMaxMinCbSize;
    const uint32_t log2MinTb = h.log2MinTbSizeMinus2 + 2;
    const uint32_t log2MaxTb = log2MinTb + h.log2DiffMaxMinTbSize;
    if (log2MaxCb > 6 || log2MinTb >= log2MinCb || log2MaxTb > 5 || log2MaxTb > log2MaxCb) {
        return false;
    }
    // The depth counts splits from the largest coding block down to the smallest transform: blocks
    // of 64 with transforms of 4 allow at most 6 - 2 = 4.
    if (h.maxTransformHierarchyDepthIntra > log2MaxCb - log2MinTb) return false;
    // PCM blocks may be at most 32 wide: a stored 0 with a difference of 2 gives 0 + 3 + 2 = 5 and
    // passes.
    if (h.pcm && (h.log2MinPcmCbSizeMinus3 + 3 + h.log2DiffMaxMinPcmCbSize > 5)) return false;
    return true;
}

// Walks the tag, length and payload records without interpreting the tags. The records must fill
// the stated length exactly; a length of 0 is accepted.
bool skipExtensions(ByteReader& in) {
    uint32_t length = 0;
    if (!in.ue7(length) || length > in.remaining()) return false;
    const size_t end = in.position() + length;
    while (in.position() < end) {
        uint32_t tag = 0, tagLength = 0;
        if (!in.ue7(tag) || !in.ue7(tagLength)) return false;
        // Reading the tag and its length may itself run past end, so that is tested first;
        // otherwise end - position would wrap to a huge value.
        if (in.position() > end || tagLength > end - in.position()) return false;
        in.skip(tagLength);
    }
    return in.position() == end;
}

bool readHeader(ByteReader& in, uint64_t maxPixels, Header& h, bool& extensions,
                uint32_t& pictureDataLength) {
    uint32_t magic = 0;
    uint8_t b0 = 0, b1 = 0;
    if (!in.u32(magic) || magic != kMagic || !in.byte(b0) || !in.byte(b1)) return false;
    // The first byte packs format, alpha and depth as 3, 1 and 4 bits: 0x30 means format 1, alpha1
    // set and 0 + 8 = 8 bits per sample.
    h.pixelFormat = b0 >> 5;
    h.alpha1 = (b0 >> 4) & 1;
    h.bitDepth = (b0 & 15) + 8;
    h.colorSpace = b1 >> 4;
    extensions = (b1 >> 3) & 1;
    h.alpha2 = (b1 >> 2) & 1;
    h.limitedRange = (b1 >> 1) & 1;
    h.animation = b1 & 1;
    if (h.pixelFormat > k422Video || h.bitDepth > 14 || h.colorSpace > kYCbCr2020) return false;
    // A fourth plane without alpha holds the K of CMYK, which this decoder does not take.
    if (h.alpha2 && !h.alpha1) return false;
    if (!in.ue7(h.width) || !in.ue7(h.height) || !in.ue7(pictureDataLength)) return false;
    // The product is taken in 64 bits, where two 32-bit factors cannot overflow, so the pixel
    // limit holds for any stated size.
    if (h.width == 0 || h.height == 0 || uint64_t(h.width) * h.height > maxPixels) return false;
    return true;
}

// ---- Writing parameter sets ----

class BitWriter {
  public:
    void bits(uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) bit((value >> i) & 1u);
    }
    void bit(uint32_t b) {
        m_current = uint8_t(m_current << 1 | (b & 1u));
        if (++m_count == 8) {
            m_bytes.push_back(m_current);
            m_current = 0;
            m_count = 0;
        }
    }
    void ue(uint32_t value) {
        // Writes the inverse of BitReader::ue: 4 becomes v = 5, binary 101, so length is 2 and the
        // output is 00101. The addition is done in 64 bits so that the largest value does not wrap
        // to 0.
        const uint64_t v = uint64_t(value) + 1;
        int length = 0;
        while ((v >> length) > 1) ++length;
        bits(0, length);
        for (int i = length; i >= 0; --i) bit(uint32_t(v >> i) & 1u);
    }
    // rbsp_trailing_bits
    std::vector<uint8_t> finish() {
        // The stop bit is written even when the data already ends on a byte boundary, which then
        // adds a byte 0x80. The last byte is therefore never zero. The buffer is moved out, so the
        // writer is finished after this call.
        bit(1);
        while (m_count != 0) bit(0);
        return std::move(m_bytes);
    }

  private:
    std::vector<uint8_t> m_bytes;
    uint8_t m_current = 0;
    int m_count = 0;
};

// A NAL unit with its start code, header and emulation prevention.
void appendNal(std::vector<uint8_t>& out, uint8_t type, const std::vector<uint8_t>& rbsp) {
    // The two header bytes hold the type, layer 0 and temporal id plus one = 1; a VPS gets 0x40
    // 0x01.
    out.insert(out.end(), {0, 0, 0, 1, uint8_t(type << 1), 1});
    int zeros = 0;
    for (uint8_t b : rbsp) {
        // A 3 is put in wherever two zeros would be followed by a byte of 0 to 3, so the payload
        // cannot imitate a start code: 00 00 01 becomes 00 00 03 01. The count restarts after the
        // inserted byte, and b itself is counted next.
        if (zeros == 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
}

// Returns the HEVC chroma_format_idc: 0 monochrome, 1 for 4:2:0, 2 for 4:2:2 and 3 for the
// remaining formats, which have no chroma subsampling.
int chromaFormatOf(int pixelFormat) {
    switch (pixelFormat) {
        case kGray:
            return 0;
        case k420:
        case k420Video:
            return 1;
        case k422:
        case k422Video:
            return 2;
        default:
            return 3;
    }
}

void profileTierLevel(BitWriter& w, int chromaFormat, int bitDepth) {
    // Main for 8-bit 4:2:0, the format range extensions otherwise.
    const uint32_t profile = chromaFormat == 1 && bitDepth == 8 ? 1 : 4;
    w.bits(0, 2);                      // general_profile_space
    w.bit(0);                          // general_tier_flag
    w.bits(profile, 5);                // general_profile_idc
    // Flag j is the j-th bit from the top, so profile 1 sets 0x40000000 and profile 4 sets
    // 0x08000000.
    w.bits(1u << (31 - profile), 32);  // general_profile_compatibility_flag[]
    w.bit(1);                          // progressive source
    w.bit(0);                          // interlaced source
    w.bit(0);                          // non-packed constraint
    w.bit(1);                          // frame only
    // Split into 32 and 11 bits because bits() shifts a 32-bit value, and a shift of 32 or more
    // would be undefined.
    w.bits(0, 32);                     // 43 reserved bits
    w.bits(0, 11);
    w.bit(0);        // general_inbld_flag
    w.bits(186, 8);  // general_level_idc: level 6.2
}

std::vector<uint8_t> videoParameterSet(int chromaFormat, int bitDepth) {
    BitWriter w;
    w.bits(0, 4);  // vps_video_parameter_set_id
    w.bit(1);      // vps_base_layer_internal_flag
    w.bit(1);      // vps_base_layer_available_flag
    w.bits(0, 6);  // vps_max_layers_minus1
    w.bits(0, 3);  // vps_max_sub_layers_minus1
    w.bit(1);      // vps_temporal_id_nesting_flag
    // The standard reserves these 16 bits as all ones.
    w.bits(0xFFFF, 16);
    profileTierLevel(w, chromaFormat, bitDepth);
    w.bit(1);      // vps_sub_layer_ordering_info_present_flag
    w.ue(0);       // vps_max_dec_pic_buffering_minus1
    w.ue(0);       // vps_max_num_reorder_pics
    w.ue(0);       // vps_max_latency_increase_plus1
    w.bits(0, 6);  // vps_max_layer_id
    w.ue(0);       // vps_num_layer_sets_minus1
    w.bit(0);      // vps_timing_info_present_flag
    w.bit(0);      // vps_extension_flag
    return w.finish();
}

std::vector<uint8_t> sequenceParameterSet(const Header& header, const HevcHeader& h,
                                          int chromaFormat) {
    // A decoder finds the fields by position alone, so the order and width of the writes below
    // must follow the SPS syntax exactly. Coding tools come from the compact header; what it does
    // not carry is written as a constant.
    BitWriter w;
    w.bits(0, 4);  // sps_video_parameter_set_id
    w.bits(0, 3);  // sps_max_sub_layers_minus1
    w.bit(1);      // sps_temporal_id_nesting_flag
    profileTierLevel(w, chromaFormat, header.bitDepth);
    w.ue(0);  // sps_seq_parameter_set_id
    w.ue(uint32_t(chromaFormat));
    if (chromaFormat == 3) w.bit(0);  // separate_colour_plane_flag
    // The coded size is whole minimum coding blocks; the conformance window crops to the
    // picture, in chroma units (an odd leftover is cropped after decoding).
    const uint32_t minCb = 1u << (h.log2MinCbSizeMinus3 + 3);
    // Rounds up to whole blocks: width 101 with blocks of 8 is coded as 104. In 4:2:0 the right
    // crop is then (104 - 101) / 2 = 1 unit, which leaves 102 columns, one more than the picture.
    const uint32_t codedWidth = (header.width + minCb - 1) / minCb * minCb;
    const uint32_t codedHeight = (header.height + minCb - 1) / minCb * minCb;
    const uint32_t subWidth = chromaFormat == 1 || chromaFormat == 2 ? 2 : 1;
    const uint32_t subHeight = chromaFormat == 1 ? 2 : 1;
    w.ue(codedWidth);
    w.ue(codedHeight);
    const uint32_t right = (codedWidth - header.width) / subWidth;
    const uint32_t bottom = (codedHeight - header.height) / subHeight;
    if (right != 0 || bottom != 0) {
        w.bit(1);
        // The offsets go out as left, right, top, bottom; left and top are 0, so the picture stays
        // anchored at the upper left corner.
        w.ue(0);
        w.ue(right);
        w.ue(0);
        w.ue(bottom);
    } else {
        w.bit(0);
    }
    w.ue(uint32_t(header.bitDepth - 8));  // bit_depth_luma_minus8
    w.ue(uint32_t(header.bitDepth - 8));  // bit_depth_chroma_minus8
    w.ue(4);                              // log2_max_pic_order_cnt_lsb_minus4
    w.bit(1);                             // sps_sub_layer_ordering_info_present_flag
    w.ue(0);
    w.ue(0);
    w.ue(0);
    w.ue(h.log2MinCbSizeMinus3);
    w.ue(h.log2DiffMaxMinCbSize);
    w.ue(h.log2MinTbSizeMinus2);
    w.ue(h.log2DiffMaxMinTbSize);
    // The compact header holds a single depth, so the inter field gets the intra value.
    w.ue(h.maxTransformHierarchyDepthIntra);  // inter
    w.ue(h.maxTransformHierarchyDepthIntra);
    w.bit(0);  // scaling_list_enabled_flag
    w.bit(0);  // amp_enabled_flag
    w.bit(h.sampleAdaptiveOffset);
    w.bit(h.pcm);
    if (h.pcm) {
        w.bits(h.pcmBitDepthLumaMinus1, 4);
        w.bits(h.pcmBitDepthChromaMinus1, 4);
        w.ue(h.log2MinPcmCbSizeMinus3);
        w.ue(h.log2DiffMaxMinPcmCbSize);
        w.bit(h.pcmLoopFilterDisabled);
    }
    w.ue(0);   // num_short_term_ref_pic_sets
    w.bit(0);  // long_term_ref_pics_present_flag
    w.bit(0);  // sps_temporal_mvp_enabled_flag
    w.bit(h.strongIntraSmoothing);
    w.bit(0);  // vui_parameters_present_flag
    w.bit(h.extensionPresent);
    if (h.extensionPresent) {
        w.bit(h.rangeExtension);
        w.bits(0, 7);  // no other extension is written
    }
    if (h.rangeExtension) w.bits(h.rangeExtensionFlags, 9);
    return w.finish();
}

// Calls use(start, length) for each NAL unit of an Annex B byte string (start codes removed).
template <typename Use>
void forEachNal(const uint8_t* data, size_t size, Use use) {
    size_t i = 0;
    auto startCodeAt = [&](size_t p) {
        // Matches the three-byte code 00 00 01. The extra zero of a four-byte code counts as the
        // tail of the previous unit and is trimmed below. Bytes before the first start code are
        // ignored.
        return p + 3 <= size && data[p] == 0 && data[p + 1] == 0 && data[p + 2] == 1;
    };
    while (i < size && !startCodeAt(i)) ++i;
    while (i < size) {
        const size_t start = i + 3;
        size_t end = start;
        while (end < size && !startCodeAt(end)) ++end;
        size_t last = end;
        while (last > start && data[last - 1] == 0) --last;  // zero bytes before a start code
        // Anything shorter than the two-byte NAL header is dropped, so the callback may read
        // nal[0] and nal[1].
        if (last - start >= 2) use(data + start, last - start);
        i = end;
    }
}

std::vector<uint8_t> streamFor(const Container& c, const uint8_t* data, bool alpha) {
    const HevcHeader& hevc = alpha ? c.alphaHeader : c.colorHeader;
    // The rebuilt parameter sets go first, because the slices that follow cannot be decoded
    // without them.
    std::vector<uint8_t> out = parameterSets(c.header, hevc, alpha);
    const int wantedLayer = alpha ? 1 : 0;
    forEachNal(data + c.dataOffset, c.dataLength, [&](const uint8_t* nal, size_t length) {
        const int type = (nal[0] >> 1) & 0x3F;
        // The layer id is six bits spread over both header bytes: 0x28 0x09 is type 20 in layer 1,
        // and goes out as 0x28 0x01, with the temporal id kept.
        const int layer = (nal[0] & 1) << 5 | nal[1] >> 3;
        // VPS and SPS units in the data give way to the rebuilt ones; other types of the wanted
        // layer, such as the PPS, are passed on.
        if (layer != wantedLayer || type == kVpsType || type == kSpsType) return;
        out.insert(out.end(), {0, 0, 0, 1});
        out.push_back(uint8_t(nal[0] & 0xFE));  // layer 0
        out.push_back(uint8_t(nal[1] & 0x07));
        // The payload still has its emulation prevention bytes, so it is copied as it is and must
        // not go through appendNal.
        out.insert(out.end(), nal + 2, nal + length);
    });
    return out;
}

}  // namespace

bool parseContainer(const uint8_t* data, size_t size, uint64_t maxPixels, Container& out) {
    if (data == nullptr) return false;
    Container c;
    ByteReader in(data, size);
    bool extensions = false;
    uint32_t pictureDataLength = 0;
    if (!readHeader(in, maxPixels, c.header, extensions, pictureDataLength)) return false;
    if (extensions && !skipExtensions(in)) return false;
    // The picture data runs to the end of the file when its length is 0.
    const size_t dataStart = in.position();
    if (pictureDataLength > in.remaining()) return false;
    const size_t dataEnd = pictureDataLength == 0 ? size : dataStart + pictureDataLength;
    // A second reader that ends at dataEnd keeps the HEVC headers from running into bytes after
    // the picture data. It starts at the beginning of the file, so positions remain offsets into
    // data.
    ByteReader picture(data, dataEnd);
    picture.skip(dataStart);
    // The alpha header is stored before the colour header, so swapping these two reads would mix
    // up the fields.
    if (c.header.hasAlpha() && !readHevcHeader(picture, data, c.alphaHeader)) return false;
    if (!readHevcHeader(picture, data, c.colorHeader)) return false;
    c.dataOffset = picture.position();
    c.dataLength = dataEnd - c.dataOffset;
    if (c.dataLength == 0) return false;
    // out is assigned only after every check has passed; on failure the caller's object is left
    // unchanged.
    out = c;
    return true;
}

std::vector<uint8_t> parameterSets(const Header& header, const HevcHeader& hevc, bool alphaPlane) {
    // The alpha plane is coded as a monochrome picture with the size and bit depth of the colour
    // picture.
    const int chromaFormat = alphaPlane ? 0 : chromaFormatOf(header.pixelFormat);
    std::vector<uint8_t> out;
    appendNal(out, kVpsType, videoParameterSet(chromaFormat, header.bitDepth));
    appendNal(out, kSpsType, sequenceParameterSet(header, hevc, chromaFormat));
    return out;
}

std::vector<uint8_t> colorStream(const Container& c, const uint8_t* data) {
    return streamFor(c, data, false);
}

// Call this only when c.header.hasAlpha() is true, since parseContainer fills alphaHeader in that
// case alone. The data must be the buffer that was parsed.
std::vector<uint8_t> alphaStream(const Container& c, const uint8_t* data) {
    return streamFor(c, data, true);
}

}  // namespace qz::bpg
