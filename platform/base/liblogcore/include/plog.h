/* Logging library: the process log mask, its level names, the logLevel and logMask messaging
 * properties, the level files, a wall-clock profiler, symbolic errno and signal names, and the
 * printf conversions that keep personal strings out of the log. */
#ifndef PLOG_H
#define PLOG_H

#include <printf.h>
#include <stdint.h>
#include <stdio.h>
#include <syslog.h>

#include <sipc.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bits of a log mask. */
#define PLOG_PERSISTENT 0x80000000u
#define PLOG_CRIT 0x4000000u
#define PLOG_ERROR 0x2000000u
#define PLOG_WARN 0x1000000u
#define PLOG_INFO 0x800000u
#define PLOG_DEBUG(n) (0x8000u >> (n)) /* n = 0 (least verbose) to 9 */
#define PLOG_PERF 0x20u
#define PLOG_VERBOSE_BITS 0xfffeu
#define PLOG_INFO_LEVEL 0xfff0000u /* the mask a host starts with */

/* The process's mask word, defined by the host program; this library's definition gives way to
 * the host's. */
extern uint32_t g_vexo33_log_mask;

/* One entry of the level table; the table ends with an entry without a name. */
typedef struct LevelMaskEntry {
    const char* name;
    uint32_t mask;
} LevelMaskEntry;
extern const LevelMaskEntry level_mask_map[];

/* Called with the new mask after every change made through the properties. */
typedef void (*PlogMaskChangedCallback)(uint32_t mask);

/* Registers "logLevel" and "logMask" on the handle over the mask word, then reads the
 * service's level file into it. 0 on success, 1 when a registration fails. */
int PlogInitLogProperties(SipcHandleStruct* handle, uint32_t* mask);
void PlogSetMaskedChangedCallback(PlogMaskChangedCallback callback);
/* Writes the mask to the service's level file. */
void update_logLevel_configfile(const char* service, uint32_t mask);

/* Profiling records. */
typedef struct LogProfileSlot {
    const char* name; /* kept, not copied */
    long seconds;
    long microseconds;
} LogProfileSlot;

typedef struct LogProfile {
    const char* name; /* kept, not copied; may be null */
    LogProfileSlot** slots;
    int last;      /* index of the last slot opened, -1 when none */
    int allocated; /* entries of slots */
} LogProfile;

typedef void (*LogProfilePrintFn)(const char* component, const char* slot, int32_t elapsed,
                                  const char* tag);

int LogProfileInit(const char* name, LogProfile** record);
int LogProfileStart(const char* slotName, int* index, LogProfile** record);
int LogProfileMark(int index, LogProfile** record);
int32_t LogProfileDump(int index, const char* tag, LogProfile** record, LogProfilePrintFn print);
int LogProfileTearDown(LogProfile** record);

/* Constant texts for numbers; never null. */
const char* plog_errno_name(int value);
const char* plog_h_errno_name(int value);
const char* plog_signal_name(int value);

/* printf conversions O (the whole string) and P (first and last character) for personal
 * strings; a host registers them with register_printf_specifier. */
int _printf_obfuscate(FILE* stream, const struct printf_info* info, const void* const* args)
    __attribute__((weak));
int _printf_partial_obfuscate(FILE* stream, const struct printf_info* info, const void* const* args)
    __attribute__((weak));
int _printf_arg_info_size(const struct printf_info* info, size_t n, int* argtypes, int* size)
    __attribute__((weak));

#ifdef __cplusplus
}
#endif

/* Log lines: "<letter> component:event:key=value,...:text", made only when the bit is on. */
#define PLOG_LINE(word, bit, priority, letter, format, ...)                       \
    do {                                                                          \
        if ((word) & (bit)) syslog((priority), letter " " format, ##__VA_ARGS__); \
    } while (0)

#define plog_crit(format, ...) \
    PLOG_LINE(g_vexo33_log_mask, PLOG_CRIT, LOG_EMERG, "C", format, ##__VA_ARGS__)
#define plog_error(format, ...) \
    PLOG_LINE(g_vexo33_log_mask, PLOG_ERROR, LOG_ERR, "E", format, ##__VA_ARGS__)
#define plog_warn(format, ...) \
    PLOG_LINE(g_vexo33_log_mask, PLOG_WARN, LOG_WARNING, "W", format, ##__VA_ARGS__)
#define plog_info(format, ...) \
    PLOG_LINE(g_vexo33_log_mask, PLOG_INFO, LOG_NOTICE, "I", format, ##__VA_ARGS__)
#define plog_debug(n, format, ...) \
    PLOG_LINE(g_vexo33_log_mask, PLOG_DEBUG(n), LOG_DEBUG, "D", format, ##__VA_ARGS__)
#define plog_perf(format, ...) \
    PLOG_LINE(g_vexo33_log_mask, PLOG_PERF, LOG_DEBUG, "P", format, ##__VA_ARGS__)

#endif /* PLOG_H */
