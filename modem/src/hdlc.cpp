// HDLC-like framing: the encoder, the streaming decoder with its cookie and the one-shot decoder.
#include "wanmodem/hdlc.h"

#include "vlib_log.h"

namespace {

constexpr uint8_t kFlag = 0x7E;
constexpr uint8_t kEscape = 0x7D;
constexpr uint8_t kEscapeXor = 0x20;
constexpr uint16_t kCrcPreset = 0xFFFF;
constexpr uint16_t kGoodResidue = 0x0F47;  // one's complement of the good register 0xF0B8

// Folds in one byte, using the register's low byte as table index. Encoder and decoders share it,
// so their check values agree.
inline uint16_t crcStep(uint16_t crc, uint8_t b) {
    return static_cast<uint16_t>(sCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8));
}

// Both special bytes must be hidden: 0x7E goes out as 7D 5E and 0x7D as 7D 5D.
inline bool needsEscape(uint8_t b) {
    return b == kFlag || b == kEscape;
}

// Writes one byte, escaped when needed; false when the capacity is short.
inline bool putEscaped(uint8_t b, uint8_t* out, int32_t cap, int32_t& pos) {
    if (needsEscape(b)) {
        // Both bytes must fit before the first is written, so an escape is never left without its
        // partner.
        if (cap - pos < 2) return false;
        out[pos++] = kEscape;
        out[pos++] = static_cast<uint8_t>(b ^ kEscapeXor);
        return true;
    }
    if (cap - pos < 1) return false;
    out[pos++] = b;
    return true;
}

int encodeShortage(int32_t remaining, int32_t cap) {
    VLOG_E("E vlib:oos:length=%d,outLength=%d:hldc_encode ran out of buffer space\n", remaining,
           cap);
    return -1;
}

}  // namespace

