// PNG decoder over libpng.
#include "qz/images/PngDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace qz {

namespace {

// Decodes PNG streams in two libpng passes that share one path. The constructor runs a header pass
// to learn size and colour type; decode starts again from the beginning of the stream, fills newly
// allocated pixels and hands them to finishDecodedImage. Both go through readPng, which checks the
// signature, calls runPass and cleans up, while a PngPass carries the settings in and the results
// out. A libpng error jumps back into runPass, which turns it into a plain false.
constexpr size_t kSignatureSize = 8;

// Everything one libpng pass needs, kept outside the function that calls setjmp so that a
// long jump leaves nothing to unwind.
struct PngPass {
    const qzio::__ISimpleIStream* stream = nullptr;
    bool headerOnly = true;
    int pixelFormat = Gray8;
    int alignment = 4;
    // Header results.
    uint32_t width = 0;
    uint32_t height = 0;
    int colorType = ColorGray;
    // Decode results.
    uint8_t* pixels = nullptr;
    uint32_t stride = 0;
    png_bytep* rows = nullptr;
};

// libpng has no short reads: this either delivers all `length` bytes or does not return, since
// png_error ends in the long jump. A stream may deliver fewer bytes than asked, so the loop goes
// on until a read gives 0.
void readFromStream(png_structp png, png_bytep data, png_size_t length) {
    auto* pass = static_cast<PngPass*>(png_get_io_ptr(png));
    size_t done = 0;
    while (done < length) {
        // The stream counts in unsigned, so a larger size_t request is split into pieces of at
        // most 1 GiB.
        const unsigned chunk =
            static_cast<unsigned>(std::min<size_t>(length - done, 1u << 30));
        const unsigned got = pass->stream->readBytes(data + done, chunk);
        if (got == 0) break;
        done += got;
    }
    if (done < length) png_error(png, "Read Error");
}

void ignoreWarning(png_structp, png_const_charp) {}

// Errors return to the caller's setjmp without a message.
[[noreturn]] void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Leaves the stream just behind the 8 signature bytes, which is where runPass tells libpng that
// reading starts.
bool checkSignature(const qzio::__ISimpleIStream& stream) {
    if (!stream.seekAbsolute(0) || stream.dataLength() < kSignatureSize) return false;
    png_byte signature[kSignatureSize];
    if (stream.readBytes(signature, kSignatureSize) != kSignatureSize) return false;
    return png_sig_cmp(signature, 0, kSignatureSize) == 0;
}

// Sets the transforms and reads the updated info; false for a colour type we do not decode.
bool setUpTransforms(png_structp png, png_infop info, PngPass& pass) {
    const png_byte colorType = png_get_color_type(png, info);
    const png_byte depth = png_get_bit_depth(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    // Has to be asked before png_read_update_info: the alpha made from a tRNS chunk does not show
    // in the file's own colour type.
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (hasTrns) png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (depth == 16) png_set_strip_16(png);
    if (!pass.headerOnly && colorType != PNG_COLOR_TYPE_GRAY) {
        const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || hasTrns;
        // png_set_filler adds a fourth byte of 0xFF but leaves the reported type at RGB, so the
        // switch below still yields ColorOpaque. png_set_add_alpha would report RGBA and turn an
        // opaque image into ColorAlpha.
        if (!hasAlpha && (pass.pixelFormat == Rgba32 || pass.pixelFormat == Bgra32)) {
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        }
        if (pass.pixelFormat == Bgra32) png_set_bgr(png);
        png_set_alpha_mode(png, PNG_ALPHA_OPTIMIZED, PNG_DEFAULT_sRGB);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Reads the type after the transforms: a palette image arrives here as RGB, or as RGBA when it
    // has tRNS, and grey with alpha as RGBA.
    switch (png_get_color_type(png, info)) {
        case PNG_COLOR_TYPE_RGB: pass.colorType = ColorOpaque; break;
        case PNG_COLOR_TYPE_RGB_ALPHA: pass.colorType = ColorAlpha; break;
        case PNG_COLOR_TYPE_GRAY: pass.colorType = ColorGray; break;
        default: return false;
    }
    pass.width = png_get_image_width(png, info);
    pass.height = png_get_image_height(png, info);
    return true;
}

// Allocates the destination and its row pointers for the updated info.
bool prepareRows(png_structp png, png_infop info, PngPass& pass) {
    pass.stride = alignedStride(pass.width, bytesPerPixel(pass.pixelFormat), pass.alignment);
    // libpng writes png_get_rowbytes bytes per row whatever the stride is, so a shorter stride
    // would let each row run into the next and the last one past the buffer.
    if (pass.stride == 0 || pass.stride < png_get_rowbytes(png, info)) return false;
    pass.pixels = allocatePixels(pass.width, pass.height, pass.stride);
    if (pass.pixels == nullptr) return false;
    pass.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * pass.height));
    if (pass.rows == nullptr) return false;
    for (uint32_t i = 0; i < pass.height; ++i) {
        pass.rows[i] = pass.pixels + static_cast<size_t>(i) * pass.stride;
    }
    return true;
}

// One libpng pass over the stream. Only plain data lives in this frame: libpng errors come
// back here through longjmp.
bool runPass(PngPass& pass) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, ignoreWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // `png` and `info` are set before setjmp and not changed after it, so their values are still
    // defined when an error lands here. Buffers already allocated are reachable through `pass`,
    // and readPng frees them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &pass, readFromStream);
    png_set_sig_bytes(png, static_cast<int>(kSignatureSize));
    png_read_info(png, info);
    const uint64_t w = png_get_image_width(png, info);
    const uint64_t h = png_get_image_height(png, info);
    // The 64-bit product of two 32-bit sizes cannot overflow, and the limit is checked before
    // anything is allocated for the pixels.
    bool ok = w > 0 && h > 0 && w * h <= kMaxImagePixels && setUpTransforms(png, info, pass);
    if (ok && !pass.headerOnly) {
        ok = prepareRows(png, info, pass);
        if (ok) {
            png_read_image(png, pass.rows);
            // Reads on to the end chunk, so a stream cut off after the pixel data also fails.
            png_read_end(png, nullptr);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

bool readPng(PngPass& pass) {
    if (!checkSignature(*pass.stream)) return false;
    const bool ok = runPass(pass);
    // The row pointers serve a single pass and go either way; the pixels are freed on failure and
    // otherwise pass to the caller. After a header pass both are null, which free accepts.
    std::free(pass.rows);
    pass.rows = nullptr;
    if (!ok) {
        std::free(pass.pixels);
        pass.pixels = nullptr;
    }
    return ok;
}

}  // namespace

__PngDecoder::__PngDecoder(std::shared_ptr<qzio::__ISimpleIStream> stream,
                           qzsdk::eImageFileFormat format)
    : __ImageDecoder(std::move(stream), format) {
    if (!m_stream) return;
    PngPass pass;
    pass.stream = m_stream.get();
    if (!readPng(pass)) return;
    m_width = pass.width;
    m_height = pass.height;
    m_colorType = pass.colorType;
    m_valid = true;
}

bool __PngDecoder::decode(DecodedImage& out, int mode, int rowAlignment, float scale) {
    if (!m_valid) return false;
    PngPass pass;
    pass.stream = m_stream.get();
    pass.headerOnly = false;
    pass.pixelFormat = m_colorType != ColorGray ? Rgba32 : Gray8;
    pass.alignment = rowAlignment;
    // The pass seeks back to 0 itself, so decode can be called repeatedly on one decoder.
    if (!readPng(pass)) return false;
    DecodedImage image{pass.width, pass.height, pass.stride, pass.pixelFormat, pass.pixels};
    if (finishDecodedImage(image, scale, rowAlignment, pass.pixelFormat, mode, m_colorType) == 0) {
        return false;
    }
    // `out` is assigned only here, so a failed decode leaves the caller's image as it was.
    out = image;
    return true;
}

}  // namespace qz
