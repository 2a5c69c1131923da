/* What a new screen or dialog is: its title, description and help text, spoken once. */
#ifndef SRVIEWHEADER_H
#define SRVIEWHEADER_H

#include <stdint.h>

#include "srevents.h"
#include "srwidgets.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ViewState {
    char* name;
    char* description;
    int32_t pageId;
    int32_t speechCallbackId;
} ViewState;

extern ViewState viewState;

int processEventForViewHeader(const ScreenReaderEvent* event, int layoutKind);
int32_t getViewHeaderSpeechCallbackId(void);
void resetViewHeaderSpeechCallback(void);
AccessibleWidget* getHeaderWidgetForLayout(int layoutKind);

#ifdef __cplusplus
}
#endif

#endif /* SRVIEWHEADER_H */
