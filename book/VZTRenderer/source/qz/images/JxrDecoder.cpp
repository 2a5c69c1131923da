#include "qz/images/JxrDecoder.h"

#include <JXRGlue.h>

#include <cstdlib>
#include <cstring>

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

// One open codec over the stream, released when it goes.
class Codec {
  public:
    explicit Codec(const qzio::__ISimpleIStream* stream) {
        initRecord(m_record, stream);
        if (!stream->seekAbsolute(0)) return;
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
