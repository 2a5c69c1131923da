/* Requests to the performance daemon: performance modes and processor frequency boosts. */
#ifndef PERFUTILS_H
#define PERFUTILS_H

#ifdef __cplusplus
#include <string>

namespace perfutils {
int startPerfMode(const std::string& name);
int stopPerfMode(const std::string& name);
int bumpUpCpuFrequency(const std::string& name, unsigned value);
}  // namespace perfutils

extern "C" {
#endif

/* 0 when the request was written, -1 for an empty name or a failed write. */
int perfutils_start_perf_mode(const char* name);
int perfutils_stop_perf_mode(const char* name);
int perfutils_bump_up_cpu_frequency(const char* name, int value);

#ifdef __cplusplus
}
#endif

#endif /* PERFUTILS_H */
