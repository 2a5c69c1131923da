// Process-wide chrome state: the enable state, the application in front and the widgetization flag.
#include "fluvan.h"

namespace {
int s_enableState = FLUVAN_ENABLE_FULL;
char* s_appId = nullptr;
}  // namespace

extern "C" {

volatile int32_t g_isWidgetizationDone = 0;

int getEnableState(void) {
    return s_enableState;
}
void setEnableState(int state) {
    s_enableState = state;
}

const char* getAppId(void) {
    return s_appId;
}

void setAppId(const char* appId) {
    char* copy = g_strdup(appId);
    g_free(s_appId);
    s_appId = copy;
}

}  // extern "C"
