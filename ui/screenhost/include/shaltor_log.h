/* Log lines of the screen-module host and its modules, under the screen process's mask word. */
#ifndef SHALTOR_LOG_H
#define SHALTOR_LOG_H

#include <stdint.h>
#include <syslog.h>

#ifdef __cplusplus
extern "C" {
#endif
extern uint32_t g_shaltor_plog_mask;
#ifdef __cplusplus
}
#endif

/* An expression, so it can stand before a result in a comma expression. */
#define SHALTOR_LOG(bit, priority, letter, format, ...) \
    ((g_shaltor_plog_mask & (bit)) ? syslog((priority), letter " " format, ##__VA_ARGS__) : (void)0)

#define sh_error(format, ...) SHALTOR_LOG(0x2000000u, LOG_ERR, "E", format, ##__VA_ARGS__)
#define sh_warn(format, ...) SHALTOR_LOG(0x1000000u, LOG_WARNING, "W", format, ##__VA_ARGS__)
#define sh_info(format, ...) SHALTOR_LOG(0x800000u, LOG_NOTICE, "I", format, ##__VA_ARGS__)
#define sh_debug(format, ...) SHALTOR_LOG(0x8000u, LOG_DEBUG, "D", format, ##__VA_ARGS__)

/* "E <function>:BAD_ARGS::argument is not valid, require <condition>", then 22. */
#define SH_BAD_ARGS(condition) \
    (sh_error("%s:BAD_ARGS::argument is not valid, require %s", __func__, condition), 22)
/* The same line naming another function. */
#define SH_BAD_ARGS_IN(function, condition) \
    (sh_error("%s:BAD_ARGS::argument is not valid, require %s", function, condition), 22)
#define SH_REQUIRE(expr)                                \
    do {                                                \
        if (!(expr)) return SH_BAD_ARGS("(" #expr ")"); \
    } while (0)
#define SH_OOM(what) (sh_error("%s:OUT_OF_MEMORY::failed to allocate %s", __func__, what), 12)

#endif /* SHALTOR_LOG_H */
