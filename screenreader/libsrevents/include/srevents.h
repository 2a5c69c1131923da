/* The screen reader's main-loop event record and its copy. */
#ifndef SREVENTS_H
#define SREVENTS_H

#include <stdint.h>

#include "srwidgets.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    SR_EVENT_DAMAGE = 0,
    SR_EVENT_PAUSED = 1,
    SR_EVENT_RESUMED = 2,
    SR_EVENT_HOST = 5,
    SR_EVENT_QUERY_RESPONSE = 7
};

typedef struct ScreenReaderEvent {
    int32_t kind;
    union {
        struct {
            uint32_t windowId;
            int32_t x;
            int32_t y;
            int32_t width;
            int32_t height;
        } damage;
        struct {
            uintptr_t words[3];
        } host;
        struct {
            uint32_t windowId;
            uint32_t requestId;
            struct ScreenReaderEvent* requestEvent;
            AccessibleWidgetList* accessible;
            AccessibleWidgetList* containers;
            AccessibleWidgetList* ignoreDamage;
        } query;
    };
} ScreenReaderEvent;

/* A new record (free it) with the kind and the payload of the kinds copied, or null. */
ScreenReaderEvent* cloneEvent(const ScreenReaderEvent* event);

#ifdef __cplusplus
}
#endif

#endif /* SREVENTS_H */
