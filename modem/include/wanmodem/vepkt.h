/* Packet requests: request building, response matching, event and log dispatch. */
#ifndef WANMODEM_VEPKT_H
#define WANMODEM_VEPKT_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Results of the request functions. */
enum { VEPKT_OK = 0, VEPKT_TIMEOUT = 1, VEPKT_FAILED = 2, VEPKT_REJECTED = 3, VEPKT_TOO_LONG = 6 };

enum { VEPKT_MAX_GENERIC_PAYLOAD = 128 };

/* callback(event id or log code, payload length, payload), on the dispatch thread. */
typedef void (*vepkt_callback)(uint16_t id, uint16_t length, void* payload);
/* callback(response buffer, response payload, payload length) -> status, on the reader thread. */
typedef int (*vepkt_response_callback)(void* response, const uint8_t* payload, int32_t length);

extern uint32_t gVesklibLogMask;

/* The callback runs on the reader thread, which also decodes incoming frames, so a slow callback
   holds up the packets behind it. */
int vepkt_request_with_callback(const uint8_t* request, int32_t request_length, void* response,
                                int32_t expected_length, vepkt_response_callback callback);
int vepkt_request(const uint8_t* request, int32_t request_length, void* response,
                  int32_t expected_length);
int vepkt_request_vesk_generic(uint32_t command, const void* payload, int32_t payload_length,
                               void* response, int32_t expected_length,
                               vepkt_response_callback callback);

/* In these names the first number is the argument's width in bits, with 0 for no argument. A
   second number is the result's width; without one, the answer goes to resp, whose size is
   resp_len. */
int vepkt_request_0(uint8_t code, void* resp, int32_t resp_len);
int vepkt_request_8(uint8_t code, uint8_t arg, void* resp, int32_t resp_len);
int vepkt_request_16(uint8_t code, uint16_t arg, void* resp, int32_t resp_len);
/* No length is passed with out, so its type alone fixes the size of the result. */
int vepkt_request_0_8(uint8_t code, uint8_t* out);
int vepkt_request_0_16(uint8_t code, uint16_t* out);
int vepkt_request_8_8(uint8_t code, uint8_t arg, uint8_t* out);
int vepkt_request_8_16(uint8_t code, uint8_t arg, uint16_t* out);
int vepkt_request_16_8(uint8_t code, uint16_t arg, uint8_t* out);
int vepkt_request_16_16(uint8_t code, uint16_t arg, uint16_t* out);
/* The ext forms address a request by a subsystem byte and a 16-bit command instead of a single
   code byte; the width suffixes read as above. */
int vepkt_request_ext_0(uint8_t subsystem, uint16_t command, void* resp, int32_t resp_len);
int vepkt_request_ext_8(uint8_t subsystem, uint16_t command, uint8_t arg, void* resp,
                        int32_t resp_len);
int vepkt_request_ext_16(uint8_t subsystem, uint16_t command, uint16_t arg, void* resp,
                         int32_t resp_len);
int vepkt_request_ext_0_8(uint8_t subsystem, uint16_t command, uint8_t* out);
int vepkt_request_ext_0_16(uint8_t subsystem, uint16_t command, uint16_t* out);
int vepkt_request_ext_8_8(uint8_t subsystem, uint16_t command, uint8_t arg, uint8_t* out);
int vepkt_request_ext_8_16(uint8_t subsystem, uint16_t command, uint8_t arg, uint16_t* out);
int vepkt_request_ext_16_8(uint8_t subsystem, uint16_t command, uint16_t arg, uint8_t* out);
int vepkt_request_ext_16_16(uint8_t subsystem, uint16_t command, uint16_t arg, uint16_t* out);
int vepkt_request_vesk_0(uint32_t command, void* resp, int32_t resp_len);
/* The second 0 means that no result is handed back, which leaves the caller only the return
   status. */
int vepkt_request_vesk_0_0(uint32_t command);
/* The argument is a uint32_t here although the suffix says 8, so a value above 255 is not narrowed
   at the call as it would be for vepkt_request_8. */
int vepkt_request_vesk_8(uint32_t command, uint32_t arg, void* resp, int32_t resp_len);
int vepkt_request_vesk_8_0(uint32_t command, uint32_t arg);
int vepkt_request_vesk_16(uint32_t command, uint16_t arg, void* resp, int32_t resp_len);
int vepkt_request_vesk_16_0(uint32_t command, uint16_t arg);
int vepkt_request_vesk_0_8(uint32_t command, uint8_t* out);
int vepkt_request_vesk_0_16(uint32_t command, uint16_t* out);
int vepkt_request_vesk_8_8(uint32_t command, uint32_t arg, uint8_t* out);
int vepkt_request_vesk_8_16(uint32_t command, uint32_t arg, uint16_t* out);
int vepkt_request_vesk_16_8(uint32_t command, uint16_t arg, uint8_t* out);
int vepkt_request_vesk_16_16(uint32_t command, uint16_t arg, uint16_t* out);

/* The signature matches pktio_packet_handler, so this function can be given to pktio_init as its
   handler. The packet pointer is not const, so callers pass a buffer that may be written to. */
void vepkt_handle_packet(uint8_t* packet, int32_t length, void* arg);
int vepkt_init(void);
void vepkt_shutdown(void);
/* The table comes without a count, so a caller must know what extent the dispatcher expects. */
void vepkt_set_event_callbacks(const vepkt_callback* table);
void vepkt_set_log_callbacks(const vepkt_callback* table);
void vepkt_set_default_event_callback(vepkt_callback callback);
void vepkt_set_default_log_callback(vepkt_callback callback);
void vepkt_set_default_log_file(FILE* file);
/* Each successful acquire needs one release on every path, or the next sender waits on a mutex
   that nobody gives back. */
int vepkt_acquire_send_mutex(void);
int vepkt_release_send_mutex(void);

void vesklib_log_set_log_mask(uint32_t mask);
void vesklib_log_debug_print_packet(uint32_t category, const uint8_t* bytes, int32_t length);

#ifdef __cplusplus
}
#endif

#endif
