/* The e-paper image viewer: a full-screen GTK window in which an application renders its
 * picture through a callback, with gestures, panel-suited dithering and the smart flash
 * policy. */
#ifndef PAPERVIEW_H
#define PAPERVIEW_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ViewerState ViewerState;
typedef void (*PaperviewUpdateFn)(ViewerState* state);

typedef struct PAPERVIEW_UPDATE_INFO {
    void* surface;       /* cairo surface of the current update (null outside the callback) */
    int32_t gestureMode; /* 0 none, 1 pan, 2 pinch */
    double zoom;
    int32_t offsetX; /* pan offset, or pinch centre */
    int32_t offsetY;
    uint32_t ppi;
    int32_t fast; /* 1 when this update is drawn in fast mode */
} PAPERVIEW_UPDATE_INFO;

/* "epd_hint" and "disable_epd_mitigation" of the group "debug", loaded once per process. */
extern unsigned char globalConfig[2];

/* Runs the viewer until a double tap, a tap on the close button or a page key. */
void paperviewOpen(PaperviewUpdateFn callback, int grayFlag, void* userData);
int paperviewGetUpdateCount(const ViewerState* state);
void* paperviewGetUserData(const ViewerState* state);
void paperviewGetUpdateInfo(const ViewerState* state, PAPERVIEW_UPDATE_INFO* info);

void ditherBayer(unsigned char* buf, int width, int height, int stride, int skipMitigation);
void ditherBayer4bit(unsigned char* buf, int width, int height, int stride, int skipMitigation);
void ditherSierraLite(unsigned char* buf, int width, int height);
void ditherSierraLite4bit(unsigned char* buf, int width, int height);
void ditherBayerWithZizaMapping(unsigned char* buf, int width, int height);
void* memcpyPrefetch(void* destination, const void* source, size_t length);

#ifdef __cplusplus
}
#endif

#endif /* PAPERVIEW_H */
