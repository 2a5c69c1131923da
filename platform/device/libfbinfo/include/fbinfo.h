/* A copy of what the frame buffer shows: its visible rows packed without gaps. */
#ifndef FBINFO_H
#define FBINFO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A new buffer (free it) of the visible picture, or null; width, height and bits per pixel are
 * set as soon as the screen information has been read. */
unsigned char* getScreenInfo(int32_t* width, int32_t* height, int32_t* bitsPerPixel);
/* The same, complemented when the window manager shows the display inverted (8 bits). */
unsigned char* getScreenInfoEx(int32_t* width, int32_t* height, int32_t* bitsPerPixel);

#ifdef __cplusplus
}
#endif

#endif /* FBINFO_H */
