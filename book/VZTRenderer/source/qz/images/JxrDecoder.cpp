// The JPEG XR decoder. jxrlib runs in a helper process (JxrHelperClient): a crash, assertion or
// leak of the codec on corrupt data ends that process and fails the decode. The file's
// directory is checked here first, so that what the codec would refuse costs no process.
#include "qz/images/JxrDecoder.h"

#include <cstdlib>
#include <cstring>
#include <set>

#include "qz/images/JxrHelperClient.h"

namespace qz {

namespace {

// ---- Container check ----

// jxrlib asserts on some malformed directory entries instead of failing. The directory is
// checked before the codec sees it: every entry inside the stream, no count or value of all
// ones, an image transformation below 8 and every text entry ended by a zero byte.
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

static_assert(jxrhelper::kMaxPixels == kMaxSourcePixels);

// Copies the helper's packed rows into the destination, widening colour to RGBA.
void storeJxrRows(const jxrhelper::Answer& a, DecodedImage& dst) {
    const size_t rowBytes = size_t(a.width) * a.channels;
    for (uint32_t y = 0; y < a.height; ++y) {
        const uint8_t* s = a.pixels.get() + y * rowBytes;
        uint8_t* d = dst.pixels + static_cast<size_t>(y) * dst.stride;
        if (a.channels == 1) {
            std::memcpy(d, s, rowBytes);
            continue;
        }
        for (uint32_t x = 0; x < a.width; ++x, s += 3, d += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 0xFF;
        }
    }
}

}  // namespace

__JxrDecoder::__JxrDecoder(std::shared_ptr<qzio::__ISimpleIStream> stream,
                           qzsdk::eImageFileFormat format)
    : __ImageDecoder(std::move(stream), format) {
    if (!m_stream || !directoryIsSound(*m_stream)) return;
    jxrhelper::Answer header;
    if (!jxrhelper::ask(*m_stream, jxrhelper::Op::kHeader, 0, header)) return;
    m_width = header.width;
    m_height = header.height;
    m_colorType = header.channels == 1 ? ColorGray : ColorOpaque;
    m_valid = true;
}

bool __JxrDecoder::decode(DecodedImage& out, int mode, int rowAlignment, float scale) {
    if (!m_valid) return false;
    jxrhelper::Answer image;
    if (!jxrhelper::ask(*m_stream, jxrhelper::Op::kDecode, uint64_t(m_width) * m_height, image)) {
        return false;
    }
    const bool gray = m_colorType == ColorGray;
    if (image.width != m_width || image.height != m_height || image.channels != (gray ? 1u : 3u)) {
        return false;
    }
    const int pixelFormat = gray ? Gray8 : Rgba32;
    const uint32_t stride = alignedStride(m_width, bytesPerPixel(pixelFormat), rowAlignment);
    uint8_t* pixels = allocatePixels(m_width, m_height, stride);
    if (pixels == nullptr) return false;
    DecodedImage decoded{m_width, m_height, stride, pixelFormat, pixels};
    storeJxrRows(image, decoded);
    image.pixels.reset();
    if (finishDecodedImage(decoded, scale, rowAlignment, pixelFormat, mode, m_colorType) == 0) {
        return false;
    }
    out = decoded;
    return true;
}

}  // namespace qz
