// The BPG decoder over our container reader and libde265.
#include "qz/images/BpgDecoder.h"

#include <libde265/de265.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qz {

namespace {

// ---- HEVC decoding ----

// One decoded picture of libde265, released with its decoder.
class HevcPicture {
  public:
    // Pushes the complete stream, flushes it and decodes up to the first picture. A failure on the
    // way leaves m_image null instead of throwing, so callers must test image() before using it.
    explicit HevcPicture(const std::vector<uint8_t>& stream) {
        m_ctx = de265_new_decoder();
        // de265_push_data takes its length as an int, so a longer stream is turned down before the
        // cast.
        if (m_ctx == nullptr || stream.size() > size_t(INT32_MAX)) return;
        // Switches off the comparison of decoded pictures with hashes carried in the stream.
        de265_set_parameter_bool(m_ctx, DE265_DECODER_PARAM_BOOL_SEI_CHECK_HASH, 0);
        if (!de265_isOK(de265_push_data(m_ctx, stream.data(), int(stream.size()), 0, nullptr)))
            return;
        // Tells the decoder that no more input follows; without it, it would hold back the last
        // data and wait for more.
        de265_flush_data(m_ctx);
        int more = 1;
        // de265_decode clears more once nothing is left to do. The first finished picture ends the
        // loop, so later pictures in the stream are not fetched.
        while (more != 0) {
            const de265_error err = de265_decode(m_ctx, &more);
            if (!de265_isOK(err)) return;
            if ((m_image = de265_get_next_picture(m_ctx)) != nullptr) return;
        }
        m_image = de265_get_next_picture(m_ctx);
    }
    ~HevcPicture() {
        if (m_ctx != nullptr) de265_free_decoder(m_ctx);
    }
    // The destructor frees the context, so a copy would free it a second time.
    HevcPicture(const HevcPicture&) = delete;
    HevcPicture& operator=(const HevcPicture&) = delete;

    const de265_image* image() const { return m_image; }

  private:
    de265_decoder_context* m_ctx = nullptr;
    const de265_image* m_image = nullptr;
};

// A plane of samples brought to 8 bits.
struct Plane {
    // Borrowed from the decoder: valid only while the HevcPicture it was taken from is alive.
    const uint8_t* data = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
    int shift = 0;  // bits above 8
    bool wide = false;

    // Returns one sample rounded to 8 bits. Coordinates past the right or bottom edge repeat the
    // last sample; negative ones are not handled. With 10-bit samples shift is 2: 514 gives (514 +
    // 2) >> 2 = 129, while 1023 gives 256, which the min brings back to 255.
    int at(int x, int y) const {
        x = std::min(x, width - 1);
        y = std::min(y, height - 1);
        if (!wide) return data[size_t(y) * stride + x];
        uint16_t v;
        // The stride counts bytes even for 16-bit samples, so only x is doubled. Copying the two
        // bytes avoids reading through a cast pointer.
        std::memcpy(&v, data + size_t(y) * stride + size_t(x) * 2, 2);
        return std::min((v + ((1 << shift) >> 1)) >> shift, 255);
    }
};

// Fills plane from one channel: 0 is luma, 1 and 2 are chroma. On false the plane may be partly
// filled and must not be read.
bool planeOf(const de265_image* image, int channel, int bitDepth, Plane& plane) {
    plane.data = de265_get_image_plane(image, channel, &plane.stride);
    plane.width = de265_get_image_width(image, channel);
    plane.height = de265_get_image_height(image, channel);
    const int bits = de265_get_bits_per_pixel(image, channel);
    // The depth of the decoded picture must equal the one in the container header, as the shift to
    // 8 bits is derived from it.
    if (plane.data == nullptr || plane.width <= 0 || plane.height <= 0 || bits != bitDepth) {
        return false;
    }
    plane.wide = bits > 8;
    plane.shift = bits - 8;
    return true;
}

// ---- Colour ----

uint8_t clampByte(float v) {
    // Written as a negated test so that NaN also ends up as 0; converting NaN to int would be
    // undefined.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return uint8_t(int(v + 0.5f));
}

// Turns one pixel's three samples (8-bit) into R, G, B.
struct ColorConverter {
    int space;
    bool limited;
    // Weights of red and blue in the luma, BT.601 unless the constructor picks another set. Green
    // takes what remains up to 1.
    float kr = 0.299f, kb = 0.114f;

