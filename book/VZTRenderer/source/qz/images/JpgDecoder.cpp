// JPEG decoder over libjpeg, with parallel decoding of banded images.
#include "qz/images/JpgDecoder.h"

// libjpeg needs size_t and FILE declared before its header.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace qz {

namespace jpeg {

namespace {

constexpr size_t kSourceBufferSize = 8192;
// Upper bound on the memory libjpeg may take for one image (progressive coefficient arrays).
constexpr long kMaxCodecMemory = 512L * 1024 * 1024;
// Divides a natural logarithm to get the base-2 one in decodeJpeg.
constexpr double kLn2 = 0.6931471805599453;

struct ErrorManager {
    // Must stay the first member: libjpeg only knows a pointer to pub, and errorExit casts it back
    // to the whole struct.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Replaces libjpeg's default handler, which ends the process. libjpeg requires that this function
// does not return, so it jumps to the setjmp in decodeJpeg.
[[noreturn]] void errorExit(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// libjpeg source reading from a book stream; lives in the decompressor's permanent pool.
struct JpegStreamSource {
    // First member for the same reason as in ErrorManager: the callbacks cast cinfo->src back to
    // this struct.
    jpeg_source_mgr pub;
    const qzio::__ISimpleIStream* stream;
    JOCTET buffer[kSourceBufferSize];
    // True until the first bytes have arrived; tells an empty stream from one that ends early.
    bool startOfFile;
};

// libjpeg calls this before it reads the header. The rewind lets the same stream be decoded
// repeatedly, and the empty buffer makes the first access call fillInputBuffer.
void initSource(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<JpegStreamSource*>(cinfo->src);
    src->startOfFile = true;
    src->stream->seekAbsolute(0);
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = 0;
}

boolean fillInputBuffer(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<JpegStreamSource*>(cinfo->src);
    size_t n = src->stream->readBytes(src->buffer, kSourceBufferSize);
    if (n == 0) {
        // Does not return: the macro ends in errorExit.
        if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // Hands libjpeg a made-up end marker when the data runs out, so a truncated image finishes
        // with the rows it has instead of failing.
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    src->startOfFile = false;
    return TRUE;
}

// Drops whole buffers until the target lies in the current one. Skipping 10000 bytes with 3000
// buffered leaves 7000, which are taken from the next fill. The loop ends even past the end of the
// data, as each fill supplies at least the two bytes of the end marker.
void skipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    while (count > static_cast<long>(src->bytes_in_buffer)) {
        count -= static_cast<long>(src->bytes_in_buffer);
        fillInputBuffer(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<size_t>(count);
}

// Nothing to release: the stream belongs to the caller and the buffer to libjpeg's pool.
void termSource(j_decompress_ptr) {}

void useStreamSource(j_decompress_ptr cinfo, const qzio::__ISimpleIStream* stream) {
    // Memory from the permanent pool lives until jpeg_destroy_decompress, so the error path frees
    // it as well.
    auto* src = static_cast<JpegStreamSource*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegStreamSource)));
    src->stream = stream;
    src->startOfFile = true;
    src->pub.init_source = initSource;
    src->pub.fill_input_buffer = fillInputBuffer;
    src->pub.skip_input_data = skipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = termSource;
    // Empty until initSource runs, which points it at the buffer.
    src->pub.next_input_byte = nullptr;
    src->pub.bytes_in_buffer = 0;
    cinfo->src = &src->pub;
}

// Formats outside the table become greyscale. The two JCS_EXT values are extensions of
// libjpeg-turbo.
J_COLOR_SPACE outputColorSpace(int pixelFormat) {
    switch (pixelFormat) {
        case Rgb24: return JCS_RGB;
        case Rgba32: return JCS_EXT_RGBA;
        case Bgra32: return JCS_EXT_BGRA;
        default: return JCS_GRAYSCALE;
    }
}

// Reads all scanlines into the band's rows, four at a time.
void readRows(jpeg_decompress_struct& cinfo, const JPEG_BANDS& band) {
    JSAMPROW rows[4];
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION done = cinfo.output_scanline;
        const JDIMENSION batch = std::min<JDIMENSION>(cinfo.output_height - done, 4);
        for (JDIMENSION k = 0; k < batch; ++k) {
            rows[k] = band.output + static_cast<size_t>(done + k) * static_cast<size_t>(band.stride);
        }
        // May deliver fewer rows than asked for. The loop therefore takes its position from
        // output_scanline on every pass instead of adding batch.
        jpeg_read_scanlines(&cinfo, rows, batch);
    }
}

// JPEG's own fields are big-endian; the values inside the band segment are little-endian, hence
// both kinds of reader.
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[1] << 8 | p[0]); }
uint32_t le32(const uint8_t* p) {
    // Widened before shifting, as a top byte of 0x80 or more shifted by 24 would overflow an int.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Collects short reads until length bytes are there, and fails if the stream ends first. It moves
// the stream position.
bool readAt(const qzio::__ISimpleIStream& stream, uint64_t offset, uint8_t* out, size_t length) {
    if (!stream.seekAbsolute(offset)) return false;
    size_t done = 0;
    while (done < length) {
        const unsigned chunk = static_cast<unsigned>(std::min<size_t>(length - done, 1u << 30));
        const unsigned got = stream.readBytes(out + done, chunk);
        if (got == 0) return false;
        done += got;
    }
    return true;
}

// Frees the copied JPEG data and the table, but not the pixels that output points to. Entries not
// yet built hold null, which free accepts.
void releaseBands(JPEG_BANDS* bands, int count) {
    if (bands == nullptr) return;
    for (int i = 0; i < count; ++i) std::free(bands[i].data);
    std::free(bands);
}

// The band segment's fields, as read from the first bytes of the file.
struct BandSegment {
    uint32_t headerLength = 0;
    uint32_t heightOffset = 0;
    uint32_t rowsPerBand = 0;
    // The count as stored in the file; it may exceed the arrays below, so check it against
    // kMaxBands before indexing.
    uint32_t count = 0;
    uint32_t offsets[kMaxBands] = {};
    uint32_t lengths[kMaxBands] = {};
};

// Finds the segment in the probe; false when there is none to read.
bool findSegment(const uint8_t* probe, BandSegment& seg) {
    size_t pos = 0;
    while (pos + 1 < kProbeSize && !(probe[pos] == 0xFF && probe[pos + 1] == 0xE4)) ++pos;
    // The fields below are read without further bounds checks, so the start limit has to leave
    // room for the complete table in the probe.
    if (pos + 1 >= kProbeSize || pos > kLastSegmentStart) return false;
    const uint8_t* s = probe + pos;
    if (be16(s + 2) != kSegmentLength || std::memcmp(s + 4, "QUOR_RST", 8) != 0) return false;
    seg.headerLength = le16(s + 12);
    seg.heightOffset = le16(s + 14);
    seg.rowsPerBand = le16(s + 16);
    seg.count = le16(s + 18);
    // Entries are 8 bytes, offset then length: entry 2 has its offset at 36 and its length at 40.
    // The count is capped here because it has not been checked yet.
    for (uint32_t i = 0; i < std::min<uint32_t>(seg.count, kMaxBands); ++i) {
        seg.offsets[i] = le32(s + 20 + 8 * i);
        seg.lengths[i] = le32(s + 24 + 8 * i);
    }
    return true;
}

// The table must describe bands that lie in the stream, cover the image and decode on their own
// into disjoint runs of rows; anything else means the image is decoded whole.
bool segmentIsSound(const BandSegment& seg, const uint8_t* probe, uint64_t streamLength,
                    uint32_t imageWidth, uint32_t imageHeight) {
    const uint32_t h = seg.headerLength;
    const uint32_t hoff = seg.heightOffset;
    // Both header values come from 16-bit fields, so adding 4 cannot wrap.
    if (h == 0 || h > streamLength || hoff + 4 > h || hoff + 4 > kProbeSize) return false;
    // The stored position must hold the image's height followed by its width. This shows that it
    // points at the frame's size fields, which buildBand overwrites.
    if (be16(probe + hoff) != imageHeight || be16(probe + hoff + 2) != imageWidth) return false;
    const uint32_t r = seg.rowsPerBand;
    // Multiples of 8 keep the band height whole under each reduction up to 1/8. The bands must
    // also reach the last row: four of 256 rows cover 1024 and suffice for a height of 1000.
    if (r == 0 || r % 8 != 0 || static_cast<uint64_t>(r) * seg.count < imageHeight) return false;
    for (uint32_t i = 0; i < seg.count; ++i) {
        // Refuses a band that would start below the image; buildBand's subtraction of its start
        // from the height would wrap otherwise.
        if (static_cast<uint64_t>(i) * r >= imageHeight) return false;
        const uint64_t end = static_cast<uint64_t>(seg.offsets[i]) + seg.lengths[i];
        if (seg.lengths[i] == 0 || end > streamLength) return false;
        // The assembled file's length is kept in an int; the 2 is for the end marker.
        if (static_cast<uint64_t>(h) + seg.lengths[i] + 2 > INT_MAX) return false;
    }
    return true;
}

// Builds one band's own JPEG file: header, band bytes, end marker, its row count written
// into the copied height field.
bool buildBand(const qzio::__ISimpleIStream& stream, const BandSegment& seg, uint32_t i,
               uint32_t imageHeight, JPEG_BANDS& band) {
    const uint32_t h = seg.headerLength;
    const size_t length = static_cast<size_t>(h) + seg.lengths[i] + 2;
    band.data = static_cast<uint8_t*>(std::malloc(length));
    if (band.data == nullptr) return false;
    band.length = static_cast<int>(length);
    // On a failed read band.data stays allocated and is freed later by releaseBands.
    if (!readAt(stream, 0, band.data, h) ||
        !readAt(stream, seg.offsets[i], band.data + h, seg.lengths[i])) {
        return false;
    }
    band.data[length - 2] = 0xFF;
    band.data[length - 1] = JPEG_EOI;
    // The last band may be shorter: with height 1000 and 256 rows per band, band 3 has 1000 - 768
    // = 232 rows.
    const uint32_t rows = std::min(seg.rowsPerBand, imageHeight - i * seg.rowsPerBand);
    // Written high byte first, as JPEG stores it. Without this the decoder would expect the full
    // image height from one band.
    band.data[seg.heightOffset] = static_cast<uint8_t>(rows >> 8);
    band.data[seg.heightOffset + 1] = static_cast<uint8_t>(rows & 0xFF);
    return true;
}

}  // namespace

