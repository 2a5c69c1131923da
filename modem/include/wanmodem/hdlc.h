/* HDLC-like framing of the modem's diagnostic port: escaping, CRC-16/X.25 and the decoders. */
#ifndef WANMODEM_HDLC_H
#define WANMODEM_HDLC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Streaming decoder state, owned by the caller. */
typedef struct hdlc_decode_cookie {
    uint16_t crc;   /* running CRC register */
    uint16_t state; /* HDLC_STATE_* */
} hdlc_decode_cookie;

enum {
    HDLC_STATE_IDLE = 0,
    HDLC_STATE_IN_FRAME = 1,
    HDLC_STATE_ESCAPE = 2,
    HDLC_STATE_OVERFLOW = 3
};

/* Results of the decoders. */
enum { HDLC_OK = 0, HDLC_MORE = 1, HDLC_OVERFLOW = 2, HDLC_BAD_CRC = 3, HDLC_NULL_COOKIE = 4 };

/* FCS lookup table of RFC 1662 (reflected polynomial 0x8408). */
extern const uint16_t sCrcTable[256];

/* Frames `in`; *out_len holds the capacity on entry and the bytes written on success. 0 or -1. */
int hdlc_encode(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t* out_len);

int hdlc_init_decode_cookie(hdlc_decode_cookie* cookie);

/* Feeds bytes; *in_len / *out_len are available / capacity on entry, consumed / produced on return.
 */
int hdlc_decode_with_cookie(const uint8_t* in, int32_t* in_len, uint8_t* out, int32_t* out_len,
                            hdlc_decode_cookie* cookie);

/* Decodes one frame in place at the start of `buf`. */
int hdlc_decode(uint8_t* buf, int32_t* len);

#ifdef __cplusplus
}
#endif

#endif
