// The WAN abstraction interface: the daemon's wabs_ calls over the modem library, and the
// modem event handlers that feed the logging state machine.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "report_internal.h"
#include "sipc.h"
#include "testroot.h"
#include "vmod_log.h"
#include "wanmodem/vesk.h"
#include "wanmodem/veskdebug.h"
#include "wanmodem/wabs.h"

namespace {

using wanmodem::kModEventBit;
using wanmodem::kModGeneralBit;
using wanmodem::kModTraceBit;

constexpr const char* kModuleName = "vesk_module";
constexpr const char* kDetailedLoggingMarker = "/var/local/wan/debug/ENABLE_DETAILED_LOGGING";
constexpr const char* kMccFile = "/var/local/wan/mcc";
constexpr int kMaxSimAttempts = 20;

struct ModuleState {
    bool opened = false;
    vesk_modem_info info{};
    vesk_sim_info sim{};
    char serving_mcc[4] = {0};
    char serving_mnc[4] = {0};
    bool refresh_codes = true;
    int home_mcc = 0;
    int home_mnc = 0;
    bool home_cached = false;
    vesk_reject_info reject{};
    bool reject_known = false;
};

ModuleState& mod() {
    static ModuleState* s = new ModuleState;
    return *s;
}

const vesk_bars_entry kBarsTable[] = {
    {1, 90, 5, 5, 0},  {1, 90, 10, 4, 0}, {1, 90, 13, 3, 0}, {1, 90, 16, 2, 0},  {1, 90, 99, 1, 0},
    {1, 95, 5, 4, 0},  {1, 95, 10, 3, 0}, {1, 95, 13, 2, 0}, {1, 95, 99, 1, 0},  {1, 99, 5, 3, 0},
    {1, 99, 10, 2, 0}, {1, 99, 99, 1, 0}, {1, 102, 5, 2, 0}, {1, 102, 99, 1, 0}, {1, 105, 99, 1, 0},
    {0, 64, 99, 5, 0}, {0, 74, 99, 4, 0}, {0, 84, 99, 3, 0}, {0, 94, 99, 2, 0},  {0, 104, 99, 1, 0},
    {255, 0, 0, 0, 0}};

void paramError(const char* param, int error) {
    VMOD_E("E vesk:get:param=%s,error=%d:can't get parameter", param, error);
}

void refreshReject(const char* failure_text) {
    const int status = vesk_get_reject_info(&mod().reject);
    if (status != VESK_OK) VMOD_E(failure_text, status);
}

uint32_t u32Of(const void* data, uint16_t length, int index) {
    uint32_t v = 0;
    if (data && length >= 4 * (index + 1))
        memcpy(&v, static_cast<const uint8_t*>(data) + 4 * index, 4);
    return v;
}

void prv_bars_callback(uint16_t, uint16_t len, void* data) {
    VMOD_D(kModEventBit, kModuleName, "D vesk:bars changed %d", u32Of(data, len, 0));
}

void prv_pdp_activation_allowed_callback(uint16_t, uint16_t len, void* data) {
    const uint32_t attached = u32Of(data, len, 0);
    VMOD_D(kModEventBit, kModuleName,
           "D vesk:pdp_activation_allowed changed attached=%d allowed=%d", attached,
           u32Of(data, len, 1));
    prv_veskd_logging_state_ctl(attached ? 4 : 5);
}

void prv_data_service_mode_callback(uint16_t, uint16_t len, void* data) {
    VMOD_D(kModEventBit, kModuleName, "D vesk:data_service_mode changed %d", u32Of(data, len, 0));
    prv_veskd_logging_state_ctl(10);
}

void prv_roaming_status_callback(uint16_t, uint16_t len, void* data) {
    VMOD_D(kModEventBit, kModuleName, "D vesk:roaming_status changed %d", u32Of(data, len, 0));
}

void prv_ps_reject_callback(uint16_t id, uint16_t, void*) {
    VMOD_E("E vesk:PS attach reject event:status=%d:inside event callback", id);
    refreshReject("E vesk:PS attach reject event:status=%d:failed to update reject PLMN info");
    mod().reject_known = true;
}

void prv_plmn_change_callback(uint16_t, uint16_t, void*) {
    mod().refresh_codes = true;
    VMOD_E("E vesk:serving plmn changed event::");
    prv_veskd_logging_state_ctl(11);
    refreshReject("E vesk:PLMN change event:status=%d:failed to update reject PLMN info");
    mod().reject_known = true;
}

void simPlmnInfoChanged(uint32_t mask) {
    VMOD_E("E vesk:sim plmn info changed :PLMN = 0x%x:", mask);
    prv_veskd_update_plmn_list(mask);
    refreshReject("E vesk:SIM PLMN info event:status=%d:failed to update reject PLMN info");
    mod().reject_known = true;
}

void prv_sim_plmn_info_callback(uint16_t, uint16_t len, void* data) {
    uint16_t mask = 0;
    if (data && len >= 2) memcpy(&mask, data, 2);
    simPlmnInfoChanged(mask);
}

void prv_tx_power_limit_change_callback(uint16_t, uint16_t, void*) {
    VMOD_D(kModEventBit, kModuleName, "D vesk:tx power limit changed");
}

void prv_vesk_event_fast_log(uint16_t, uint16_t len, void* data) {
    const uint32_t code = u32Of(data, len, 0);
    VMOD_D(kModEventBit, kModuleName, "D vesk:fast log event changed - 0x%x", code);
    switch (code) {
        case 0:
            prv_veskd_logging_state_ctl(6);
            break;
        case 1:
            prv_veskd_logging_state_ctl(7);
            break;
        case 2:
            prv_veskd_logging_state_ctl(8);
            break;
        case 3:
            vesk_module_get_log_string(nullptr, nullptr, VESK_LOG_KIND16);
            break;
        case 4:
            prv_veskd_logging_state_ctl(9);
            break;
        default:
            break;
    }
}

void prv_dump_log_string() {
    std::unique_ptr<char[]> buffer(new char[4096]);
    int size = 4096;
    if (vesk_module_get_log_string(buffer.get(), &size, VESK_LOG_KIND8) != 0) {
        paramError("log-string", -1);
    }
}

void prv_set_logging_debug_mode() {
    const std::string path = qzDevicePath(kDetailedLoggingMarker);
    FILE* f = fopen(path.c_str(), "r");
    gLogDebugMode = f ? 1 : 0;
    if (f) fclose(f);
    VMOD_D(kModEventBit, kModuleName, "D vesk:logging debug mode is 0x%x", gLogDebugMode);
}

const char* diagPort() {
    const char* port = getenv(WABS_DIAG_PORT_SETTING);
    return port && *port ? port : WABS_DEFAULT_DIAG_PORT;
}

// Polls the combined SIM status; false when the open has to fail.
bool waitForSim(int& attempts) {
    uint32_t status = 0;
    while (attempts < kMaxSimAttempts) {
        VMOD_D(kModGeneralBit, kModuleName, "D vesk:getting SIM status");
        const int rc = vesk_get_tq4_sim_status(&status);
        if (rc != VESK_OK) {
            VMOD_E("E vesk:get:param=%s,error=%d:can't get parameter", "sim_status", rc);
            return false;
        }
        VMOD_D(kModGeneralBit, kModuleName, "D vesk:SIM status=%d", status);
        if (status != 0) break;
        sleep(1);
        ++attempts;
    }
    if (status <= 6) {
        VMOD_E("E vesk:simstat:status=%d:bad sim status", status);
        return false;
    }
    return true;
}

bool setUpModem() {
    int rc = vesk_log_startup_status();
    if (rc != VESK_OK) return paramError("startupstatus", rc), false;
    rc = vesk_get_modem_info(&mod().info);
    if (rc != VESK_OK) return paramError("modeminfo", rc), false;
    rc = vesk_set_bars_table(kBarsTable);
    if (rc != VESK_OK) {
        VMOD_E("E vesk:set:param=%s,status=%d:can't set", "barstable", rc);
        return false;
    }
    rc = vesk_set_bars_update_period(60);
    if (rc != VESK_OK) {
        VMOD_E("E vesk:set:param=%s,status=%d:can't set", "barsupdate", rc);
        return false;
    }
    return true;
}

bool registerHandlers() {
    struct Reg {
        bool log_event;
        int id;
        vesk_event_callback cb;
        const char* name;
    };
    const Reg regs[] = {
        {false, 0, prv_bars_callback, "bars"},
        {false, 1, prv_pdp_activation_allowed_callback, "pdp_activation_allowed"},
        {false, 2, prv_data_service_mode_callback, "data_service_mode"},
        {false, 3, prv_roaming_status_callback, "roaming_status"},
        {false, 4, prv_ps_reject_callback, "PS reject event"},
        {false, 6, prv_sim_plmn_info_callback, "sim_plmn_info"},
        {false, 5, prv_plmn_change_callback, "plmn_change"},
        {false, 7, prv_tx_power_limit_change_callback, "tx_power_limit_change"},
        {false, 8, prv_vesk_event_fast_log, "fast_log_event"},
        {true, 0, prv_event_log_nas_pre_camp, "nas_plmn_search_start"},
        {true, 1, prv_event_log_nas_pre_camp, "nas_plmn_search_end"},
        {true, 2, prv_event_log_nas_pre_camp, "nas_camp_att_start"},
        {true, 3, prv_event_log_nas_pre_attach, "nas_camp_att_end"},
    };
    for (const Reg& r : regs) {
        const int rc = r.log_event ? vesk_set_callback_for_levent_id(r.id, r.cb)
                                   : vesk_set_callback_for_event_id(r.id, r.cb);
        if (rc != VESK_OK) {
            VMOD_E("E vesk:cback:name=%s status=%d:can't set SDK callback", r.name, rc);
            return false;
        }
    }
    return true;
}

bool waitForSimInfo(int& attempts) {
    for (;;) {
        const int rc = vesk_get_sim_info(&mod().sim);
        if (rc == VESK_OK) return true;
        if (rc != VESK_NOT_AVAILABLE || ++attempts >= kMaxSimAttempts) {
            paramError("sim_plmn_info", rc);
            return false;
        }
        sleep(1);
    }
}

// Copies an identity text for the daemon.
int copyIdentity(char* buffer, int size, int minimum, const char* text) {
    if (!mod().opened) return WABS_NOT_OPEN;
    if (size < minimum) return WABS_BUFFER_TOO_SHORT;
    strncpy(buffer, text, static_cast<size_t>(size));
    buffer[size - 1] = '\0';
    return WABS_OK;
}

void prv_report_mcc_change(const char* mcc) {
    const std::string path = qzDevicePath(kMccFile);
    char previous[4] = {0};
    bool write_it = false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            VMOD_D(kModTraceBit, kModuleName, "D def:current MCC = %s no previous MCC", mcc);
            write_it = true;
        } else {
            VMOD_E("E vesk:openfile:name=\"%s\",errno=%d:can't open file", path.c_str(), errno);
        }
    } else {
        const ssize_t n = read(fd, previous, 3);
        close(fd);
        if (n != 3) {
            VMOD_E("E vesk:readfile:name=\"%s\",errno=%d:can't read file", path.c_str(), errno);
        } else {
            VMOD_D(kModTraceBit, kModuleName, "D def:current MCC = %s previous MCC = %s", mcc,
                   previous);
            write_it = strncmp(previous, mcc, 3) != 0;
        }
    }
    if (!write_it) return;
    VMOD_I("I vesk:mccchanged:mcc=%s:mcc has changed", mcc);
    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        VMOD_E("E vesk:openfile:name=\"%s\",errno=%d:can't open file", path.c_str(), errno);
        return;
    }
    if (write(out, mcc, 3) != 3) {
        VMOD_E("E vesk:writefile:name=\"%s\",errno=%d:can't write file", path.c_str(), errno);
    }
    close(out);
}

