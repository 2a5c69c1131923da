// Log lines of the modem layer ("vlib") and the hex printer's helpers, shared by its sources.
#pragma once

#include <stdint.h>
#include <syslog.h>

namespace wanmodem {

// Writes one line at the given syslog priority; the format is the line as the library writes it.
void vlog(int priority, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes a debug line when `category` shares a bit with gVesklibLogMask.
void vlogDebug(uint32_t category, const char* format, ...) __attribute__((format(printf, 2, 3)));

bool vlogEnabled(uint32_t category);

}  // namespace wanmodem

#define VLOG_E(...) ::wanmodem::vlog(LOG_ERR, __VA_ARGS__)
#define VLOG_W(...) ::wanmodem::vlog(LOG_WARNING, __VA_ARGS__)
#define VLOG_I(...) ::wanmodem::vlog(LOG_INFO, __VA_ARGS__)