    explicit ColorConverter(int colorSpace, bool limitedRange)
        : space(colorSpace), limited(limitedRange) {
        if (space == bpg::kYCbCr709) kr = 0.2126f, kb = 0.0722f;
        if (space == bpg::kYCbCr2020) kr = 0.2627f, kb = 0.0593f;
    }
    // Limited range stretches 16..235 to 0..255: 235 gives 219 * 255 / 219 = 255. Values outside
    // that range overshoot and are cut later by clampByte.
    float luma(int y) const { return limited ? (y - 16) * (255.0f / 219.0f) : float(y); }
    // Centres chroma on zero. In limited range 240 becomes 112 * 255 / 224 = 127.5.
    float chroma(int c) const { return limited ? (c - 128) * (255.0f / 224.0f) : float(c - 128); }

    void toRgb(int y, int cb, int cr, uint8_t* rgb) const {
        // All three planes go through luma() here, since none of them is a difference signal
        // centred on 128.
        if (space == bpg::kRGB) {  // planes hold G, B, R
            rgb[0] = clampByte(luma(cr));
            rgb[1] = clampByte(luma(y));
            rgb[2] = clampByte(luma(cb));
            return;
        }
        const float l = luma(y), u = chroma(cb), v = chroma(cr);
        // Needs additions only. With l = 100, u = 20 and v = 10, t is 80 and the pixel becomes R
        // 90, G 120, B 70.
        if (space == bpg::kYCgCo) {  // cb holds Cg, cr holds Co
            const float t = l - u;
            rgb[0] = clampByte(t + v);
            rgb[1] = clampByte(l + u);
            rgb[2] = clampByte(t - v);
            return;
        }
        // Inverts the luma equation for the chosen weights. With the BT.601 pair the factors come
        // to 1.402 for red, 1.772 for blue, and about 0.344 and 0.714 for green.
        const float kg = 1.0f - kr - kb;
        rgb[0] = clampByte(l + 2.0f * (1.0f - kr) * v);
        rgb[1] =
            clampByte(l - (2.0f * kb * (1.0f - kb) / kg) * u - (2.0f * kr * (1.0f - kr) / kg) * v);
        rgb[2] = clampByte(l + 2.0f * (1.0f - kb) * u);
    }
    // In the luma-based spaces the first plane already is the grey level; only RGB planes have to
    // be weighted. The weights add up to 511, and the added 255 makes white exact: (511 * 255 +
    // 255) >> 9 = 255.
    uint8_t gray(int y, int cb, int cr) const {
        if (space != bpg::kRGB) return clampByte(luma(y));
        uint8_t rgb[3];
        toRgb(y, cb, cr, rgb);
        return uint8_t((153 * rgb[0] + 300 * rgb[1] + 58 * rgb[2] + 255) >> 9);
    }
};

// ---- Output ----

struct Planes {
    Plane luma;
    Plane cb;
    Plane cr;
    int subX = 1;  // chroma subsampling; chroma samples are repeated
    int subY = 1;
    bool color = false;
};

// Collects the planes the output needs and checks them against the header. The planes point into
// image, so the picture has to outlive p.
bool colorPlanes(const de265_image* image, const bpg::Header& header, Planes& p) {
    if (!planeOf(image, 0, header.bitDepth, p.luma)) return false;
    // The decoded picture may be larger than the header's size, and the surplus is ignored. A
    // smaller one is refused, because copyLuma reads full rows without clamping.
    if (p.luma.width < int(header.width) || p.luma.height < int(header.height)) return false;
    const de265_chroma chroma = de265_get_chroma_format(image);
    p.color = header.pixelFormat != bpg::kGray;
    if (!p.color) return true;  // only the luma plane is read
    if (chroma == de265_chroma_mono) return false;
    if (!planeOf(image, 1, header.bitDepth, p.cb) || !planeOf(image, 2, header.bitDepth, p.cr)) {
        return false;
    }
    // 4:2:0 halves both directions, 4:2:2 only the horizontal one and 4:4:4 neither.
    p.subX = chroma == de265_chroma_444 ? 1 : 2;
    p.subY = chroma == de265_chroma_420 ? 2 : 1;
    return true;
}

// Grey from 8-bit full-range luma is the luma plane itself.
bool copyLuma(const Planes& p, const bpg::Header& header, DecodedImage& out) {
    // Limited range needs stretching, wide samples need the shift, and in RGB the first plane is
    // green, so these cases are left to writePixels.
    if (out.format != Gray8 || p.luma.wide || header.limitedRange ||
        (p.color && header.colorSpace == bpg::kRGB)) {
        return false;
    }
    // Goes row by row because the decoder's stride and the output's stride may differ.
    for (uint32_t y = 0; y < out.height; ++y) {
        std::memcpy(out.pixels + size_t(y) * out.stride, p.luma.data + size_t(y) * p.luma.stride,
                    out.width);
    }
    return true;
}

// Converts pixel by pixel into the buffer of out, whose size, stride and format are already set.
// alpha is null when the image has none or the output is grey.
void writePixels(const Planes& p, const Plane* alpha, const bpg::Header& header,
                 DecodedImage& out) {
    if (copyLuma(p, header, out)) return;
    const ColorConverter conv(header.colorSpace, header.limitedRange);
    const bool rgba = out.format == Rgba32;
    for (uint32_t y = 0; y < out.height; ++y) {
        uint8_t* d = out.pixels + size_t(y) * out.stride;
        for (uint32_t x = 0; x < out.width; ++x) {
            const int Y = p.luma.at(int(x), int(y));
            // 128 is zero chroma. It only fills the variable, as the branches for images without
            // colour read Y alone.
            const int cb = p.color ? p.cb.at(int(x) / p.subX, int(y) / p.subY) : 128;
            const int cr = p.color ? p.cr.at(int(x) / p.subX, int(y) / p.subY) : 128;
            if (!rgba) {
                d[x] = p.color ? conv.gray(Y, cb, cr) : clampByte(conv.luma(Y));
                continue;
            }
            uint8_t* px = d + size_t(x) * 4;
            if (p.color) {
                conv.toRgb(Y, cb, cr, px);
            } else {
                px[0] = px[1] = px[2] = clampByte(conv.luma(Y));
            }
            px[3] = alpha != nullptr ? uint8_t(alpha->at(int(x), int(y))) : 0xFF;
            // Divides the alpha back out of the converted RGB values. A stored 64 at alpha 128
            // gives (64 * 255 + 64) / 128 = 128. A colour above its alpha would pass 255 and is
            // capped, alpha 0 gives black instead of a division by zero, and alpha 255 would
            // change nothing.
            if (alpha != nullptr && header.premultiplied() && px[3] != 0xFF) {
                const int a = px[3];
                for (int c = 0; c < 3; ++c)
                    px[c] = a == 0 ? 0 : uint8_t(std::min(255, (px[c] * 255 + a / 2) / a));
            }
        }
    }
}

// Loads the whole stream from its start, whatever position an earlier read left it at. Empty
// streams and those over the size cap fail before memory is taken.
bool readAll(const qzio::__ISimpleIStream& stream, std::vector<uint8_t>& bytes) {
    const uint64_t length = stream.dataLength();
    if (length == 0 || length > bpg::kMaxFileBytes || !stream.seekAbsolute(0)) return false;
    bytes.resize(size_t(length));
    size_t done = 0;
    while (done < bytes.size()) {
        const unsigned chunk = unsigned(std::min<size_t>(bytes.size() - done, 1u << 30));
        const unsigned got = stream.readBytes(bytes.data() + done, chunk);
        // A read of nothing before the announced length means the stream is short; going on would
        // loop forever.
        if (got == 0) return false;
        done += got;
    }
    return true;
}

}  // namespace

