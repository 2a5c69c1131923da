// Log lines of the script host: GLib logging without a domain; failures as
// "<event> : <text> : <parameters>".
#pragma once

#include <glib.h>

#define JSH_DEBUG(format, ...) g_log(nullptr, G_LOG_LEVEL_DEBUG, format, ##__VA_ARGS__)
#define JSH_MESSAGE(format, ...) g_log(nullptr, G_LOG_LEVEL_MESSAGE, format, ##__VA_ARGS__)
#define JSH_WARN_TEXT(text) g_log(nullptr, G_LOG_LEVEL_WARNING, "%s", text)
#define JSH_WARN(event, text, params, ...) \
    g_log(nullptr, G_LOG_LEVEL_WARNING, event " : " text " : " params, ##__VA_ARGS__)
#define JSH_CRIT(event, text, params, ...) \
    g_log(nullptr, G_LOG_LEVEL_CRITICAL, event " : " text " : " params, ##__VA_ARGS__)
