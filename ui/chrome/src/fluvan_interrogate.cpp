// Interrogation requests from other services. Answering them is not built yet: requests are
// logged and released.
#include "fluvan.h"
#include "fluvan_internal.h"

extern "C" {

gboolean gtimercb_interrogateFluvan(gpointer json) {
    plog_warn("def:fluvan::interrogateFluvan is not supported by this build");
    cJSON_Delete(static_cast<cJSON*>(json));
    return FALSE;
}

gboolean gtimercb_interrogateFluvanHash(gpointer json) {
    plog_warn("def:fluvan::interrogateFluvanHash is not supported by this build");
    cJSON_Delete(static_cast<cJSON*>(json));
    return FALSE;
}

}  // extern "C"
