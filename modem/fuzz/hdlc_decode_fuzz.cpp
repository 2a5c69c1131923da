// Fuzzes the streaming and one-shot frame decoders with bytes fed in varying pieces.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "wanmodem/hdlc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte sets the piece size, 1 to 17, and is still decoded as data: 126 % 17 is 7, so
    // a leading 126 gives pieces of 8 bytes.
    const size_t step = 1 + data[0] % 17;
    // The output holds 1 to 64 bytes, small enough for ordinary inputs to reach the overflow path.
    // A one-byte input uses its only byte for both settings.
    const int32_t cap = 1 + data[size > 1 ? 1 : 0] % 64;
    hdlc_decode_cookie cookie;
    hdlc_init_decode_cookie(&cookie);
    std::vector<uint8_t> out(static_cast<size_t>(cap));
    int32_t produced = 0;
    for (size_t at = 0; at < size; at += step) {
        const size_t piece = size - at < step ? size - at : step;
        size_t used = 0;
        // One piece may hold several frame ends, so decoding resumes after the bytes already
        // consumed.
        while (used < piece) {
            int32_t in_len = static_cast<int32_t>(piece - used);
            int32_t out_len = cap - produced;
            const int rc = hdlc_decode_with_cookie(data + at + used, &in_len, out.data() + produced,
                                                   &out_len, &cookie);
            used += static_cast<size_t>(in_len);
            produced += out_len;
            // On HDLC_MORE the cookie and the partial output carry over into the next piece; any
            // other result starts a new frame with both reset.
            if (rc == HDLC_MORE) break;
            produced = 0;
            hdlc_init_decode_cookie(&cookie);
        }
    }
    std::vector<uint8_t> copy(data, data + size);
    int32_t len = static_cast<int32_t>(size);
    hdlc_decode(copy.data(), &len);
    std::vector<uint8_t> framed(size * 2 + 3);
    int32_t framed_len = static_cast<int32_t>(framed.size());
    // When the frame does not fit, encoding returns -1 and the round-trip check is skipped.
    if (hdlc_encode(data, static_cast<int32_t>(size), framed.data(), &framed_len) == 0) {
        len = framed_len;
        if (hdlc_decode(framed.data(), &len) != HDLC_OK || len != static_cast<int32_t>(size) ||
            memcmp(framed.data(), data, size) != 0) {
            __builtin_trap();  // a frame of ours must decode back to its packet
        }
    }
    return 0;
}
