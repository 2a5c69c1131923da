// Library open and close, its status, the event converters and callbacks, and the event masks.
#include <pthread.h>
#include <string.h>

#include <atomic>
#include <mutex>

#include "vesk_internal.h"
#include "vlib_log.h"
#include "wanmodem/pktio.h"
#include "wanmodem/relay.h"
#include "wanmodem/vepkt.h"
#include "wanmodem/vesk.h"
#include "wanmodem/veskdebug.h"

namespace {

struct LibState {
    std::mutex mutex;  // held across open, and across close's reporting-off requests
    std::atomic<bool> open{false};
    std::atomic<bool> link_down{false};
    std::atomic<bool> closing{false};
    std::atomic<vesk_event_callback> events[VESK_NUM_EVENTS];
    std::atomic<vesk_event_callback> levents[VESK_NUM_LEVENTS];
};

LibState& lib() {
    static LibState* s = new LibState;
    return *s;
}

constexpr uint8_t kEventReportCode = 0x60;
constexpr uint8_t kEventMaskCode = 0x82;
constexpr uint8_t kLogConfigCode = 0x73;
constexpr int32_t kEventMaskRequestSize = 518;
constexpr int32_t kEventMaskBits = 4095;
constexpr int32_t kLogMaskRequestSize = 528;

void onLinkDown(void*) {
    lib().link_down = true;
}

// The first `n` payload bytes, zero-filled where the event carried fewer.
void payloadBytes(const void* payload, uint16_t length, uint8_t* out, size_t n) {
    memset(out, 0, n);
    if (payload) memcpy(out, payload, length < n ? length : n);
}

void execU32FromFirstByte(int id, uint16_t length, void* payload) {
    uint8_t b[1];
    payloadBytes(payload, length, b, sizeof b);
    uint32_t value = b[0];
    vesklib_exec_event_callback(id, sizeof value, &value);
}

void convBars(uint16_t, uint16_t len, void* p) {
    execU32FromFirstByte(VESK_EVENT_BARS, len, p);
}

void convPdpAllowed(uint16_t, uint16_t len, void* p) {
    uint8_t b[1];
    payloadBytes(p, len, b, sizeof b);
    uint32_t values[2] = {static_cast<uint32_t>(b[0] >> 4), static_cast<uint32_t>(b[0] & 0x0F)};
    vesklib_exec_event_callback(VESK_EVENT_PDP_ACTIVATION_ALLOWED, sizeof values, values);
}

void convDataServiceMode(uint16_t, uint16_t len, void* p) {
    execU32FromFirstByte(VESK_EVENT_DATA_SERVICE_MODE, len, p);
}

void convRoaming(uint16_t, uint16_t len, void* p) {
    execU32FromFirstByte(VESK_EVENT_ROAMING_STATUS, len, p);
}

void convPsReject(uint16_t, uint16_t, void*) {
    vesklib_exec_event_callback(VESK_EVENT_PS_REJECT, 0, nullptr);
}

void convPlmnChange(uint16_t, uint16_t, void*) {
    vesklib_exec_event_callback(VESK_EVENT_PLMN_CHANGE, 0, nullptr);
}

void convSimPlmnInfo(uint16_t, uint16_t len, void* p) {
    uint8_t b[2];
    payloadBytes(p, len, b, sizeof b);
    uint16_t mask = wanmodem::le16(b);
    vesklib_exec_event_callback(VESK_EVENT_SIM_PLMN_INFO, sizeof mask, &mask);
}

void convTxPowerLimit(uint16_t, uint16_t len, void* p) {
    uint8_t b[4];
    payloadBytes(p, len, b, sizeof b);
    vesklib_exec_event_callback(VESK_EVENT_TX_POWER_LIMIT_CHANGE, sizeof b, b);
}

void convFastLog(uint16_t, uint16_t len, void* p) {
    execU32FromFirstByte(VESK_EVENT_FAST_LOG, len, p);
}

void forwardLevent(uint16_t code, uint16_t len, void* p) {
    vesklib_exec_levent_callback(code - 0x10, len, p);
}

const vepkt_callback kEventTable[] = {
    convBars,       convPdpAllowed,  convDataServiceMode, convRoaming, convPsReject,
    convPlmnChange, convSimPlmnInfo, convTxPowerLimit,    convFastLog, nullptr};
const vepkt_callback kLogTable[] = {forwardLevent, forwardLevent, forwardLevent, forwardLevent,
                                    nullptr};

void logBase64(const char* format, uint16_t id, uint16_t len, const void* payload) {
    char text[1024];
    int n = payload ? vesklib_base64_encode(static_cast<const uint8_t*>(payload), text, len,
                                            static_cast<int>(sizeof text) - 1)
                    : 0;
    text[n < 0 ? 0 : n] = '\0';
    syslog(LOG_DEBUG, format, id, text);
}

void defaultEvent(uint16_t id, uint16_t len, void* p) {
    logBase64("event queued id=%d payload = '%s'\n", id, len, p);
}

void defaultLog(uint16_t id, uint16_t len, void* p) {
    logBase64("log packet queued id=%04x, payload = '%s'\n", id, len, p);
}

void stopLayers() {
    pktio_shutdown();
    vepkt_shutdown();
}

// Turns the modem's event reporting on, with one retry.
int startEvents() {
    const uint8_t request[2] = {kEventReportCode, 1};
    uint8_t answer[2];
    int first = vepkt_request(request, sizeof request, answer, sizeof answer);
    if (first == 0) return 0;
    if (vepkt_request(request, sizeof request, answer, sizeof answer) == 0) return 0;
    VLOG_E("E vlib:startevent:status=%d:unable to turn on events\n", first);
    return first;
}

const char kB64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
std::atomic<bool> gB64Ready{false};
uint8_t gB64Reverse[256];
std::once_flag gB64Once;

}  // namespace

