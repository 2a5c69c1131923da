// Fixed-width request builders over vepkt_request: plain, subsystem and modem (subsystem 0) forms.
#include <string.h>

#include "vlib_log.h"
#include "wanmodem/vepkt.h"

namespace {

constexpr uint8_t kSubsysCode = 0x4B;
constexpr uint8_t kModemSubsystem = 0;

// A request under construction: the leading bytes and one optional argument.
struct Req {
    uint8_t bytes[8];
    int32_t len = 0;

    void u8(uint8_t v) { bytes[len++] = v; }
    void u16(uint16_t v) {
        bytes[len++] = static_cast<uint8_t>(v & 0xFF);
        bytes[len++] = static_cast<uint8_t>(v >> 8);
    }
};

Req plain(uint8_t code) {
    Req r;
    r.u8(code);
    return r;
}

Req ext(uint8_t subsystem, uint16_t command) {
    Req r;
    r.u8(kSubsysCode);
    r.u8(subsystem);
    r.u16(command);
    return r;
}

Req vesk(uint32_t command) {
    return ext(kModemSubsystem, static_cast<uint16_t>(command & 0xFFFF));
}

int send(const Req& r, void* resp, int32_t len) {
    return vepkt_request(r.bytes, r.len, resp, len);
}

int sendFor8(const Req& r, uint8_t* out) {
    return vepkt_request(r.bytes, r.len, out, 1);
}

// Two response bytes arrive into a local value and reach the caller only on success.
int sendFor16(const Req& r, uint16_t* out) {
    uint8_t raw[2] = {0, 0};
    const int rc = vepkt_request(r.bytes, r.len, raw, 2);
    if (rc == 0 && out) *out = static_cast<uint16_t>(raw[0] | (raw[1] << 8));
    return rc;
}

Req with8(Req r, uint8_t arg) {
    r.u8(arg);
    return r;
}

Req with16(Req r, uint16_t arg) {
    r.u16(arg);
    return r;
}

}  // namespace

