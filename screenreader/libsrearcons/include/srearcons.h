/* Screen-reader sound cues, played one at a time on a player thread. */
#ifndef SREARCONS_H
#define SREARCONS_H

#include <pthread.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    EARCON_ITEM_SELECT = 0,
    EARCON_NO_NEXT_ITEM = 1,
    EARCON_EMPTY_AREA = 2,
    EARCON_ITEM_ACTIVATE = 3,
    EARCON_ALERT = 4,
    EARCON_SCREEN_READER_ON = 5,
    EARCON_LOADING_COMPLETE = 6,
    EARCON_LOADING_LOOP = 7
};

/* Guards the player state. */
extern pthread_mutex_t earcon_mutex;

void earcon_init(void);
int earcon_enqueue(int code, unsigned char repeat);
int processLoadingEarcon(int mode);
void earcon_deinit(void);

#ifdef __cplusplus
}
#endif

#endif /* SREARCONS_H */
