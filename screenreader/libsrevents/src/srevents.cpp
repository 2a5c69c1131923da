// Copies of main-loop events kept with an outstanding widget query.
#include "srevents.h"

#include <cstdlib>

#include <plog.h>

extern "C" ScreenReaderEvent* cloneEvent(const ScreenReaderEvent* event) {
    if (!event) {
        plog_error("E asr:Event:cloneEvent:NULL event");
        return nullptr;
    }
    // Zeroed, so a kind without a copied payload carries no stale words.
    auto* copy = static_cast<ScreenReaderEvent*>(calloc(1, sizeof(ScreenReaderEvent)));
    if (!copy) {
        plog_error("E asr:Event:cloneEvent:NULL event");
        return nullptr;
    }
    copy->kind = event->kind;
    if (event->kind == SR_EVENT_DAMAGE)
        copy->damage = event->damage;
    else if (event->kind == SR_EVENT_HOST)
        copy->host = event->host;
    return copy;
}
