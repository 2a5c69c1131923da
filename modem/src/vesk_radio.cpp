// Radio controls and short status queries: bars, roaming, packet data, transmit power, fast
// dormancy, factory, connector and field tests, fatal failures and reject information.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>

#include "vesk_internal.h"
#include "vlib_log.h"
#include "wanmodem/vepkt.h"
#include "wanmodem/vesk.h"

namespace {

constexpr uint32_t kCmdEnableConnectorTest = 1;
constexpr uint32_t kCmdConnectorTest = 2;
constexpr uint32_t kCmdClearBars = 3;
constexpr uint32_t kCmdAddBars = 4;
constexpr uint32_t kCmdBarsPeriod = 5;
constexpr uint32_t kCmdGetBars = 6;
constexpr uint32_t kCmdFactoryTest = 17;
constexpr uint32_t kCmdSetFieldTest = 18;
constexpr uint32_t kCmdGetFieldTest = 19;
constexpr uint32_t kCmdPdpAllowed = 22;
constexpr uint32_t kCmdDataServiceMode = 27;
constexpr uint32_t kCmdRoaming = 28;
constexpr uint32_t kCmdSetMaxTx = 30;
constexpr uint32_t kCmdGetMaxTx = 31;
constexpr uint32_t kCmdFastDormancy = 33;
constexpr int kIccidTries = 11;
constexpr uint32_t kPermanentRejectCause = 11;
constexpr uint32_t kRejectingHomeMcc = 214;
constexpr uint32_t kRejectingHomeMnc = 7;

// A modem command whose whole answer is read into `answer`; the translated request result.
int ask(uint32_t command, const void* payload, int32_t len, void* answer, int32_t answer_len) {
    return wanmodem::modemCommand(command, payload, len, answer, answer_len);
}

int checked() {
    return vesklib_check_library_status();
}

uint32_t textNumber(const char* text) {
    return static_cast<uint32_t>(atoi(text));
}

const char* orEmpty(const char* text) {
    return text ? text : "";
}

}  // namespace

