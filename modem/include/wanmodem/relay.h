/* Diagnostic relay: passes raw frames between a second serial port and the modem. */
#ifndef WANMODEM_RELAY_H
#define WANMODEM_RELAY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int relay_start(const char* port_path);
int relay_stop(void);
int diag_send_to_relay(const uint8_t* bytes, int32_t length);

#ifdef __cplusplus
}
#endif

#endif
