/* Screen-reader gestures and key events sent to the window manager. */
#ifndef SRGESTURES_H
#define SRGESTURES_H

#ifdef __cplusplus
extern "C" {
#endif

int mapGestureType(int type);
void ExecuteCompositeGesture(int type, int x1, int y1, int x2, int y2, unsigned char cue);
void ExecuteGesture(int type, int x, int y);
void constructAndSendGesture(int type, int x, int y, unsigned char cue);
void ExecuteGestureOnWidget(int type, int x, int y, int width, int height);
void sendKeyEvent(int a, int b, int c, int d);

#ifdef __cplusplus
}
#endif

#endif /* SRGESTURES_H */
