/* Serial packet I/O: owns the diagnostic port and the reader thread that decodes its frames. */
#ifndef WANMODEM_PKTIO_H
#define WANMODEM_PKTIO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* handler(decoded packet, length, argument), called on the reader thread. */
typedef void (*pktio_packet_handler)(uint8_t* packet, int32_t length, void* arg);
typedef void (*pktio_shutdown_callback)(void* arg);

int pktio_init(const char* device_path, pktio_packet_handler handler, void* arg);
void pktio_set_shutdown_callback(pktio_shutdown_callback callback, void* arg);
int pktio_send_packet(const uint8_t* packet, int32_t length);
int pktio_send_raw_packet(const uint8_t* bytes, int32_t length);
int pktio_send_end_of_packet_char(void);
void pktio_shutdown(void);

#ifdef __cplusplus
}
#endif

#endif
