/* Screen-reader highlight flashes on the e-paper display. */
#ifndef SRFLASH_H
#define SRFLASH_H

#ifdef __cplusplus
extern "C" {
#endif

enum { FLASH_FULL_SCREEN = 13, FLASH_PARTIAL_FULL_SCREEN = 3, FLASH_HIGHLIGHT = 8 };

void flashRectangle(int x, int y, int width, int height, int kind);
void flashFullScreen(void);
void partiallyFlashFullScreen(void);
void selectRectangle(int x, int y, int width, int height);
int onGestureEnd(void);
void refreshScreen(void);
void clearFlashTimer(void);
void resetFlashRectangle(void);

#ifdef __cplusplus
}
#endif

#endif /* SRFLASH_H */
