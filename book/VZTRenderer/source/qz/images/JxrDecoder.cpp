// The JPEG XR decoder over jxrlib, reading through stream callbacks.
#include "qz/images/JxrDecoder.h"

#include <JXRGlue.h>

#include <cstdlib>
#include <cstring>
#include <set>

namespace qz {

namespace {

// The codec's stream record; the book stream is read through its callbacks.
struct StreamRecord {
    WMPStream ws{};
    const qzio::__ISimpleIStream* stream = nullptr;
};

const qzio::__ISimpleIStream& streamOf(WMPStream* me) {
    return *reinterpret_cast<StreamRecord*>(me)->stream;
}

ERR readBytes(WMPStream* me, void* pv, size_t cb) {
    auto* out = static_cast<unsigned char*>(pv);
    size_t done = 0;
    while (done < cb) {
        const unsigned chunk = static_cast<unsigned>(std::min<size_t>(cb - done, 1u << 30));
        const unsigned got = streamOf(me).readBytes(out + done, chunk);
        if (got == 0) break;
        done += got;
    }
    return done == cb ? WMP_errSuccess : WMP_errFileIO;
}

ERR refuseWrite(WMPStream*, const void*, size_t) {
    return WMP_errFileIO;
}

ERR seekTo(WMPStream* me, size_t position) {
    const auto& s = streamOf(me);
    if (position > s.dataLength() || !s.seekAbsolute(position)) return WMP_errFileIO;
    return WMP_errSuccess;
}

ERR tell(WMPStream* me, size_t* position) {
    *position = static_cast<size_t>(streamOf(me).position());
    return WMP_errSuccess;
}

Bool atEnd(WMPStream* me) {
    const auto& s = streamOf(me);
    return s.position() >= s.dataLength();
}

// The record belongs to the decoder object, which outlives the codec.
ERR keepOpen(WMPStream**) {
    return WMP_errSuccess;
}

void initRecord(StreamRecord& record, const qzio::__ISimpleIStream* stream) {
    static_assert(offsetof(StreamRecord, ws) == 0);
    record.stream = stream;
    record.ws.state.pvObj = &record;
    record.ws.fMem = FALSE;
    record.ws.Close = keepOpen;
    record.ws.EOS = atEnd;
    record.ws.Read = readBytes;
    record.ws.Write = refuseWrite;
    record.ws.SetPos = seekTo;
    record.ws.GetPos = tell;
}

// ---- Container check ----

// jxrlib asserts (and so aborts the process) on some malformed directory entries instead of
// failing. The directory is checked here before the codec sees it: every entry inside the
// stream, no count or value of all ones, an image transformation below 8 and every text
// entry ended by a zero byte.
constexpr uint16_t kTagTransformation = 0xBC02;
constexpr uint16_t kTypeAscii = 2;
constexpr uint64_t kMaxDirectoryEntries = 1024;

bool readAt(const qzio::__ISimpleIStream& s, uint64_t at, void* out, unsigned n) {
    return at <= s.dataLength() && n <= s.dataLength() - at && s.seekAbsolute(at) &&
           s.readBytes(static_cast<unsigned char*>(out), n) == n;
}

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// Bytes per value of the directory's types (byte, text, short, long, rational, …).
uint32_t typeSize(uint16_t type) {
    switch (type) {
        case 1:
        case 2:
        case 6:
        case 7:
            return 1;
        case 3:
        case 8:
            return 2;
        case 4:
        case 9:
        case 11:
            return 4;
        case 5:
        case 10:
        case 12:
            return 8;
        default:
            return 0;
    }
}

// The type each descriptive metadata entry must have (the codec asserts on any other): text
// entries are plain text, the caption UTF-16 bytes, ratings shorts and the page number two
// shorts. 0 for the other tags.
uint16_t descriptiveType(uint16_t tag) {
    switch (tag) {
        case 0x010D:
        case 0x010E:
        case 0x010F:
        case 0x0110:
        case 0x011D:
        case 0x0131:
        case 0x0132:
        case 0x013B:
        case 0x013C:
        case 0x8298:
            return 2;
        case 0x9C9B:
            return 1;
        case 0x4746:
        case 0x4749:
        case 0x0129:
            return 3;
        default:
            return 0;
    }
}
bool isDescriptiveTag(uint16_t tag) {
    return descriptiveType(tag) != 0;
}

bool entryIsSound(const qzio::__ISimpleIStream& s, const uint8_t* e) {
    const uint16_t tag = le16(e), type = le16(e + 2);
    const uint32_t count = le32(e + 4), value = le32(e + 8);
    if (count == UINT32_MAX || value == UINT32_MAX || typeSize(type) == 0) return false;
    if (isDescriptiveTag(tag) && type != descriptiveType(tag)) return false;
    if (tag == 0x0129 && count != 2) return false;
    // Whatever its type, the codec reads the transformation as the whole value field.
    if (tag == kTagTransformation && value >= 8) return false;
    const uint32_t size = typeSize(type);
    if (count == 0) return true;
    const uint64_t bytes = uint64_t(size) * count;
    if (bytes > 4 && (value > s.dataLength() || bytes > s.dataLength() - value)) return false;
    // Text ends with a zero: a byte for plain text, two for the UTF-16 text of byte entries.
    const bool text = type == kTypeAscii || (type == 1 && isDescriptiveTag(tag));
    if (text) {
        const uint64_t zeros = type == kTypeAscii ? 1 : 2;
        if (bytes < zeros) return false;
        uint8_t last[2] = {0, 0};
        if (bytes <= 4) {
            std::memcpy(last, e + 8 + bytes - zeros, zeros);
        } else if (!readAt(s, value + bytes - zeros, last, unsigned(zeros))) {
            return false;
        }
        if (last[0] != 0 || last[1] != 0) return false;
    }
    return true;
}

bool directoryIsSound(const qzio::__ISimpleIStream& s) {
    uint8_t head[8];
    if (!readAt(s, 0, head, 8) || head[0] != 'I' || head[1] != 'I' || head[2] != 0xBC) return false;
    const uint32_t ifd = le32(head + 4);
    uint8_t countBytes[2];
    if (!readAt(s, ifd, countBytes, 2)) return false;
    const uint16_t count = le16(countBytes);
    if (count == 0 || count > kMaxDirectoryEntries) return false;
    std::set<uint16_t> tags;  // each tag once
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t e[12];
        if (!readAt(s, uint64_t(ifd) + 2 + 12 * uint64_t(i), e, 12) || !entryIsSound(s, e)) {
            return false;
        }
        if (!tags.insert(le16(e)).second) return false;
    }
    return true;
}

// One open codec over the stream, released when it goes.
class Codec {
  public:
    explicit Codec(const qzio::__ISimpleIStream* stream) {
        initRecord(m_record, stream);
        if (!directoryIsSound(*stream) || !stream->seekAbsolute(0)) return;
        if (Failed(PKImageDecode_Create_WMP(&m_decoder))) {
            m_decoder = nullptr;
            return;
        }
        if (Failed(m_decoder->Initialize(m_decoder, &m_record.ws))) release();
    }
    ~Codec() { release(); }
    Codec(const Codec&) = delete;
    Codec& operator=(const Codec&) = delete;