// Reads from stream when given, otherwise from the memory in band->data. With headerOnly it
// reports the size and returns before decoding. scale is both input and output: on return it holds
// what is left to scale after libjpeg's own reduction.
bool decodeJpeg(const qzio::__ISimpleIStream* stream, JPEG_BANDS* band, float* scale,
                bool headerOnly, uint32_t* width, uint32_t* height, bool* gray) {
    if (stream == nullptr && (band == nullptr || band->data == nullptr || band->length <= 0)) {
        return false;
    }
    if (!headerOnly && band == nullptr) return false;
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    // Errors raised by libjpeg from here on come back to this point. longjmp skips destructors, so
    // no local in this function may own resources through one.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMaxCodecMemory;
    if (stream != nullptr) {
        useStreamSource(&cinfo, stream);
    } else {
        jpeg_mem_src(&cinfo, band->data, static_cast<unsigned long>(band->length));
    }
    jpeg_read_header(&cinfo, TRUE);

    unsigned denom = 1;
    if (scale != nullptr && *scale < 1.0f) {
        // Picks the largest power of two, up to 8, that does not reduce below the requested size.
        // For 0.3, log2(3.33) is 1.74, so denom is 2 and the remaining scale 0.6; for 0.1 denom is
        // 8 and 0.8 remains.
        const int e = std::min(static_cast<int>(std::floor(std::log(1.0 / *scale) / kLn2)), 3);
        denom = 1u << std::max(e, 0);
        cinfo.scale_num = 1;
        cinfo.scale_denom = denom;
        *scale *= static_cast<float>(denom);
    }
    // Rounds up as libjpeg does for its reduced output: 1001 pixels at 1/8 give 126.
    const auto reducedWidth =
        static_cast<uint32_t>(std::ceil(static_cast<float>(cinfo.image_width) / denom));
    const auto reducedHeight =
        static_cast<uint32_t>(std::ceil(static_cast<float>(cinfo.image_height) / denom));
    if (width != nullptr) *width = reducedWidth;
    if (height != nullptr) *height = reducedHeight;
    if (gray != nullptr) *gray = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    if (headerOnly) {
        jpeg_destroy_decompress(&cinfo);
        return true;
    }

    // Checked before jpeg_start_decompress, which allocates the working memory. The header-only
    // path has returned by now and reports such sizes without this limit.
    if (static_cast<uint64_t>(cinfo.image_width) * cinfo.image_height > kMaxSourcePixels) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = outputColorSpace(band->pixelFormat);
    // The fast integer transform trades some accuracy for speed.
    cinfo.dct_method = JDCT_IFAST;
    jpeg_start_decompress(&cinfo);
    // The rows must fit the space given to this image or band exactly.
    if (cinfo.output_width != band->width || cinfo.output_height != band->rows ||
        cinfo.output_components != bytesPerPixel(band->pixelFormat) ||
        static_cast<uint64_t>(cinfo.output_width) * cinfo.output_components >
            static_cast<uint64_t>(band->stride)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    readRows(cinfo, *band);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Thread entry for one band. scale arrives by value because decodeJpeg changes it, so each thread
// has its own copy; the outcome is left in band->result.
void decodeJpegBand(JPEG_BANDS* band, float scale) {
    band->result = decodeJpeg(nullptr, band, &scale, false, nullptr, nullptr, nullptr);
}

// Looks for a band table and, if it is usable, allocates the output and prepares one JPEG file per
// band. Returns 0 when the image has to be decoded whole. A count above kMaxBands is returned as
// it is, with the output parameters left alone; otherwise the caller receives both the pixels and
// the table.
int readBandMarker(const qzio::__ISimpleIStream& stream, uint32_t imageWidth,
                   uint32_t imageHeight, int pixelFormat, int alignment, float factor,
                   uint8_t** buffer, uint32_t* width, uint32_t* height, uint32_t* stride,
                   JPEG_BANDS** bands) {
    const uint64_t streamLength = stream.dataLength();
    uint8_t probe[kProbeSize];
    // A file shorter than the probe is not searched and gets decoded whole.
    if (streamLength < kProbeSize || !readAt(stream, 0, probe, kProbeSize)) return 0;
    BandSegment seg;
    if (!findSegment(probe, seg) || seg.count == 0) return 0;
    if (seg.count > kMaxBands) return static_cast<int>(seg.count);
    if (!segmentIsSound(seg, probe, streamLength, imageWidth, imageHeight)) return 0;

    // Rounds up like decodeJpeg, so that both arrive at the same reduced size.
    const auto w = static_cast<uint32_t>(std::ceil(imageWidth * factor));
    const auto h = static_cast<uint32_t>(std::ceil(imageHeight * factor));
    const uint32_t rowStride = alignedStride(w, bytesPerPixel(pixelFormat), alignment);
    uint8_t* pixels = allocatePixels(w, h, rowStride);
    // Zeroed memory gives every band a null data pointer, which releaseBands relies on if building
    // stops halfway.
    auto* table = static_cast<JPEG_BANDS*>(std::calloc(seg.count, sizeof(JPEG_BANDS)));
    bool ok = pixels != nullptr && table != nullptr;
    // Whole because rowsPerBand is a multiple of 8: 256 rows at 1/8 step by 32.
    const auto bandStep = static_cast<uint32_t>(seg.rowsPerBand * factor);
    for (uint32_t i = 0; ok && i < seg.count; ++i) {
        JPEG_BANDS& band = table[i];
        ok = buildBand(stream, seg, i, imageHeight, band);
        const uint32_t rows = std::min(seg.rowsPerBand, imageHeight - i * seg.rowsPerBand);
        // Each band gets its own run of rows in the shared buffer, so the threads need no lock.
        band.output = pixels + static_cast<size_t>(rowStride) * i * bandStep;
        band.stride = static_cast<int>(rowStride);
        band.pixelFormat = pixelFormat;
        band.result = false;
        band.width = w;
        band.rows = static_cast<uint32_t>(std::ceil(rows * factor));
        // Keeps the band inside the buffer. In the example of 1000 rows at 1/8, band 3 starts at
        // 96 and has 29 rows, ending exactly at 125.
        ok = ok && static_cast<uint64_t>(i) * bandStep + band.rows <= h;
    }
    // Also reached when only one of the two allocations succeeded; both release calls accept null.
    if (!ok) {
        releaseBands(table, static_cast<int>(seg.count));
        std::free(pixels);
        return 0;
    }
    *buffer = pixels;
    *width = w;
    *height = h;
    *stride = rowStride;
    *bands = table;
    return static_cast<int>(seg.count);
}

}  // namespace jpeg

// Reads only the header, without a scale, so the stored size is the full one. Anything that is not
// greyscale is reported as opaque colour.
__JpgDecoder::__JpgDecoder(std::shared_ptr<qzio::__ISimpleIStream> stream,
                           qzsdk::eImageFileFormat format)
    : __ImageDecoder(std::move(stream), format) {
    if (!m_stream) return;
    uint32_t w = 0;
    uint32_t h = 0;
    bool gray = false;
    if (!jpeg::decodeJpeg(m_stream.get(), nullptr, nullptr, true, &w, &h, &gray)) return;
    if (w == 0 || h == 0) return;
    m_width = w;
    m_height = h;
    m_colorType = gray ? ColorGray : ColorOpaque;
    m_valid = true;
}

namespace {

// Decodes the bands on their own threads, all started before any is joined.
bool decodeBands(JPEG_BANDS* bands, int count, float scale) {
    std::vector<std::thread> threads;
    try {
        for (int i = 0; i < count; ++i) threads.emplace_back(jpeg::decodeJpegBand, &bands[i], scale);
    } catch (const std::system_error&) {
        // When no further thread can be started, the remaining bands are decoded on this one.
        // threads.size() is the index of the first band without a thread.
        for (int i = static_cast<int>(threads.size()); i < count; ++i) {
            jpeg::decodeJpegBand(&bands[i], scale);
        }
    }
    // Has to come before the results are read and before the vector goes away, as destroying a
    // joinable thread terminates the process.
    for (std::thread& t : threads) t.join();
    bool ok = true;
    for (int i = 0; i < count; ++i) ok = ok && bands[i].result;
    return ok;
}

}  // namespace

// Gets the reduced size from the header, then decodes by bands if the file has a usable table and
// otherwise in one piece. The scaling libjpeg could not do is left to finishDecodedImage.
bool __JpgDecoder::decode(DecodedImage& out, int mode, int rowAlignment, float scale) {
    if (!m_valid || !std::isfinite(scale) || scale <= 0.0f) return false;
    const int pixelFormat = (m_colorType != ColorGray && mode != DecodeGray) ? Rgba32 : Gray8;
    // Becomes the remaining scale in the call below: 0.3 turns into 0.6 after a reduction by 2.
    float residual = scale;
    uint32_t w = 0;
    uint32_t h = 0;
    if (!jpeg::decodeJpeg(m_stream.get(), nullptr, &residual, true, &w, &h, nullptr)) return false;
    // The codec reduced by denom = residual / scale (1, 2, 4 or 8).
    const float factor = 1.0f / std::round(residual / scale);

    uint8_t* pixels = nullptr;
    uint32_t bw = 0;
    uint32_t bh = 0;
    uint32_t stride = 0;
    JPEG_BANDS* bands = nullptr;
    int count = jpeg::readBandMarker(*m_stream, m_width, m_height, pixelFormat, rowAlignment,
                                     factor, &pixels, &bw, &bh, &stride, &bands);
    // The band buffer must have the size decodeJpeg reported; otherwise it is thrown away and the
    // image is decoded whole.
    if (count >= 1 && count <= jpeg::kMaxBands && (bw != w || bh != h)) {
        jpeg::releaseBands(bands, count);
        std::free(pixels);
        pixels = nullptr;
        bands = nullptr;
        count = 0;
    }
    bool ok = false;
    if (count == 0) {
        stride = alignedStride(w, bytesPerPixel(pixelFormat), rowAlignment);
        pixels = allocatePixels(w, h, stride);
        if (pixels == nullptr) return false;
        JPEG_BANDS whole;
        whole.output = pixels;
        whole.stride = static_cast<int>(stride);
        whole.pixelFormat = pixelFormat;
        whole.width = w;
        whole.rows = h;
        // A copy, since decodeJpeg multiplies it. It starts from the original scale so that the
        // same reduction is chosen as in the header pass.
        float s = scale;
        ok = jpeg::decodeJpeg(m_stream.get(), &whole, &s, false, nullptr, nullptr, nullptr);
    } else if (count <= jpeg::kMaxBands) {
        ok = decodeBands(bands, count, scale);
    }
    // Drops the band copies, not the pixels. After a whole decode bands is null and nothing
    // happens.
    jpeg::releaseBands(bands, count <= jpeg::kMaxBands ? count : 0);
    if (!ok) {
        std::free(pixels);
        return false;
    }
    DecodedImage image{w, h, stride, pixelFormat, pixels};
    // Takes residual and not scale, as the pixels are already reduced by the codec. On failure it
    // has released them.
    if (finishDecodedImage(image, residual, rowAlignment, pixelFormat, mode, m_colorType) == 0) {
        return false;
    }
    out = image;
    return true;
}

}  // namespace qz