extern "C" {

const uint16_t sCrcTable[256] = {
    0x0000, 0x1189, 0x2312, 0x329B, 0x4624, 0x57AD, 0x6536, 0x74BF, 0x8C48, 0x9DC1, 0xAF5A, 0xBED3,
    0xCA6C, 0xDBE5, 0xE97E, 0xF8F7, 0x1081, 0x0108, 0x3393, 0x221A, 0x56A5, 0x472C, 0x75B7, 0x643E,
    0x9CC9, 0x8D40, 0xBFDB, 0xAE52, 0xDAED, 0xCB64, 0xF9FF, 0xE876, 0x2102, 0x308B, 0x0210, 0x1399,
    0x6726, 0x76AF, 0x4434, 0x55BD, 0xAD4A, 0xBCC3, 0x8E58, 0x9FD1, 0xEB6E, 0xFAE7, 0xC87C, 0xD9F5,
    0x3183, 0x200A, 0x1291, 0x0318, 0x77A7, 0x662E, 0x54B5, 0x453C, 0xBDCB, 0xAC42, 0x9ED9, 0x8F50,
    0xFBEF, 0xEA66, 0xD8FD, 0xC974, 0x4204, 0x538D, 0x6116, 0x709F, 0x0420, 0x15A9, 0x2732, 0x36BB,
    0xCE4C, 0xDFC5, 0xED5E, 0xFCD7, 0x8868, 0x99E1, 0xAB7A, 0xBAF3, 0x5285, 0x430C, 0x7197, 0x601E,
    0x14A1, 0x0528, 0x37B3, 0x263A, 0xDECD, 0xCF44, 0xFDDF, 0xEC56, 0x98E9, 0x8960, 0xBBFB, 0xAA72,
    0x6306, 0x728F, 0x4014, 0x519D, 0x2522, 0x34AB, 0x0630, 0x17B9, 0xEF4E, 0xFEC7, 0xCC5C, 0xDDD5,
    0xA96A, 0xB8E3, 0x8A78, 0x9BF1, 0x7387, 0x620E, 0x5095, 0x411C, 0x35A3, 0x242A, 0x16B1, 0x0738,
    0xFFCF, 0xEE46, 0xDCDD, 0xCD54, 0xB9EB, 0xA862, 0x9AF9, 0x8B70, 0x8408, 0x9581, 0xA71A, 0xB693,
    0xC22C, 0xD3A5, 0xE13E, 0xF0B7, 0x0840, 0x19C9, 0x2B52, 0x3ADB, 0x4E64, 0x5FED, 0x6D76, 0x7CFF,
    0x9489, 0x8500, 0xB79B, 0xA612, 0xD2AD, 0xC324, 0xF1BF, 0xE036, 0x18C1, 0x0948, 0x3BD3, 0x2A5A,
    0x5EE5, 0x4F6C, 0x7DF7, 0x6C7E, 0xA50A, 0xB483, 0x8618, 0x9791, 0xE32E, 0xF2A7, 0xC03C, 0xD1B5,
    0x2942, 0x38CB, 0x0A50, 0x1BD9, 0x6F66, 0x7EEF, 0x4C74, 0x5DFD, 0xB58B, 0xA402, 0x9699, 0x8710,
    0xF3AF, 0xE226, 0xD0BD, 0xC134, 0x39C3, 0x284A, 0x1AD1, 0x0B58, 0x7FE7, 0x6E6E, 0x5CF5, 0x4D7C,
    0xC60C, 0xD785, 0xE51E, 0xF497, 0x8028, 0x91A1, 0xA33A, 0xB2B3, 0x4A44, 0x5BCD, 0x6956, 0x78DF,
    0x0C60, 0x1DE9, 0x2F72, 0x3EFB, 0xD68D, 0xC704, 0xF59F, 0xE416, 0x90A9, 0x8120, 0xB3BB, 0xA232,
    0x5AC5, 0x4B4C, 0x79D7, 0x685E, 0x1CE1, 0x0D68, 0x3FF3, 0x2E7A, 0xE70E, 0xF687, 0xC41C, 0xD595,
    0xA12A, 0xB0A3, 0x8238, 0x93B1, 0x6B46, 0x7ACF, 0x4854, 0x59DD, 0x2D62, 0x3CEB, 0x0E70, 0x1FF9,
    0xF78F, 0xE606, 0xD49D, 0xC514, 0xB1AB, 0xA022, 0x92B9, 0x8330, 0x7BC7, 0x6A4E, 0x58D5, 0x495C,
    0x3DE3, 0x2C6A, 0x1EF1, 0x0F78,
};

// *out_len is the capacity on entry and the frame length on success; a failure leaves it
// unchanged. In the worst case each data and check byte is escaped, so 2 * in_len + 5 bytes are
// always enough. An empty input gives the frame 00 00 7E.
int hdlc_encode(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t* out_len) {
    if (!out_len || in_len < 0 || (in_len > 0 && !in) || !out) return -1;
    const int32_t cap = *out_len;
    int32_t pos = 0;
    uint16_t crc = kCrcPreset;
    for (int32_t i = 0; i < in_len; ++i) {
        const uint8_t b = in[i];
        // A full buffer also fails this test, and putEscaped then reports the shortage.
        if (!needsEscape(b) && pos < cap) {
            out[pos++] = b;  // the common case: one byte in, one byte out
        } else if (!putEscaped(b, out, cap, pos)) {
            return encodeShortage(in_len - i, cap);
        }
        // The check value covers the plain bytes, not the escaped ones; the decoders likewise undo
        // the escape first.
        crc = crcStep(crc, b);
    }
    crc = static_cast<uint16_t>(~crc);
    // The complemented check value goes low byte first and may need escapes itself. One more byte
    // must remain for the closing flag.
    if (!putEscaped(static_cast<uint8_t>(crc & 0xFF), out, cap, pos) ||
        !putEscaped(static_cast<uint8_t>(crc >> 8), out, cap, pos) || cap - pos < 1) {
        return encodeShortage(0, cap);
    }
    out[pos++] = kFlag;
    *out_len = pos;
    return 0;
}

// Must run before the first decode call. The idle state it sets lets a leading flag pass as an
// empty frame instead of a checksum error.
int hdlc_init_decode_cookie(hdlc_decode_cookie* cookie) {
    if (!cookie) return HDLC_NULL_COOKIE;
    cookie->crc = kCrcPreset;
    cookie->state = HDLC_STATE_IDLE;
    return 0;
}

// Decodes up to the first flag or the end of the input. On return *in_len is the number of bytes
// consumed and *out_len the number produced by this call, so the caller passes the unread rest
// again for the next frame. HDLC_MORE means the frame goes on in the next call.
int hdlc_decode_with_cookie(const uint8_t* in, int32_t* in_len, uint8_t* out, int32_t* out_len,
                            hdlc_decode_cookie* cookie) {
    if (!cookie) return HDLC_NULL_COOKIE;
    if (!in_len || !out_len) return HDLC_MORE;
    // A null buffer counts as length zero, so it is never touched.
    const int32_t avail = in ? *in_len : 0;
    const int32_t cap = out ? *out_len : 0;
    uint16_t crc = cookie->crc;
    uint16_t state = cookie->state;
    int32_t i = 0;
    int32_t produced = 0;
    int result = HDLC_MORE;
    while (i < avail) {
        const uint8_t b = in[i++];
        // The rest of a frame that did not fit is skipped up to its flag. Only then is the
        // overflow reported, so the next call starts on a frame boundary.
        if (state == HDLC_STATE_OVERFLOW) {
            if (b == kFlag) {
                result = HDLC_OVERFLOW;
                break;
            }
            continue;
        }
        // Tested before the flag and the escape: the byte after an escape is data whatever its
        // value. The state is kept in the cookie, so the pair may be split between two calls.
        if (state == HDLC_STATE_ESCAPE) {
            if (produced >= cap) {
                state = HDLC_STATE_OVERFLOW;
                continue;
            }
            const uint8_t v = static_cast<uint8_t>(b ^ kEscapeXor);
            out[produced++] = v;
            crc = crcStep(crc, v);
            state = HDLC_STATE_IN_FRAME;
            continue;
        }
        if (b == kEscape) {
            state = HDLC_STATE_ESCAPE;
            continue;
        }
        // The register has run over the check bytes too, so a good frame ends in a fixed value.
        // For 00 00 7E it goes from 0xFFFF to 0x0F87 to 0xF0B8, whose complement is 0x0F47.
        if (b == kFlag) {
            if (state == HDLC_STATE_IDLE) {
                result = HDLC_OK;
            } else if (static_cast<uint16_t>(~crc) != kGoodResidue) {
                result = HDLC_BAD_CRC;
            } else {
                // The check bytes may have been produced by earlier calls of the same frame.
                produced -= 2;
                // If only the last check byte and the flag came in this call, the count is 1 - 2 =
                // -1. Summed over the calls, the counts still give the frame's data length.
                result = HDLC_OK;
            }
            break;
        }
        if (produced >= cap) {
            state = HDLC_STATE_OVERFLOW;
            continue;
        }
        out[produced++] = b;
        crc = crcStep(crc, b);
        state = HDLC_STATE_IN_FRAME;
    }
    // A finished frame, good or bad, starts the check value afresh. An unfinished one keeps its
    // register and state for the next call.
    if (result != HDLC_MORE) {
        crc = kCrcPreset;
        state = HDLC_STATE_IN_FRAME;
    }
    cookie->crc = crc;
    cookie->state = state;
    *in_len = i;
    *out_len = produced;
    return result;
}

// Decodes in place, which works because the write index never passes the read index. *len changes
// only on HDLC_OK; after another result the buffer's contents may already be partly overwritten.
int hdlc_decode(uint8_t* buf, int32_t* len) {
    if (!buf || !len) return HDLC_MORE;
    const int32_t n = *len;
    uint16_t crc = kCrcPreset;
    int32_t w = 0;
    for (int32_t r = 0; r < n; ++r) {
        uint8_t b = buf[r];
        if (b == kFlag) {
            // A flag as the first byte is an empty frame and has no check bytes to test.
            if (r == 0) {
                *len = 0;
                return HDLC_OK;
            }
            if (static_cast<uint16_t>(~crc) != kGoodResidue) return HDLC_BAD_CRC;
            *len = w >= 2 ? w - 2 : 0;
            return HDLC_OK;
        }
        if (b == kEscape) {
            // The input ended between an escape and its byte.
            if (++r >= n) return HDLC_MORE;
            b = static_cast<uint8_t>(buf[r] ^ kEscapeXor);
        }
        buf[w++] = b;
        crc = crcStep(crc, b);
    }
    // No flag was found, so the frame is incomplete.
    return HDLC_MORE;
}

}  // extern "C"