extern "C" {

int vesk_set_bars_update_period(uint32_t seconds) {
    if (seconds != 0 && (seconds < 3 || seconds > 255)) return VESK_BAD_PARAM;
    if (int status = checked()) return status;
    const uint8_t period = static_cast<uint8_t>(seconds);
    return ask(kCmdBarsPeriod, &period, 1, nullptr, 0);
}

int vesk_get_bars(uint32_t* bars) {
    if (!bars) return VESK_BAD_PARAM;
    if (int status = checked()) return status;
    uint8_t answer[2] = {0, 0};
    const int status = ask(kCmdGetBars, nullptr, 0, answer, sizeof answer);
    if (status != VESK_OK) return status;
    if (answer[0] != 0) {
        VLOG_E("E vlib:bars_tbl_empty::bars table is empty\n");
        return VESK_MODEM_FAILED;
    }
    *bars = answer[1];
    return VESK_OK;
}

int vesk_set_bars_table(const vesk_bars_entry* table) {
    if (!table) return VESK_BAD_PARAM;
    int status = ask(kCmdClearBars, nullptr, 0, nullptr, 0);
    if (status != VESK_OK) {
        VLOG_E("E vlib:set_bars_table:status=%d:clear bar table\n", status);
        return status;
    }
    status = VESK_OK;
    for (int i = 0; table[i].rat == 0 || table[i].rat == 1; ++i) {
        const uint8_t entry[4] = {static_cast<uint8_t>(table[i].rat), table[i].first_threshold,
                                  table[i].second_threshold, table[i].bars};
        uint8_t answer = 0;
        const int rc =
            vepkt_request_vesk_generic(kCmdAddBars, entry, sizeof entry, &answer, 1, nullptr);
        if (rc == 0 && answer != 0) {
            VLOG_E("E vlib:tabsiz:n=%d:too many entries in table\n", i);
            return VESK_MODEM_FAILED;
        }
        status = vesklib_translate_status(rc, 0);
    }
    return status;
}

int vesk_get_roaming_status(uint32_t* out) {
    if (!out) return VESK_BAD_PARAM;
    if (int status = checked()) return status;
    uint8_t value = 0;
    const int status = ask(kCmdRoaming, nullptr, 0, &value, 1);
    if (status == VESK_OK) *out = value;
    return status;
}

int vesk_get_data_service_mode(uint32_t* out) {
    if (!out) return VESK_BAD_PARAM;
    if (int status = checked()) return status;
    uint8_t value = 0;
    const int status = ask(kCmdDataServiceMode, nullptr, 0, &value, 1);
    if (status == VESK_OK) *out = value;
    return status;
}

int vesk_get_pdp_context_activation_allowed(uint32_t* attached, uint32_t* allowed) {
    if (!attached || !allowed) return VESK_BAD_PARAM;
    if (int status = checked()) return status;
    uint8_t value = 0;
    const int status = ask(kCmdPdpAllowed, nullptr, 0, &value, 1);
    if (status != VESK_OK) return status;
    *attached = value >> 4;
    *allowed = value & 0x0F;
    return VESK_OK;
}

int vesk_set_max_tx_power(uint8_t value) {
    if (int status = checked()) return status;
    uint8_t answer = 0;
    const int status = ask(kCmdSetMaxTx, &value, 1, &answer, 1);
    if (status != VESK_OK) return status;
    if (answer != 0) {
        VLOG_E("E vlib:set_proximity_power_class:status=%d:\n", answer);
        return VESK_MODEM_FAILED;
    }
    return VESK_OK;
}

int vesk_get_max_tx_power(uint8_t* out) {
    if (!out) return VESK_BAD_PARAM;
    if (int status = checked()) return status;
    uint8_t answer[2] = {0, 0};
    const int status = ask(kCmdGetMaxTx, nullptr, 0, answer, sizeof answer);
    if (status != VESK_OK) return status;
    if (answer[0] != 0) {
        VLOG_E("E vlib:get_proximity_power_class:status=%d:\n", answer[0]);
        return VESK_MODEM_FAILED;
    }
    *out = answer[1];
    return VESK_OK;
}

int vesk_initiate_fast_dormancy(void) {
    uint8_t answer = 0;
    const int status = ask(kCmdFastDormancy, nullptr, 0, &answer, 1);
    if (status != VESK_OK) return status;
    return answer != 0 ? VESK_MODEM_FAILED : VESK_OK;
}

int vesk_begin_factory_test(void) {
    if (int status = checked()) return status;
    const uint8_t on = 1;
    uint8_t answer = 0;
    const int status = ask(kCmdFactoryTest, &on, 1, &answer, 1);
    if (status != VESK_OK) return status;
    if (answer != 0) {
        VLOG_E("E vlib:set_fake_security_mode:status=%d:Can't set fake_security_mode\n", answer);
        return VESK_LINK_DOWN;
    }
    return VESK_OK;
}

int vesk_end_factory_test(char* text, uint32_t* size) {
    if (!text || !size || *size == 0) return VESK_BAD_PARAM;
    const char* iccid = vesklib_get_sim_iccid();
    for (int i = 1; !iccid && i < kIccidTries; ++i) {
        sleep(1);
        iccid = vesklib_get_sim_iccid();
    }
    const char* imei = orEmpty(vesklib_get_modem_imei());
    const char* imsi = orEmpty(vesklib_get_sim_imsi());
    const char* fw = orEmpty(vesklib_get_modem_fw_version());
    const int full =
        snprintf(text, *size, "%s,%s,%s,0,%s,%s", orEmpty(iccid), imei, imsi, fw, imei);
    if (full >= 0 && static_cast<uint32_t>(full) != *size) *size = static_cast<uint32_t>(full);
    return VESK_OK;
}

int vesklib_enable_connector_test(void) {
    if (int status = checked()) return status;
    uint8_t answer = 0;
    return ask(kCmdEnableConnectorTest, nullptr, 0, &answer, 1);
}

int vesklib_connector_test(uint16_t value) {
    if (int status = checked()) return status;
    uint8_t payload[2];
    wanmodem::putLe16(payload, value);
    uint8_t answer = 0;
    return ask(kCmdConnectorTest, payload, sizeof payload, &answer, 1);
}

int vesk_set_field_test_mode(int flag) {
    if (int status = checked()) return status;
    const uint8_t mode = flag ? 1 : 0;
    uint8_t answer = 0;
    return ask(kCmdSetFieldTest, &mode, 1, &answer, 1);
}

int vesk_get_field_test_mode(uint32_t* mode) {
    if (!mode) return VESK_BAD_PARAM;
    if (int status = checked()) return status;
    uint8_t answer[2] = {0, 0};
    const int status = ask(kCmdGetFieldTest, nullptr, 0, answer, sizeof answer);
    if (status != VESK_OK) return status;
    if (answer[0] != 0) {
        VLOG_E("E vlib:get_field_test_mode:status=%d:Can't get field_test_mode\n", answer[0]);
        return VESK_MODEM_FAILED;
    }
    *mode = answer[1];
    return VESK_OK;
}

int vesk_check_for_fatal_failure(void) {
    vesk_common_snapshot snap;
    const int status = vesklib_get_common_snapshot(&snap);
    if (status != VESK_OK) {
        VLOG_E(
            "E vlib:fatal_get_snapshot:status=%d:check for fatal failed while getting common "
            "snapshot\n",
            status);
        return VESK_LINK_DOWN;
    }
    return VESK_OK;
}

int vesk_get_reject_info(vesk_reject_info* r) {
    if (!r) return VESK_BAD_PARAM;
    if (int status = checked()) return status;
    vesk_common_snapshot snap;
    int status = vesklib_get_common_snapshot(&snap);
    if (status != VESK_OK) {
        VLOG_E(
            "E vlib:fatal_get_snapshot:status=%d:reject cause probe failed while getting "
            "common snapshot\n",
            status);
        return VESK_LINK_DOWN;
    }
    r->cs_state = snap.cs_state;
    r->ps_state = snap.ps_state;
    r->lu_status = snap.lu_status;
    r->lu_rej_cause = snap.lu_rej_cause;
    r->rej_mcc = textNumber(snap.lu_rej_mcc);
    r->rej_mnc = textNumber(snap.lu_rej_mnc);
    r->serv_mcc = textNumber(snap.mcc);
    r->serv_mnc = textNumber(snap.mnc);
    auto plmns = std::make_unique<vesk_sim_plmn_info>();
    status = vesk_get_sim_plmn_info(plmns.get(), VESK_PLMN_REGISTERED | VESK_PLMN_LISTS);
    if (status != VESK_OK) {
        VLOG_E("E vlib:get SIM plmn_info:status=%d:failed to get SIM plmn info\n", status);
        return VESK_LINK_DOWN;
    }
    r->home_mcc = textNumber(plmns->hplmn[0].mcc);
    r->home_mnc = textNumber(plmns->hplmn[0].mnc);
    return VESK_OK;
}

int vesk_check_hplmn_rej(vesk_reject_info r) {
    VLOG_E(
        "E vlib:Check reject state:PLMN Info: HPLMN=%d-%d, Serv PLMN= %d-%d, Rej PLMN= "
        "%d-%d:\n",
        r.home_mcc, r.home_mnc, r.serv_mcc, r.serv_mnc, r.rej_mcc, r.rej_mnc);
    VLOG_E("E vlib:Check reject state:Device Info: CS State=%d, PS State=%d, MM_LU State=%d:\n",
           r.cs_state, r.ps_state, r.lu_status);
    const bool same = r.home_mcc == r.rej_mcc && r.home_mnc == r.rej_mnc &&
                      r.serv_mcc == r.rej_mcc && r.serv_mnc == r.rej_mnc;
    if (r.lu_rej_cause == kPermanentRejectCause && same && r.home_mcc == kRejectingHomeMcc &&
        r.home_mnc == kRejectingHomeMnc) {
        VLOG_E(
            "E vlib:Check reject state:Device got rejected on HPLMN with permanent "
            "failure:Reject Cause = %d\n",
            r.lu_rej_cause);
        return 1;
    }
    return 0;
}

}  // extern "C"