    PKImageDecode* get() const { return m_decoder; }

    // A copy that fails part way leaves the codec's decoding state behind, which releasing
    // the decoder does not free.
    void dropDecodingState() {
        if (m_decoder == nullptr) return;
        if (m_decoder->WMP.ctxSC != nullptr) ImageStrDecTerm(m_decoder->WMP.ctxSC);
        if (m_decoder->WMP.ctxSC_Alpha != nullptr) ImageStrDecTerm(m_decoder->WMP.ctxSC_Alpha);
        m_decoder->WMP.ctxSC = nullptr;
        m_decoder->WMP.ctxSC_Alpha = nullptr;
    }

  private:
    void release() {
        if (m_decoder != nullptr) m_decoder->Release(&m_decoder);
        m_decoder = nullptr;
    }

    StreamRecord m_record;
    PKImageDecode* m_decoder = nullptr;
};

enum class JxrLayout { kUnsupported, kGray, kRgb, kBgr };

struct JxrHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    JxrLayout layout = JxrLayout::kUnsupported;
};

// The codec reads ahead and takes a failed read past the end for the end of the data, so a
// cut file would decode as garbage: the image's byte range must lie inside the stream.
bool dataInsideStream(const PKImageDecode* decoder, uint64_t streamLength) {
    const WmpDEMisc& misc = decoder->WMP.wmiDEMisc;
    const auto inside = [streamLength](uint64_t offset, uint64_t length) {
        return offset <= streamLength && length <= streamLength - offset;
    };
    if (misc.uImageByteCount == 0 || !inside(misc.uImageOffset, misc.uImageByteCount)) return false;
    return inside(misc.uAlphaOffset, misc.uAlphaByteCount);
}

