/* Gray pixel buffers for the e-paper screen: decoding JPEG, PNG and BPG files to 8-bit gray,
 * RGB-to-gray arithmetic, packed 4-bit buffers, inversion, scaling, resampling, in-memory gray
 * BMP files, a small gray image type and dithering. Functions return 1 for success and 0 for
 * failure unless said otherwise. */
#ifndef IMAGING_H
#define IMAGING_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct UCharImage {
    int32_t width;
    int32_t height;
    int32_t stride; /* bytes per row of 8-bit data, pixels per row of packed 4-bit data */
    unsigned char* data;
} UCharImage;

/* Decoders: the buffer (free it), width, height and stride = width rounded up to the
 * alignment (a power of two; 0 or less: stride = width). Out parameters change only on
 * success. */
int VG_DecodeJPGImageFile2Gray(const char* path, int alignment, unsigned char** buffer, int* width,
                               int* height, int* stride);
int VG_DecodePNGImageFile2Gray(const char* path, int alignment, unsigned char** buffer, int* width,
                               int* height, int* stride);
int VG_DecodeBPGImageFile2Gray(const char* path, int alignment, unsigned char** buffer, int* width,
                               int* height, int* stride);

int VG_RGB24ToY8(const unsigned char* source, unsigned char* destination, int count);
void imagexRGB32ToGrayscale(unsigned char* destination, const unsigned char* source, int count,
                            int step);

unsigned char* VG_Get4bitBuffer(int width, int height, int* size);
int VG_4bitTo8bitRAW(const unsigned char* source, int width, int height, int x, int y, int w, int h,
                     unsigned char* destination, int destinationStride);
int VG_8bitTo4bitRAW(const unsigned char* source, int width, int height, int x, int y, int w, int h,
                     unsigned char* destination, int destinationPitch);
int VG_InvertRAW(unsigned char* buffer, int pitch, int height, int x, int y, int w, int h);
int VG_ScaleNearestNeighbor8bit(const unsigned char* source, int pitch, int height, int x, int y,
                                int w, int h, unsigned char* destination, int destinationWidth,
                                int destinationHeight);
int VG_ScaleNearestNeighbor4bit(const unsigned char* source, int pitch, int height, int x, int y,
                                int w, int h, unsigned char* destination, int destinationWidth,
                                int destinationHeight);
void VG_Resampler(const unsigned char* source, int sourceWidth, int sourceHeight, int sourceStride,
                  unsigned char* destination, int destinationWidth, int destinationHeight,
                  int destinationStride, int useLanczos, int sourceBytesPerPixel,
                  int destinationBytesPerPixel, int marker);

/* 0 on success, 1 on failure. */
int vexo33_image_rgb32_to_bmp_gray(const unsigned char* source, int width, int height,
                                   int sourceStride, unsigned char** bmp, size_t* size);
int vexo33_image_bmp_gray_translate(unsigned char* bmp, int mode);

UCharImage* UCharImageNew(int width, int height);
void UCharImageFree(UCharImage** image);
int UCharImageIsValid(const UCharImage* image);
void UCharImageCopy(const UCharImage* source, UCharImage* destination);
unsigned char* UCharImageGetPixel(const UCharImage* image, int x, int y);
int UCharImageSetPixel(UCharImage* image, int x, int y, unsigned char value);
unsigned char* UCharImageGetRow(const UCharImage* image, int row);
unsigned char* UCharImageGetRow4bit(const UCharImage* image, int row);

/* Dithering in place to 1, 2, 4 or 8 bits per pixel. Methods: 0 Sierra Lite, 1 two-row
 * Sierra, 2 Atkinson-style, 3 ordered 16 x 16, 4 Sierra Lite on packed 4-bit data. */
typedef struct DitherJob {
    int32_t method;
    int32_t x, y, w, h;
    int32_t bits;
    int16_t* errorRows[2];
    const unsigned char* table;
} DitherJob;

int VG_DitherRAW(unsigned char* data, int width, int height, int stride, int bits, int method,
                 int x, int y, int w, int h);
int dither_init(DitherJob* job, int x, int y, int w, int h, int bits, int method);
void dither_free(DitherJob* job);
void sierra_lite_dither(DitherJob* job, UCharImage* image);
void sierra_two_row_dither(DitherJob* job, UCharImage* image);
void atkinson_dither(DitherJob* job, UCharImage* image);
void bayer_dither(DitherJob* job, UCharImage* image);
void sierra_lite_dither_4bit(DitherJob* job, UCharImage* image);

/* The 16 x 16 ordered-dither threshold matrix. */
extern const unsigned char VG_BayerMatrix16[16][16];

#ifdef __cplusplus
}
#endif

#endif /* IMAGING_H */