extern "C" {

int vepkt_request_vesk_generic(uint32_t command, const void* payload, int32_t payload_length,
                               void* response, int32_t expected_length,
                               vepkt_response_callback callback) {
    if (payload_length > VEPKT_MAX_GENERIC_PAYLOAD) return VEPKT_TOO_LONG;
    if (payload_length < 0 || (payload_length > 0 && !payload)) return VEPKT_FAILED;
    uint8_t request[4 + VEPKT_MAX_GENERIC_PAYLOAD];
    Req head = vesk(command);
    memcpy(request, head.bytes, 4);
    if (payload_length > 0) memcpy(request + 4, payload, static_cast<size_t>(payload_length));
    return vepkt_request_with_callback(request, 4 + payload_length, response, expected_length,
                                       callback);
}

int vepkt_request_0(uint8_t code, void* resp, int32_t len) {
    return send(plain(code), resp, len);
}
int vepkt_request_8(uint8_t code, uint8_t arg, void* resp, int32_t len) {
    return send(with8(plain(code), arg), resp, len);
}
int vepkt_request_16(uint8_t code, uint16_t arg, void* resp, int32_t len) {
    return send(with16(plain(code), arg), resp, len);
}
int vepkt_request_0_8(uint8_t code, uint8_t* out) {
    return sendFor8(plain(code), out);
}
int vepkt_request_0_16(uint8_t code, uint16_t* out) {
    return sendFor16(plain(code), out);
}
int vepkt_request_8_8(uint8_t code, uint8_t arg, uint8_t* out) {
    return sendFor8(with8(plain(code), arg), out);
}
int vepkt_request_8_16(uint8_t code, uint8_t arg, uint16_t* out) {
    return sendFor16(with8(plain(code), arg), out);
}
int vepkt_request_16_8(uint8_t code, uint16_t arg, uint8_t* out) {
    return sendFor8(with16(plain(code), arg), out);
}
int vepkt_request_16_16(uint8_t code, uint16_t arg, uint16_t* out) {
    return sendFor16(with16(plain(code), arg), out);
}

int vepkt_request_ext_0(uint8_t sub, uint16_t cmd, void* resp, int32_t len) {
    return send(ext(sub, cmd), resp, len);
}
int vepkt_request_ext_8(uint8_t sub, uint16_t cmd, uint8_t arg, void* resp, int32_t len) {
    return send(with8(ext(sub, cmd), arg), resp, len);
}
int vepkt_request_ext_16(uint8_t sub, uint16_t cmd, uint16_t arg, void* resp, int32_t len) {
    return send(with16(ext(sub, cmd), arg), resp, len);
}
int vepkt_request_ext_0_8(uint8_t sub, uint16_t cmd, uint8_t* out) {
    return sendFor8(ext(sub, cmd), out);
}
int vepkt_request_ext_0_16(uint8_t sub, uint16_t cmd, uint16_t* out) {
    return sendFor16(ext(sub, cmd), out);
}
int vepkt_request_ext_8_8(uint8_t sub, uint16_t cmd, uint8_t arg, uint8_t* out) {
    return sendFor8(with8(ext(sub, cmd), arg), out);
}
int vepkt_request_ext_8_16(uint8_t sub, uint16_t cmd, uint8_t arg, uint16_t* out) {
    return sendFor16(with8(ext(sub, cmd), arg), out);
}
int vepkt_request_ext_16_8(uint8_t sub, uint16_t cmd, uint16_t arg, uint8_t* out) {
    return sendFor8(with16(ext(sub, cmd), arg), out);
}
int vepkt_request_ext_16_16(uint8_t sub, uint16_t cmd, uint16_t arg, uint16_t* out) {
    return sendFor16(with16(ext(sub, cmd), arg), out);
}

int vepkt_request_vesk_0(uint32_t cmd, void* resp, int32_t len) {
    return send(vesk(cmd), resp, len);
}
int vepkt_request_vesk_0_0(uint32_t cmd) {
    return send(vesk(cmd), nullptr, 0);
}
int vepkt_request_vesk_8(uint32_t cmd, uint32_t arg, void* resp, int32_t len) {
    return send(with8(vesk(cmd), static_cast<uint8_t>(arg)), resp, len);
}
int vepkt_request_vesk_8_0(uint32_t cmd, uint32_t arg) {
    return send(with8(vesk(cmd), static_cast<uint8_t>(arg)), nullptr, 0);
}
int vepkt_request_vesk_16(uint32_t cmd, uint16_t arg, void* resp, int32_t len) {
    return send(with16(vesk(cmd), arg), resp, len);
}
int vepkt_request_vesk_16_0(uint32_t cmd, uint16_t arg) {
    return send(with16(vesk(cmd), arg), nullptr, 0);
}
int vepkt_request_vesk_0_8(uint32_t cmd, uint8_t* out) {
    return sendFor8(vesk(cmd), out);
}
int vepkt_request_vesk_0_16(uint32_t cmd, uint16_t* out) {
    return sendFor16(vesk(cmd), out);
}
int vepkt_request_vesk_8_8(uint32_t cmd, uint32_t arg, uint8_t* out) {
    return sendFor8(with8(vesk(cmd), static_cast<uint8_t>(arg)), out);
}
int vepkt_request_vesk_8_16(uint32_t cmd, uint32_t arg, uint16_t* out) {
    return sendFor16(with8(vesk(cmd), static_cast<uint8_t>(arg)), out);
}
int vepkt_request_vesk_16_8(uint32_t cmd, uint16_t arg, uint8_t* out) {
    return sendFor8(with16(vesk(cmd), arg), out);
}
int vepkt_request_vesk_16_16(uint32_t cmd, uint16_t arg, uint16_t* out) {
    return sendFor16(with16(vesk(cmd), arg), out);
}

}  // extern "C"
