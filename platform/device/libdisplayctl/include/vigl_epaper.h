/* The e-paper back end: its update record, damage queue and exported entry points. */
#ifndef VIGL_EPAPER_H
#define VIGL_EPAPER_H

#include <pthread.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The driver's 72-byte update request followed by the library's own fields. */
typedef struct UPDATE_AREA {
    uint32_t top;
    uint32_t left;
    uint32_t width;
    uint32_t height;
    uint32_t waveform;    /* 257: the driver chooses */
    uint32_t update_mode; /* 0 partial, 1 full */
    uint32_t marker;      /* in the accumulated area: the accumulated pixel count */
    uint32_t prefbw;
    uint32_t prefgray;
    int32_t temp;
    uint32_t flags;
    uint32_t alt_addr;
    uint32_t alt_width;
    uint32_t alt_height;
    uint32_t alt_top;
    uint32_t alt_left;
    uint32_t alt_rwidth;
    uint32_t alt_rheight;
    int32_t flash_mode;  /* requested FLASH_MODE, 0 none */
    uint32_t area_flags; /* wipe flags; fast-mode flags in the fast area */
    uint8_t restore_pdd;
    uint8_t wait_complete;
    uint8_t pad[2];
} UPDATE_AREA;

/* One queued damage rectangle. */
typedef struct vigl_display_rect {
    int32_t top;
    int32_t left;
    int32_t width;
    int32_t height;
} vigl_display_rect;

typedef struct vigl_rect_node {
    vigl_display_rect rect;
    struct vigl_rect_node* next;
} vigl_rect_node;

typedef struct vigl_display_rect_queue {
    uint32_t valid;
    pthread_mutex_t lock;
    pthread_cond_t cond;
    int32_t count;
    vigl_rect_node* head;
    vigl_rect_node* tail;
} vigl_display_rect_queue;

int32_t vigl_display_rect_queue_init(vigl_display_rect_queue* queue);
void vigl_display_rect_queue_deinit(vigl_display_rect_queue* queue);
int32_t vigl_display_rect_queue_enqueue(vigl_display_rect_queue* queue,
                                        const vigl_display_rect* rect);
int32_t vigl_display_rect_queue_dequeue(vigl_display_rect_queue* queue, vigl_display_rect* rect);
int32_t vigl_display_rect_queue_size(vigl_display_rect_queue* queue);

extern const int32_t defaultAnimationCurveDef[15];

int32_t vigl_display_update_queue_init(void);
void* vigl_display_update_queue_deinit(void* pointer);
int32_t prv_display_ziza_v2_wait_for_completion_thread(void);
int32_t _update_fast_mode_flag_to_driver(int32_t flags);

#ifdef __cplusplus
}
#endif

#endif /* VIGL_EPAPER_H */
