// Diagnostic configuration requests: the sender with retries and its answers' status rules.
#include <atomic>

#include "vesk_internal.h"
#include "vlib_log.h"
#include "wanmodem/vepkt.h"
#include "wanmodem/vesk.h"
#include "wanmodem/veskdebug.h"

namespace {

constexpr uint8_t kEventSwitch = 0x60;
constexpr uint8_t kLogConfig = 0x73;
constexpr uint8_t kExtMsgConfig = 0x7D;
constexpr uint8_t kEventMaskSet = 0x82;
constexpr uint32_t kConfigHexBit = 0x200000;

// What the response callback needs to know of the request, and the status it found.
struct ConfigAnswer {
    // Copied from the request, because the callback sees only the answer and this context.
    uint8_t command;
    uint8_t subcommand;
    int modem_status;
};

bool knownExtSubcommand(uint8_t sub) {
    return sub >= 1 && sub <= 5;
}

// Each command keeps its status at a different place of the answer; this picks it out for
// sendConfigCommand.
int configAnswerStatus(void* ctx, const uint8_t* payload, int32_t length) {
    ConfigAnswer* a = static_cast<ConfigAnswer*>(ctx);
    // Bytes past the end read as 0, so a short answer is never read out of bounds.
    auto at = [&](int32_t i) -> uint8_t { return i < length ? payload[i] : 0; };
    switch (a->command) {
        case kEventSwitch:
            // Either byte being non-zero makes the status non-zero.
            a->modem_status = at(0) | at(1);
            return 0;
        case kLogConfig:
            a->modem_status = at(7);
            return 0;
        case kEventMaskSet:
            a->modem_status = at(0);
            return 0;
        case kExtMsgConfig: {
            const uint8_t echoed = at(0);
            // Subcommands 1 and 5 share one answer layout, 2 to 4 the other. The echoed subcommand
            // must belong to the family of the one sent, or the answer is refused.
            const bool first_family = a->subcommand == 1 || a->subcommand == 5;
            const bool echoed_first = echoed == 1 || echoed == 5;
            const bool echoed_second = echoed >= 2 && echoed <= 4;
            if ((first_family && !echoed_first) || (!first_family && !echoed_second)) {
                VLOG_W("W vlib:prv_diag_config_ext_msg_response_6:cmd=%.2x:Unknown Sub-Command\n",
                       echoed);
                return -1;
            }
            // The sense is the reverse of the other commands: a non-zero byte gives status 0, a
            // zero byte gives 1. Subcommand 5 looks at byte 1, subcommand 4 at byte 5.
            a->modem_status = at(first_family ? 1 : 5) != 0 ? 0 : 1;
            return 0;
        }
        // Other commands, such as raw C lines, leave the status at 0, so only the request's own
        // result counts.
        default:
            return 0;
    }
}

std::atomic<bool> gConfigInForce{false};

}  // namespace

namespace wanmodem {

bool debugConfigInForce() {
    return gConfigInForce.load();
}

void setDebugConfigInForce() {
    gConfigInForce = true;
}

void clearDebugConfigInForce() {
    gConfigInForce = false;
}

// Sends the request until the translated status is VESK_OK or the attempts run out, and returns
// the last status.
int sendConfigCommand(const uint8_t* request, int32_t length, int attempts) {
    if (!request || length <= 0) return VESK_BAD_PARAM;
    vesklib_log_debug_print_packet(kConfigHexBit, request, length);
    const uint16_t cmd = static_cast<uint16_t>(request[0] | (length > 1 ? request[1] << 8 : 0));
    // Refused before sending, since configAnswerStatus would sort an unknown subcommand into the
    // second family.
    if (request[0] == kExtMsgConfig && (length < 2 || !knownExtSubcommand(request[1]))) {
        VLOG_W(
            "W vlib:vesklib_parse_send_cmd:cmd=%.4x,retry=%d,status=%d:Failed to send "
            "command\n",
            cmd, attempts, 0);
        return VESK_MODEM_FAILED;
    }
    int result = 0;
    // This is also the result when attempts is zero or less and nothing is sent.
    int status = VESK_MODEM_FAILED;
    for (int left = attempts - 1; left >= 0; --left) {
        // Built anew for each attempt, so a status from an earlier try cannot carry over.
        ConfigAnswer answer{request[0], length > 1 ? request[1] : uint8_t{0}, 0};
        result = vepkt_request_with_callback(request, length, &answer, -1, configAnswerStatus);
        status = vesklib_translate_status(result, answer.modem_status);
        if (status == VESK_OK) return VESK_OK;
        // Only the last failure is logged; earlier ones are just retried.
        if (left == 0) {
            VLOG_W(
                "W vlib:vesklib_parse_send_cmd:cmd=%.4x,retry=%d,status=%d:Failed to send "
                "command\n",
                cmd, left, result);
        }
    }
    return status;
}

}  // namespace wanmodem

extern "C" {

// All three requests go out even if one fails. The returned status is that of the events request
// alone.
int vesklib_dlf_parser_off(void) {
    const uint8_t msgs_off[8] = {kExtMsgConfig, 5, 0, 0, 0, 0, 0, 0};
    const uint8_t logs_off[8] = {kLogConfig, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t events_off[2] = {kEventSwitch, 0};
    wanmodem::sendConfigCommand(msgs_off, sizeof msgs_off, wanmodem::kConfigAttempts);
    wanmodem::sendConfigCommand(logs_off, sizeof logs_off, wanmodem::kConfigAttempts);
    return wanmodem::sendConfigCommand(events_off, sizeof events_off, wanmodem::kConfigAttempts);
}

}  // extern "C"