bool missingCode(const char* text) {
    return strcmp(text, "FFF") == 0 || strcmp(text, "fff") == 0;
}

int failOpen() {
    prv_veskd_stop_logging_thread();
    vesk_close();
    mod().opened = false;
    VMOD_D(kModTraceBit, kModuleName, "D def:Return (%s:%s:%d)", "wabs_open", kModuleName,
           __LINE__);
    return WABS_FAILED;
}

}  // namespace

extern "C" {

int wabs_open(void) {
    ModuleState& m = mod();
    VMOD_D(kModTraceBit, kModuleName, "D def:Enter (%s:%s:%d)", __func__, kModuleName, __LINE__);
    if (m.opened) return WABS_ALREADY_OPEN;
    int rc = vesk_open(diagPort());
    if (rc != VESK_OK) {
        VMOD_E("E vesk:openlib:status=%d:can't open vesk library", rc);
        return WABS_FAILED;
    }
    rc = vesk_set_debug_config_file(qzDevicePath(VESK_DEBUG_CONFIG_FILE).c_str());
    if (rc != VESK_OK) {
        paramError("debug_config_file", rc);
        vesk_close();
        return WABS_FAILED;
    }
    VMOD_D(kModGeneralBit, kModuleName, "D vesk:opened successfully");
    m.opened = true;
    prv_set_logging_debug_mode();
    prv_veskd_log_init();
    prv_veskd_start_logging_thread();
    int attempts = 0;
    if (!waitForSim(attempts) || !setUpModem() || !registerHandlers() ||
        !waitForSimInfo(attempts)) {
        return failOpen();
    }
    simPlmnInfoChanged(3);
    VMOD_D(kModTraceBit, kModuleName, "D def:Return (%s:%s:%d)", __func__, kModuleName, __LINE__);
    return WABS_OK;
}

void wabs_close(void) {
    if (!mod().opened) return;
    prv_veskd_stop_logging_thread();
    vesk_close();
    ModuleState& m = mod();
    m.opened = false;
    // The codes were the closed modem's and SIM's: the next open asks its own again.
    m.serving_mcc[0] = m.serving_mnc[0] = '\0';
    m.refresh_codes = true;
    m.home_cached = false;
}

void wabs_set_log_mask(uint32_t mask) {
    __atomic_store_n(&gVeskModuleLogMask, mask, __ATOMIC_RELAXED);
}

int wabs_get_module_flags(uint32_t* flags) {
    if (flags) *flags = 1;
    return WABS_OK;
}

int wabs_enable_logging(int enable) {
    if (enable) prv_dump_log_string();
    return WABS_OK;
}

int wabs_log_message(int id, const char* const* names) {
    if (id >= 3 && id <= 7) return WABS_OK;
    VMOD_I("I vesk:wanexc:name=%s:wan exception occurred",
           names && id >= 0 && names[id] ? names[id] : "");
    if (!mod().opened) return WABS_NOT_OPEN;
    prv_dump_log_string();
    return WABS_OK;
}

int wabs_report_event(struct SipcEventHandleStruct* event) {
    const char* name = event ? SipcGetEventName(event) : nullptr;
    const char* source = event ? SipcGetEventSource(event) : nullptr;
    VMOD_D(kModGeneralBit, kModuleName, "D vesk:event %s %s occurred", source ? source : "",
           name ? name : "");
    if (source && name && strcmp(source, "com.vexo33.framework") == 0 &&
        strcmp(name, "fileDownloaded") == 0) {
        prv_veskd_logging_state_ctl(12);
    }
    return WABS_OK;
}

int wabs_get_log_string(char* buffer, int size) {
    int local = size;
    return vesk_module_get_log_string(buffer, &local,
                                      VESK_LOG_REPORT | VESK_LOG_PAGES | VESK_LOG_KIND8);
}

int wabs_exit_611_logging(void) {
    return WABS_OK;
}

int wabs_try_to_use_home_network(void) {
    return WABS_OK;
}

int wabs_update_prl(void) {
    return mod().opened ? WABS_OK : WABS_NOT_OPEN;
}

int wabs_get_firmware_version(char* buffer, int size) {
    return copyIdentity(buffer, size, 36, mod().info.fw_version);
}

int wabs_get_radio_serial_number(char* buffer, int size) {
    return copyIdentity(buffer, size, 16, mod().info.imei);
}

int wabs_get_realm(char* buffer, int size) {
    return wabs_get_radio_serial_number(buffer, size);
}

int wabs_get_imsi(char* buffer, int size) {
    const int rc = copyIdentity(buffer, size, 16, mod().sim.imsi);
    if (rc == WABS_OK) VMOD_D(kModGeneralBit, kModuleName, "D vesk:imsi=%s", buffer);
    return rc;
}

int wabs_get_radio_cert_param2(char* buffer, int size) {
    return wabs_get_imsi(buffer, size);
}

int wabs_get_radio_cert_param1(char* buffer, int size) {
    return copyIdentity(buffer, size, 24, mod().sim.iccid);
}

int wabs_get_radio_phone_number(char* buffer) {
    if (!mod().opened) return WABS_NOT_OPEN;
    buffer[0] = '\0';
    return WABS_OK;
}

int wabs_get_rssi(int* rssi) {
    if (!mod().opened) return WABS_NOT_OPEN;
    *rssi = 0;
    VMOD_D(kModGeneralBit, kModuleName, "D vesk:rssi=%d", *rssi);
    return WABS_OK;
}

int wabs_get_roaming_status(int* status) {
    if (!mod().opened) return WABS_NOT_OPEN;
    uint32_t value = 0;
    const int rc = vesk_get_roaming_status(&value);
    if (rc != VESK_OK) return paramError("roamingstatus", rc), WABS_FAILED;
    *status = value == 1 ? 0 : value == 2 ? 1 : 8;
    return WABS_OK;
}

int wabs_get_data_service_mode(int* mode) {
    if (!mod().opened) return WABS_NOT_OPEN;
    uint32_t value = 0;
    const int rc = vesk_get_data_service_mode(&value);
    if (rc != VESK_OK) return paramError("dsm", rc), WABS_FAILED;
    *mode = value == 1 ? 3 : value == 2 ? 2 : (value == 3 || value == 4) ? 1 : 0;
    VMOD_D(kModTraceBit, kModuleName, "D vesk:data service mode = %d", value);
    return WABS_OK;
}

int wabs_get_bars(int* bars) {
    ModuleState& m = mod();
    if (!m.opened) return WABS_NOT_OPEN;
    VMOD_D(kModTraceBit, kModuleName, "D vesk:getting pdp activation allowed state");
    uint32_t attached = 0, allowed = 0;
    int rc = vesk_get_pdp_context_activation_allowed(&attached, &allowed);
    if (rc != VESK_OK) return paramError("pdpa", rc), WABS_FAILED;
    if (!attached) {
        if (m.reject_known) {
            rc = vesk_get_reject_info(&m.reject);
            if (rc != VESK_OK) {
                VMOD_E("E vesk:get bars:status=%d:failed to update reject PLMN info", rc);
            }
            *bars = vesk_check_hplmn_rej(m.reject) ? -2 : -1;
        } else {
            *bars = -1;
        }
        return WABS_OK;
    }
    rc = vesk_check_for_fatal_failure();
    if (rc == VESK_LINK_DOWN) {
        VMOD_E("E vesk:fatalfailure::modem must be reset because fatal failure has occurred");
        return WABS_FAILED;
    }
    if (rc != VESK_OK) return paramError("fatalstatus", rc), WABS_FAILED;
    VMOD_D(kModTraceBit, kModuleName, "D vesk:getting bars");
    uint32_t value = 0;
    rc = vesk_get_bars(&value);
    if (rc != VESK_OK) return paramError("bars", rc), WABS_FAILED;
    *bars = value == 0 ? 1 : static_cast<int>(value);
    VMOD_D(kModGeneralBit, kModuleName, "D vesk:bars=%d", *bars);
    return WABS_OK;
}

int wabs_get_module_time(int64_t* seconds, int* offset) {
    uint8_t t[VESK_NETWORK_TIME_SIZE] = {0};
    const int rc = vesk_get_network_time(t);
    if (rc == VESK_NOT_AVAILABLE) {
        VMOD_D(kModTraceBit, kModuleName, "D vesk:Network time not provided");
        return WABS_NO_NETWORK_TIME;
    }
    if (rc != VESK_OK) return paramError("local_time", rc), WABS_FAILED;
    tm when{};
    when.tm_mon = t[1] - 1;
    when.tm_mday = t[2];
    when.tm_hour = t[3];
    when.tm_min = t[4];
    when.tm_sec = t[5];
    when.tm_year = (t[6] | (t[7] << 8)) - 1900;
    when.tm_isdst = -1;  // let the C library decide whether daylight saving applies
    int32_t quarters = 0;
    memcpy(&quarters, t + 8, 4);
    if (seconds) *seconds = static_cast<int64_t>(mktime(&when));
    if (offset) *offset = 900 * quarters;
    VMOD_D(kModEventBit, kModuleName, "D vesk:localTimeOffset=%d", 900 * quarters);
    return WABS_OK;
}

int wabs_get_mcc_mnc(int* mcc, int* mnc) {
    if (!mcc || !mnc) return WABS_NO_OUTPUT;
    ModuleState& m = mod();
    VMOD_D(kModTraceBit, kModuleName, "D vesk:getting mcc and mnc to see if it has changed");
    if (!m.refresh_codes) {
        *mcc = atoi(m.serving_mcc);
        *mnc = atoi(m.serving_mnc);
        return WABS_OK;
    }
    auto snap = std::make_unique<vesk_snapshot>();
    uint32_t rat = 0;
    const int rc = vesk_get_snapshot(snap.get(), &rat);
    if (rc != VESK_OK) return paramError("snapshot", rc), WABS_FAILED;
    const char* smcc = snap->common.mcc;
    const char* smnc = snap->common.mnc;
    if (!missingCode(smcc)) {
        if (strcmp(smcc, m.serving_mcc) != 0) {
            prv_report_mcc_change(smcc);
            snprintf(m.serving_mcc, sizeof m.serving_mcc, "%s", smcc);
        }
        *mcc = atoi(smcc);
    }
    if (!missingCode(smnc)) {
        if (strcmp(smnc, m.serving_mnc) != 0)
            snprintf(m.serving_mnc, sizeof m.serving_mnc, "%s", smnc);
        *mnc = atoi(smnc);
    }
    m.refresh_codes = false;
    return WABS_OK;
}

int wabs_get_hplmn_mcc_mnc(int* mcc, int* mnc) {
    if (!mcc || !mnc) return WABS_NO_OUTPUT;
    ModuleState& m = mod();
    VMOD_D(kModTraceBit, kModuleName, "D vesk:getting HPLMN mcc and mnc ...");
    if (!m.home_cached) {
        auto record = std::make_unique<vesk_sim_plmn_info>();
        const int rc = vesk_get_sim_plmn_info(record.get(), 3);
        if (rc != VESK_OK) return paramError("plmn_info", rc), WABS_FAILED;
        m.home_mcc = atoi(record->hplmn[0].mcc);
        m.home_mnc = atoi(record->hplmn[0].mnc);
        m.home_cached = true;
    }
    *mcc = m.home_mcc;
    *mnc = m.home_mnc;
    return WABS_OK;
}

int wabs_originate_call_test(void) {
    if (!mod().opened) return WABS_NOT_OPEN;
    const int rc = vesk_begin_factory_test();
    if (rc != VESK_OK) {
        VMOD_E("E vesk:starttest:error=%d:can't start factory test enable", rc);
        return WABS_FAILED;
    }
    return WABS_OK;
}

int wabs_stop_call_test(void) {
    if (!mod().opened) return WABS_NOT_OPEN;
    char result[256];
    uint32_t size = sizeof result;
    const int rc = vesk_end_factory_test(result, &size);
    if (rc != VESK_OK) {
        VMOD_E("E vesk:starttest:error=%d:can't stop factory test enable", rc);
        return WABS_FAILED;
    }
    return WABS_OK;
}

}  // extern "C"
