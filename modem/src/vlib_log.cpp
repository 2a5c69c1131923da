// The modem layer's log writer, its debug mask and the hex printer of packets.
#include <stdarg.h>
#include <stdio.h>

#include <atomic>

#include "vlib_log.h"
#include "wanmodem/vepkt.h"

extern "C" {
uint32_t gVesklibLogMask = 0;
}

namespace wanmodem {

namespace {
uint32_t currentMask() {
    return __atomic_load_n(&gVesklibLogMask, __ATOMIC_RELAXED);
}
}  // namespace

void vlog(int priority, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsyslog(priority, format, args);
    va_end(args);
}

bool vlogEnabled(uint32_t category) {
    return (currentMask() & category) != 0;
}

void vlogDebug(uint32_t category, const char* format, ...) {
    if (!vlogEnabled(category)) return;
    va_list args;
    va_start(args, format);
    vsyslog(LOG_DEBUG, format, args);
    va_end(args);
}

}  // namespace wanmodem

extern "C" {

void vesklib_log_set_log_mask(uint32_t mask) {
    __atomic_store_n(&gVesklibLogMask, mask, __ATOMIC_RELAXED);
}

void vesklib_log_debug_print_packet(uint32_t category, const uint8_t* bytes, int32_t length) {
    if (!wanmodem::vlogEnabled(category) || !bytes || length <= 0) return;
    for (int32_t off = 0; off < length; off += 16) {
        char line[16 * 3 + 1];
        int used = 0;
        for (int32_t k = off; k < length && k < off + 16; ++k) {
            used += snprintf(line + used, sizeof line - static_cast<size_t>(used),
                             k == off ? "%02x" : " %02x", bytes[k]);
        }
        syslog(LOG_DEBUG, "%s", line);
    }
}

}  // extern "C"
