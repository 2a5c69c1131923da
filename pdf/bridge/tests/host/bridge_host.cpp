// The reading application's symbols for the test programs: its timer and memory cap.
#include <glib.h>

#include <cstdint>

GTimer* timer = nullptr;
int32_t g_memoryLimit = 262144;  // KiB
