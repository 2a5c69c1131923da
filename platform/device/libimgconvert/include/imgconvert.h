/* Screen images: PNG files, translated texts or the frame buffer written as 8-bit gray BMP
 * files. */
#ifndef IMGCONVERT_H
#define IMGCONVERT_H

#include <cairo.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ImageConvertRequest {
    const char* sourcePath;      /* the PNG file (kind 0) */
    const char* destinationPath; /* must end in ".bmp" */
    const char* resourceId;      /* message id of a text to draw; required for kind 1 */
    const char* textDomain;      /* null: "convert" */
    int32_t depth;               /* only 8 */
    int32_t sourceKind;          /* 0 file, 1 text resource, 2 frame buffer */
    int32_t turn;                /* 1 turns the picture by 180 degrees */
} ImageConvertRequest;

/* 0 on success, 1 on failure. */
int imgconvertImage(const ImageConvertRequest* request);
int prv_get_screen_dpi(void);
int convertARGBCairoSurfaceToGrayBMP(cairo_t* cr, cairo_surface_t* surface,
                                     const ImageConvertRequest* request);

#ifdef __cplusplus
}
#endif

#endif /* IMGCONVERT_H */