// Leaves the decoder invalid when reading or parsing fails. The bytes are dropped afterwards, so
// decode loads them again.
__BpgDecoder::__BpgDecoder(std::shared_ptr<qzio::__ISimpleIStream> stream,
                           qzsdk::eImageFileFormat format)
    : __ImageDecoder(std::move(stream), format) {
    if (!m_stream) return;
    std::vector<uint8_t> bytes;
    bpg::Container container;
    if (!readAll(*m_stream, bytes) ||
        !bpg::parseContainer(bytes.data(), bytes.size(), kMaxSourcePixels, container)) {
        return;
    }
    m_width = container.header.width;
    m_height = container.header.height;
    // Grey wins over alpha: a grey image with an alpha plane is reported as ColorGray, and decode
    // then leaves its alpha out.
    m_colorType = container.header.pixelFormat == bpg::kGray ? ColorGray
                  : container.header.hasAlpha()              ? ColorAlpha
                                                             : ColorOpaque;
    m_valid = true;
}

bool __BpgDecoder::decode(DecodedImage& out, int mode, int rowAlignment, float scale) {
    if (!m_valid) return false;
    std::vector<uint8_t> bytes;
    bpg::Container c;
    // The data is read anew, so its size is compared with the one found at construction; the plane
    // checks and the allocation below use m_width and m_height.
    if (!readAll(*m_stream, bytes) ||
        !bpg::parseContainer(bytes.data(), bytes.size(), kMaxSourcePixels, c) ||
        c.header.width != m_width || c.header.height != m_height) {
        return false;
    }
    // A grey image asked for as RGBA is still decoded to Gray8 here; finishDecodedImage expands it
    // after scaling.
    const int pixelFormat = m_colorType != ColorGray && mode != DecodeGray ? Rgba32 : Gray8;
    const HevcPicture color(bpg::colorStream(c, bytes.data()));
    Planes planes;
    if (color.image() == nullptr || !colorPlanes(color.image(), c.header, planes)) return false;
    // Declared outside the branch because alpha points into this picture until writePixels is
    // done.
    std::unique_ptr<HevcPicture> alphaPicture;
    Plane alpha;
    const bool wantAlpha = pixelFormat == Rgba32 && c.header.hasAlpha();
    if (wantAlpha) {
        alphaPicture = std::make_unique<HevcPicture>(bpg::alphaStream(c, bytes.data()));
        if (alphaPicture->image() == nullptr ||
            !planeOf(alphaPicture->image(), 0, c.header.bitDepth, alpha) ||
            alpha.width < int(m_width) || alpha.height < int(m_height)) {
            return false;
        }
    }
    // A stride that breaks the limits comes back as 0, which allocatePixels answers with null.
    const uint32_t stride = alignedStride(m_width, bytesPerPixel(pixelFormat), rowAlignment);
    uint8_t* pixels = allocatePixels(m_width, m_height, stride);
    if (pixels == nullptr) return false;
    DecodedImage image{m_width, m_height, stride, pixelFormat, pixels};
    writePixels(planes, wantAlpha ? &alpha : nullptr, c.header, image);
    // On failure the pixels have already been released there, so freeing them here would be a
    // double free.
    if (finishDecodedImage(image, scale, rowAlignment, pixelFormat, mode, m_colorType) == 0) {
        return false;
    }
    out = image;
    return true;
}

}  // namespace qz