namespace wanmodem {

int modemCommand(uint32_t command, const void* payload, int32_t payload_len, void* answer,
                 int32_t answer_len) {
    const int rc =
        vepkt_request_vesk_generic(command, payload, payload_len, answer, answer_len, nullptr);
    return vesklib_translate_status(rc, 0);
}

}  // namespace wanmodem

extern "C" {

int vesk_open(const char* device_path) {
    LibState& s = lib();
    std::unique_lock lock(s.mutex);
    if (s.open || s.closing) return VESK_ALREADY_OPEN;
    vesklib_init_events();
    pktio_set_shutdown_callback(onLinkDown, nullptr);
    int rc = vepkt_init();
    if (rc != 0) {
        VLOG_E("E vlib:vepktinit:status=%d:vepkt failed to initialize\n", rc);
        pktio_shutdown();
        return VESK_MODEM_FAILED;
    }
    s.link_down = false;
    if (pktio_init(device_path, vepkt_handle_packet, nullptr) != 0) {
        VLOG_E("E vlib:pktioinit::pktio failed to initialize\n");
        stopLayers();
        return VESK_MODEM_FAILED;
    }
    if (startEvents() != 0) {
        stopLayers();
        return VESK_MODEM_FAILED;
    }
    s.open = true;
    s.link_down = false;
    lock.unlock();
    vesklib_reset_sim_info();
    vesklib_reset_modem_info();
    vesklib_reset_modem_pref();
    return VESK_OK;
}

int vesk_close(void) {
    LibState& s = lib();
    bool was_open = false;
    {
        std::lock_guard lock(s.mutex);
        was_open = s.open;
        vesklib_dlf_parser_off();
        vesklib_set_debug_mode(0);
        s.closing = true;
    }
    if (was_open) stopLayers();
    {
        std::lock_guard lock(s.mutex);
        s.link_down = false;
        s.open = false;
        s.closing = false;
    }
    return relay_stop();
}

int vesklib_check_library_status(void) {
    LibState& s = lib();
    if (!s.open) return VESK_NOT_OPEN;
    if (s.link_down || s.closing) return VESK_LINK_DOWN;
    return VESK_OK;
}

int vesklib_translate_status(int request_result, int modem_status) {
    if (request_result == 0) {
        if (modem_status == 0) return VESK_OK;
        VLOG_E("E vlib:respStatus:resp=%d:modem indicated a failure\n", modem_status);
        return VESK_MODEM_FAILED;
    }
    if (request_result == VEPKT_TIMEOUT) return VESK_TIMEOUT;
    VLOG_E("E vlib:vepktstat:status=%d:modem returned bad status\n", request_result);
    return VESK_MODEM_FAILED;
}

void vesklib_init_events(void) {
    LibState& s = lib();
    for (auto& cb : s.events) cb = nullptr;
    for (auto& cb : s.levents) cb = nullptr;
    vesklib_init_event_log_callbacks();
}

void vesklib_init_event_log_callbacks(void) {
    vepkt_set_event_callbacks(kEventTable);
    vepkt_set_log_callbacks(kLogTable);
    vepkt_set_default_event_callback(defaultEvent);
    vepkt_set_default_log_callback(defaultLog);
}

int vesk_set_callback_for_event_id(int id, vesk_event_callback callback) {
    if (id < 0 || id >= VESK_NUM_EVENTS) return VESK_BAD_PARAM;
    lib().events[id] = callback;
    return VESK_OK;
}

int vesk_set_callback_for_levent_id(int id, vesk_event_callback callback) {
    if (id < 0 || id >= VESK_NUM_LEVENTS) return VESK_BAD_PARAM;
    lib().levents[id] = callback;
    return VESK_OK;
}

void vesklib_exec_event_callback(int id, int length, void* data) {
    if (length != 0 && !data) {
        VLOG_E("E vlib:bdparexec:id=%d:bad param when executing event callback\n", id);
        return;
    }
    if (id < 0 || id >= VESK_NUM_EVENTS) return;
    if (vesk_event_callback cb = lib().events[id].load()) {
        cb(static_cast<uint16_t>(id), static_cast<uint16_t>(length), data);
    }
}

void vesklib_exec_levent_callback(int id, int length, void* data) {
    if (length != 0 && !data) {
        VLOG_E("E vlib:bdparexec:id=%d:bad param when executing levent callback\n", id);
        return;
    }
    if (id < 0 || id >= VESK_NUM_LEVENTS) return;
    if (vesk_event_callback cb = lib().levents[id].load()) {
        cb(static_cast<uint16_t>(id), static_cast<uint16_t>(length), data);
    }
}

int vesk_set_event_mask(uint32_t mask) {
    if (wanmodem::debugConfigInForce()) return VESK_OK;
    const uint8_t on[2] = {kEventReportCode, 1};
    if (wanmodem::sendConfigCommand(on, sizeof on, wanmodem::kConfigAttempts) != 0)
        return VESK_MODEM_FAILED;
    uint8_t request[kEventMaskRequestSize] = {0};
    request[0] = kEventMaskCode;
    wanmodem::putLe16(request + 4, kEventMaskBits);
    request[6 + 384] = static_cast<uint8_t>(mask & 0xFF);
    request[6 + 385] = static_cast<uint8_t>((mask >> 8) & 0x01);
    return wanmodem::sendConfigCommand(request, sizeof request, wanmodem::kConfigAttempts);
}

int vesk_enable_levent_mask(int flag) {
    if (wanmodem::debugConfigInForce()) return VESK_OK;
    uint8_t request[kLogMaskRequestSize] = {0};
    request[0] = kLogConfigCode;
    if (!flag) return wanmodem::sendConfigCommand(request, 8, wanmodem::kConfigAttempts);
    wanmodem::putLe32(request + 4, 3);
    wanmodem::putLe32(request + 8, 0);
    wanmodem::putLe32(request + 12, kEventMaskBits);
    return wanmodem::sendConfigCommand(request, sizeof request, wanmodem::kConfigAttempts);
}

void vesklib_base64_init(void) {
    std::call_once(gB64Once, [] {
        memset(gB64Reverse, 0, sizeof gB64Reverse);
        for (int i = 0; i < 64; ++i) gB64Reverse[static_cast<uint8_t>(kB64Alphabet[i])] = i;
        gB64Ready = true;
    });
}

int vesklib_base64_encode(const uint8_t* in, char* out, int in_len, int out_cap) {
    if (in_len < 0 || (in_len > 0 && (!in || !out))) return -1;
    const long needed = (static_cast<long>(in_len) + 2) / 3 * 4;
    if (needed > out_cap) return -1;
    int o = 0;
    for (int i = 0; i < in_len; i += 3) {
        const int rest = in_len - i;
        const uint32_t v = (uint32_t{in[i]} << 16) | (rest > 1 ? uint32_t{in[i + 1]} << 8 : 0) |
                           (rest > 2 ? uint32_t{in[i + 2]} : 0);
        out[o++] = kB64Alphabet[(v >> 18) & 63];
        out[o++] = kB64Alphabet[(v >> 12) & 63];
        out[o++] = rest > 1 ? kB64Alphabet[(v >> 6) & 63] : '=';
        out[o++] = rest > 2 ? kB64Alphabet[v & 63] : '=';
    }
    return o;
}

int vesklib_base64_decode(const char* in, uint8_t* out, int in_len, int out_cap) {
    if (!gB64Ready || in_len < 0 || in_len % 4 != 0 || (in_len > 0 && (!in || !out))) return -1;
    if (in_len == 0) return 0;
    int pad = 0;
    if (in[in_len - 2] == '=') {
        pad = 2;
    } else if (in[in_len - 1] == '=') {
        pad = 1;
    }
    const int groups = in_len / 4;
    if (static_cast<long>(out_cap) < 3L * groups) return -1;
    for (int g = 0; g < groups; ++g) {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v = (v << 6) | gB64Reverse[static_cast<uint8_t>(in[4 * g + k])];
        out[3 * g] = static_cast<uint8_t>(v >> 16);
        out[3 * g + 1] = static_cast<uint8_t>(v >> 8);
        out[3 * g + 2] = static_cast<uint8_t>(v);
    }
    return 3 * groups - pad;
}

}  // extern "C"
