// JPEG files decoded to 8-bit gray rows through libjpeg, from the file's bytes in memory.
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>

#include <jerror.h>
#include <jpeglib.h>

#include "imaging.h"
#include "imaging_internal.h"
#include "read_file.h"

namespace {

// Turns a JPEG file into a malloc'ed block of gray rows that the caller owns on success. The
// exported function loads the file, then decodeJpeg runs libjpeg over those bytes through the
// source callbacks defined here. A fatal libjpeg error goes to jpegErrorExit, which jumps back to
// the setjmp in decodeJpeg, where one branch frees the decoder and the pixels. Both structs keep
// their libjpeg part as the first member, because the callbacks cast a pointer to that part back
// to the whole struct.
struct JpegFailure {
    jpeg_error_mgr base;
    jmp_buf jump;
};

void jpegErrorExit(j_common_ptr info) {
    longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

void jpegOutputMessage(j_common_ptr) {}

struct JpegMemorySource {
    jpeg_source_mgr base;
    const unsigned char* data;
    size_t size;
};

void jpegInitSource(j_decompress_ptr info) {
    auto* src = reinterpret_cast<JpegMemorySource*>(info->src);
    src->base.next_input_byte = src->data;
    src->base.bytes_in_buffer = src->size;
}

// jpegInitSource hands over the whole file at once, so a request for more input means the data
// ended early. ERREXIT jumps away and the return is never reached.
boolean jpegFillInput(j_decompress_ptr info) {
    ERREXIT(info, JERR_INPUT_EMPTY);
    return FALSE;
}

void jpegSkipInput(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    auto* src = reinterpret_cast<JpegMemorySource*>(info->src);
    // ERREXIT does not come back, so the subtraction below cannot wrap around.
    if (static_cast<size_t>(count) > src->base.bytes_in_buffer) ERREXIT(info, JERR_INPUT_EMPTY);
    src->base.next_input_byte += count;
    src->base.bytes_in_buffer -= static_cast<size_t>(count);
}

void jpegTermSource(j_decompress_ptr) {}

// Decodes into *out; false on any failure (everything allocated is freed).
bool decodeJpeg(const imaging::FileBytes& file, int alignment, unsigned char** out, int* width,
                int* height, int* stride) {
    jpeg_decompress_struct info{};
    JpegFailure failure{};
    info.err = jpeg_std_error(&failure.base);
    failure.base.error_exit = jpegErrorExit;
    failure.base.output_message = jpegOutputMessage;
    // Set after setjmp and read after a longjmp; without volatile its value would be indeterminate
    // there and free could get a stale pointer.
    unsigned char* volatile pixels = nullptr;
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        free(pixels);
        return false;
    }
    jpeg_create_decompress(&info);
    JpegMemorySource source{};
    source.data = file.data.data();
    source.size = file.data.size();
    source.base.init_source = jpegInitSource;
    source.base.fill_input_buffer = jpegFillInput;
    source.base.skip_input_data = jpegSkipInput;
    source.base.resync_to_restart = jpeg_resync_to_restart;
    source.base.term_source = jpegTermSource;
    info.src = &source.base;
    jpeg_read_header(&info, TRUE);
    int rowStride = 0;
    // Bounds the picture before its size is used for the allocation.
    if (!imaging::alignedStride(static_cast<int>(info.image_width),
                                static_cast<int>(info.image_height), alignment, &rowStride)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Has to follow jpeg_read_header, which fills in the default output settings and would
    // overwrite it.
    info.out_color_space = JCS_GRAYSCALE;
    pixels =
        static_cast<unsigned char*>(malloc(static_cast<size_t>(rowStride) * info.image_height));
    if (!pixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    // libjpeg may deliver fewer rows than asked, so the position is taken from output_scanline
    // each time. A height of 10 asks for at most 4, 4 and 2 rows.
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[4];
        JDIMENSION n = std::min<JDIMENSION>(4, info.output_height - info.output_scanline);
        for (JDIMENSION i = 0; i < n; ++i)
            rows[i] = pixels + static_cast<size_t>(info.output_scanline + i) * rowStride;
        jpeg_read_scanlines(&info, rows, n);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    *out = pixels;
    *width = static_cast<int>(info.image_width);
    *height = static_cast<int>(info.image_height);
    *stride = rowStride;
    return true;
}

}  // namespace

extern "C" int VG_DecodeJPGImageFile2Gray(const char* path, int alignment, unsigned char** buffer,
                                          int* width, int* height, int* stride) {
    if (!path || !buffer || !width || !height || !stride) return 0;
    imaging::FileBytes file;
    if (!imaging::readWholeFile(path, file)) return 0;
    return decodeJpeg(file, alignment, buffer, width, height, stride) ? 1 : 0;
}