bool readHeader(PKImageDecode* decoder, uint64_t streamLength, JxrHeader& header) {
    if (!dataInsideStream(decoder, streamLength)) return false;
    PKPixelFormatGUID format;
    I32 width = 0, height = 0;
    if (Failed(decoder->GetPixelFormat(decoder, &format))) return false;
    if (Failed(decoder->GetSize(decoder, &width, &height))) return false;
    if (IsEqualGUID(format, GUID_PKPixelFormat8bppGray)) {
        header.layout = JxrLayout::kGray;
    } else if (IsEqualGUID(format, GUID_PKPixelFormat24bppRGB)) {
        header.layout = JxrLayout::kRgb;
    } else if (IsEqualGUID(format, GUID_PKPixelFormat24bppBGR)) {
        header.layout = JxrLayout::kBgr;
    } else {
        return false;
    }
    if (width <= 0 || height <= 0) return false;
    const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
    if (w * h > kMaxSourcePixels) return false;
    header.width = static_cast<uint32_t>(w);
    header.height = static_cast<uint32_t>(h);
    return true;
}

// Copies the codec's packed rows into the destination, widening colour to RGBA.
void storeRows(const uint8_t* packed, size_t packedStride, const JxrHeader& h, DecodedImage& dst) {
    for (uint32_t y = 0; y < h.height; ++y) {
        const uint8_t* s = packed + y * packedStride;
        uint8_t* d = dst.pixels + static_cast<size_t>(y) * dst.stride;
        if (h.layout == JxrLayout::kGray) {
            std::memcpy(d, s, h.width);
            continue;
        }
        const int r = h.layout == JxrLayout::kRgb ? 0 : 2;
        for (uint32_t x = 0; x < h.width; ++x, s += 3, d += 4) {
            d[0] = s[r];
            d[1] = s[1];
            d[2] = s[2 - r];
            d[3] = 0xFF;
        }
    }
}

}  // namespace

__JxrDecoder::__JxrDecoder(std::shared_ptr<qzio::__ISimpleIStream> stream,
                           qzsdk::eImageFileFormat format)
    : __ImageDecoder(std::move(stream), format) {
    if (!m_stream) return;
    Codec codec(m_stream.get());
    JxrHeader header;
    if (codec.get() == nullptr || !readHeader(codec.get(), m_stream->dataLength(), header)) return;
    m_width = header.width;
    m_height = header.height;
    m_colorType = header.layout == JxrLayout::kGray ? ColorGray : ColorOpaque;
    m_valid = true;
}

bool __JxrDecoder::decode(DecodedImage& out, int mode, int rowAlignment, float scale) {
    if (!m_valid) return false;
    Codec codec(m_stream.get());
    JxrHeader header;
    if (codec.get() == nullptr || !readHeader(codec.get(), m_stream->dataLength(), header))
        return false;
    if (header.width != m_width || header.height != m_height) return false;
    const int pixelFormat = m_colorType != ColorGray ? Rgba32 : Gray8;
    const uint32_t stride = alignedStride(m_width, bytesPerPixel(pixelFormat), rowAlignment);
    uint8_t* pixels = allocatePixels(m_width, m_height, stride);
    if (pixels == nullptr) return false;
    // The codec writes whole macroblocks: its buffer is padded to 16 pixels both ways.
    const size_t codecBytes = header.layout == JxrLayout::kGray ? 1 : 3;
    const size_t paddedWidth = (static_cast<size_t>(m_width) + 15) & ~size_t{15};
    const size_t paddedHeight = (static_cast<size_t>(m_height) + 15) & ~size_t{15};
    const size_t packedStride = paddedWidth * codecBytes;
    auto* packed = static_cast<uint8_t*>(std::calloc(paddedHeight, packedStride));
    const PKRect rect{0, 0, static_cast<I32>(m_width), static_cast<I32>(m_height)};
    if (packed == nullptr ||
        Failed(codec.get()->Copy(codec.get(), &rect, packed, static_cast<U32>(packedStride)))) {
        codec.dropDecodingState();
        std::free(packed);
        std::free(pixels);
        return false;
    }
    DecodedImage image{m_width, m_height, stride, pixelFormat, pixels};
    storeRows(packed, packedStride, header, image);
    std::free(packed);
    if (finishDecodedImage(image, scale, rowAlignment, pixelFormat, mode, m_colorType) == 0) {
        return false;
    }
    out = image;
    return true;
}

}  // namespace qz
