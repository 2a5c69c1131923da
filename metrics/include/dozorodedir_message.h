/* The diagnostic log of the metrics request interface: levelled lines to the console or syslog. */
#ifndef DOZORODEDIR_MESSAGE_H
#define DOZORODEDIR_MESSAGE_H

#include <glib.h>
#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 0 highlighted information, 1 error, 2 warning, 3 information, 4 debug; others are clamped. */
typedef int MSG_T;

/* The hosting program's timer for the elapsed seconds of each line; may be null. */
extern GTimer* timer;

void dozorodedir_message(MSG_T level, const char* tag, const char* format, ...) G_GNUC_PRINTF(3, 4);
void dozorodedir_message_v(MSG_T level, const char* tag, const char* format, va_list args);
void dozorodedir_message_set_level(MSG_T level);
void dozorodedir_message_2_log(int on);

#ifdef __cplusplus
}
#endif

#endif
