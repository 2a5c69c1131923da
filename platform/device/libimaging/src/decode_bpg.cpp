// BPG files decoded to 8-bit gray: the container read by the renderer's BPG reader, the
// luma plane decoded by libde265 and brought to full-range 8 bits.
#include <stdlib.h>
#include <string.h>

#include <libde265/de265.h>

#include "imaging.h"
#include "imaging_internal.h"
#include "qz/images/BpgContainer.h"
#include "read_file.h"

namespace {

// One HEVC decoder with the picture it produced.
class BpgLumaDecoder {
  public:
    // Pushes the whole stream and decodes until the first picture appears. A constructor has no
    // return value, so every failure simply leaves image_ null, which the caller tests.
    explicit BpgLumaDecoder(const std::vector<uint8_t>& stream) {
        ctx_ = de265_new_decoder();
        if (!ctx_) return;
        de265_set_parameter_bool(ctx_, DE265_DECODER_PARAM_BOOL_SEI_CHECK_HASH, 0);
        if (!de265_isOK(
                de265_push_data(ctx_, stream.data(), static_cast<int>(stream.size()), 0, nullptr)))
            return;
        // Marks the end of the input; without it the decoder would keep waiting for more data and
        // might hold back the last picture.
        de265_flush_data(ctx_);
        int more = 1;
        // de265_decode clears the flag when no work is left, so a stream without a picture also
        // ends the loop.
        while (more) {
            if (!de265_isOK(de265_decode(ctx_, &more))) return;
            if ((image_ = de265_get_next_picture(ctx_)) != nullptr) return;
        }
        image_ = de265_get_next_picture(ctx_);
    }
    // The picture belongs to the context, so the pointer from image() is valid only while this
    // object lives.
    ~BpgLumaDecoder() {
        if (ctx_) de265_free_decoder(ctx_);
    }
    // A copy would free the same context twice.
    BpgLumaDecoder(const BpgLumaDecoder&) = delete;
    BpgLumaDecoder& operator=(const BpgLumaDecoder&) = delete;
    const de265_image* image() const { return image_; }

  private:
    de265_decoder_context* ctx_ = nullptr;
    const de265_image* image_ = nullptr;
};

}  // namespace

extern "C" int VG_DecodeBPGImageFile2Gray(const char* path, int alignment, unsigned char** buffer,
                                          int* width, int* height, int* stride) {
    if (!path || !buffer || !width || !height || !stride) return 0;
    imaging::FileBytes file;
    if (!imaging::readWholeFile(path, file)) return 0;
    qz::bpg::Container c;
    // The pixel limit is passed to the container parser, so a header with an excessive size is
    // turned down before any picture is decoded.
    if (!qz::bpg::parseContainer(file.data.data(), file.data.size(),
                                 static_cast<uint64_t>(imaging::kMaxDecodedPixels), c))
        return 0;
    int w = static_cast<int>(c.header.width), h = static_cast<int>(c.header.height);
    int rowStride = 0;
    if (!imaging::alignedStride(w, h, alignment, &rowStride)) return 0;
    BpgLumaDecoder decoder(qz::bpg::colorStream(c, file.data.data()));
    const de265_image* image = decoder.image();
    if (!image) return 0;
    int planeStride = 0;
    const uint8_t* plane = de265_get_image_plane(image, 0, &planeStride);
    int bits = de265_get_bits_per_pixel(image, 0);
    // The decoded plane may be larger than the size in the header, and only the top left w x h
    // part is used. A smaller one is refused because the loops below would read past it.
    if (!plane || de265_get_image_width(image, 0) < w || de265_get_image_height(image, 0) < h ||
        bits < 8 || bits > 14)
        return 0;
    auto* out = static_cast<unsigned char*>(malloc(static_cast<size_t>(rowStride) * h));
    if (!out) return 0;
    const bool limited = c.header.limitedRange;
    for (int y = 0; y < h; ++y) {
        // The plane's stride counts bytes even when samples take two, so the row is found with a
        // byte pointer and cast afterwards.
        const uint8_t* row = plane + static_cast<int64_t>(y) * planeStride;
        for (int x = 0; x < w; ++x) {
            // Deeper samples are stored in 16 bits and lose their low bits: a 10-bit 940 becomes
            // 940 >> 2 = 235.
            int v = bits == 8 ? row[x] : (reinterpret_cast<const uint16_t*>(row)[x] >> (bits - 8));
            // Stretches 16..235 to 0..255: 16 gives 0, 125 gives 126 and 235 gives 255. Samples
            // outside that range are legal, for example 10 gives -6 and 255 gives 278, hence the
            // clamping below.
            if (limited) v = (v - 16) * 255 / 219;
            out[static_cast<int64_t>(y) * rowStride + x] =
                static_cast<unsigned char>(v < 0     ? 0
                                           : v > 255 ? 255
                                                     : v);
        }
    }
    *buffer = out;
    *width = w;
    *height = h;
    *stride = rowStride;
    return 1;
}
