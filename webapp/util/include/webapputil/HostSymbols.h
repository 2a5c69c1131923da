// What the web-application runtime process defines for the framework libraries: its
// application id and the process log mask word. The libraries resolve both in the process.
#pragma once

#include <stdint.h>

extern "C" {
extern const char* APP_ID;
extern uint32_t g_vexo33_log_mask;
}
