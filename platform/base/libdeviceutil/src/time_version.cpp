// Time-span arithmetic and the library's version record.
#include <stdio.h>

#include "deviceutil.h"

#ifndef DEVICEUTIL_SYSTEM
#define DEVICEUTIL_SYSTEM "Linux"
#endif
#ifndef DEVICEUTIL_TARGET
#define DEVICEUTIL_TARGET "unknown"
#endif
#ifndef DEVICEUTIL_BUILD_USER
#define DEVICEUTIL_BUILD_USER "unknown"
#endif
#ifndef DEVICEUTIL_BUILD_HOST
#define DEVICEUTIL_BUILD_HOST "unknown"
#endif

extern "C" int compareTimeSpec(struct timespec first, struct timespec second) {
    if (first.tv_sec != second.tv_sec) return first.tv_sec > second.tv_sec ? 1 : -1;
    if (first.tv_nsec != second.tv_nsec) return first.tv_nsec > second.tv_nsec ? 1 : -1;
    return 0;
}

extern "C" int64_t computeTimeInMillis(struct timespec time) {
    return static_cast<int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

extern "C" int32_t computeTimeDifferenceInMillis(struct timespec later, struct timespec earlier) {
    if (compareTimeSpec(later, earlier) <= 0) return 0;
    struct timespec diff;
    diff.tv_sec = later.tv_sec - earlier.tv_sec;
    diff.tv_nsec = later.tv_nsec - earlier.tv_nsec;
    if (later.tv_nsec < earlier.tv_nsec) {
        diff.tv_sec -= 1;
        diff.tv_nsec += 1000000000L;
    }
    if (diff.tv_sec > 2147483) return -1;
    return static_cast<int32_t>(computeTimeInMillis(diff));
}

extern "C" void vexo33_version_print(void) {
    printf("1.0 (%s)\n", DEVICEUTIL_SYSTEM);
    printf("%s %s", __DATE__, __TIME__);
    printf(" for %s", DEVICEUTIL_TARGET);
    printf(" by gcc version %d.%d.%d", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__);
    printf(" (%s@%s)\n", DEVICEUTIL_BUILD_USER, DEVICEUTIL_BUILD_HOST);
}

extern "C" int vexo33_version_getmajor(void) {
    return 1;
}
extern "C" int vexo33_version_getminor(void) {
    return 0;
}
extern "C" const char* vexo33_version_getversion(void) {
    return "v1.0";
}
