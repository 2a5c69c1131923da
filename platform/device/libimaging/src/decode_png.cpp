// PNG files decoded to 8-bit gray through libpng: gray, palette, RGB and their alpha and
// 16-bit forms.
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <png.h>

#include "imaging.h"
#include "imaging_internal.h"

namespace {

// Checks a PNG's signature, lets libpng read the whole picture into a raw buffer and then converts
// it row by row to gray. PngRead owns the file, the libpng structs and the buffers, and its
// destructor releases whichever are set, so the early returns need no cleanup of their own. A
// libpng error during readPng jumps back to the setjmp in the exported function, which returns 0
// through the same destructor. On success the gray buffer passes to the caller.
struct PngRead {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    unsigned char* raw = nullptr;
    png_bytep* rows = nullptr;
    unsigned char* out = nullptr;

    ~PngRead() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file) fclose(file);
        free(raw);
        free(rows);
        free(out);
    }
};

// Gray of each palette entry; indices past the palette's end read as black.
void paletteGray(png_structp png, png_infop info, unsigned char gray[256], bool* ok) {
    png_colorp palette = nullptr;
    int count = 0;
    *ok = png_get_PLTE(png, info, &palette, &count) == PNG_INFO_PLTE && palette && count > 0;
    memset(gray, 0, 256);
    // The weights add up to 256, so the shift by 8 keeps the full range: white gives 255 * 256 >>
    // 8 = 255.
    for (int i = 0; *ok && i < count && i < 256; ++i)
        gray[i] = static_cast<unsigned char>(
            (77 * palette[i].red + 150 * palette[i].green + 29 * palette[i].blue) >> 8);
}

// Reads the picture into r.out; false on failure. Runs under libpng's error jump.
bool readPng(PngRead& r, int alignment, int* width, int* height, int* stride) {
    // The exported function has already consumed the 8 signature bytes, so libpng must not look
    // for them again.
    png_set_sig_bytes(r.png, 8);
    png_read_info(r.png, r.info);
    png_uint_32 w = png_get_image_width(r.png, r.info), h = png_get_image_height(r.png, r.info);
    int type = png_get_color_type(r.png, r.info), depth = png_get_bit_depth(r.png, r.info);
    int rowStride = 0;
    // Both sizes must fit an int before the casts; alignedStride then rejects zero and oversized
    // pictures.
    if (w > 0x7fffffffu || h > 0x7fffffffu ||
        !imaging::alignedStride(static_cast<int>(w), static_cast<int>(h), alignment, &rowStride))
        return false;
    // 1-bit and 2-bit gray is scaled to 8 bits by libpng, while 4-bit gray stays packed for the
    // row loop to expand.
    if (type == PNG_COLOR_TYPE_GRAY && depth < 4) png_set_expand_gray_1_2_4_to_8(r.png);
    // Gives each palette index a byte of its own without scaling it, so it can index the gray
    // table directly.
    if (type == PNG_COLOR_TYPE_PALETTE && depth < 8) png_set_packing(r.png);
    if (type & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(r.png);
    if (depth == 16) png_set_strip_16(r.png);
    png_set_interlace_handling(r.png);
    // Applies the transformations requested above to info. Type, depth and row size must be read
    // again after it, since the row loop depends on the converted format.
    png_read_update_info(r.png, r.info);
    type = png_get_color_type(r.png, r.info);
    depth = png_get_bit_depth(r.png, r.info);
    unsigned char gray[256];
    bool havePalette = true;
    if (type == PNG_COLOR_TYPE_PALETTE) paletteGray(r.png, r.info, gray, &havePalette);
    if (!havePalette) return false;
    size_t rowBytes = png_get_rowbytes(r.png, r.info);
    r.raw = static_cast<unsigned char*>(malloc(rowBytes * h));
    r.rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * h));
    r.out = static_cast<unsigned char*>(malloc(static_cast<size_t>(rowStride) * h));
    if (!r.raw || !r.rows || !r.out) return false;
    for (png_uint_32 y = 0; y < h; ++y) r.rows[y] = r.raw + rowBytes * y;
    // Interlaced pictures arrive in several passes over the same rows, hence the buffer for the
    // whole picture.
    png_read_image(r.png, r.rows);
    png_read_end(r.png, nullptr);
    for (png_uint_32 y = 0; y < h; ++y) {
        const unsigned char* in = r.rows[y];
        unsigned char* o = r.out + static_cast<size_t>(rowStride) * y;
        if (type == PNG_COLOR_TYPE_RGB && depth == 8) {
            VG_RGB24ToY8(in, o, static_cast<int>(w));
        } else if (type == PNG_COLOR_TYPE_GRAY && depth == 8) {
            memcpy(o, in, w);
        } else if (type == PNG_COLOR_TYPE_PALETTE && depth == 8) {
            for (png_uint_32 x = 0; x < w; ++x) o[x] = gray[in[x]];
        } else if (type == PNG_COLOR_TYPE_GRAY && depth == 4) {
            // Converted one row at a time as a picture of height 1: libpng starts each row on a
            // fresh byte, whereas this function counts nibbles straight through its buffer.
            VG_4bitTo8bitRAW(in, static_cast<int>(w), 1, 0, 0, static_cast<int>(w), 1, o,
                             rowStride);
        } else {
            return false;
        }
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    *stride = rowStride;
    return true;
}

}  // namespace

extern "C" int VG_DecodePNGImageFile2Gray(const char* path, int alignment, unsigned char** buffer,
                                          int* width, int* height, int* stride) {
    if (!path || !buffer || !width || !height || !stride) return 0;
    PngRead r;
    r.file = fopen(path, "rb");
    if (!r.file) return 0;
    unsigned char signature[8];
    if (fread(signature, 1, 8, r.file) != 8 || png_sig_cmp(signature, 0, 8) != 0) return 0;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!r.png) return 0;
    r.info = png_create_info_struct(r.png);
    if (!r.info) return 0;
    png_init_io(r.png, r.file);
    int w = 0, h = 0, s = 0;
    if (setjmp(png_jmpbuf(r.png))) return 0;
    if (!readPng(r, alignment, &w, &h, &s)) return 0;
    *buffer = r.out;
    // The caller owns the buffer now; left set, it would be freed by the destructor.
    r.out = nullptr;
    *width = w;
    *height = h;
    *stride = s;
    return 1;
}
