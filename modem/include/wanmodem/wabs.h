/* The WAN abstraction interface the WAN daemon calls, the status report and the proximity
 * transmit-power limiter. */
#ifndef WANMODEM_WABS_H
#define WANMODEM_WABS_H

#include <stdint.h>

#include "wanmodem/vesk.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Results of the wabs_ functions. */
enum {
    WABS_OK = 0,
    WABS_NOT_OPEN = 1,
    WABS_FAILED = 2,
    WABS_ALREADY_OPEN = 4,
    WABS_BUFFER_TOO_SHORT = 7,
    WABS_NO_OUTPUT = 11,
    WABS_NO_NETWORK_TIME = 13
};

/* The diagnostic port; the setting WAN_DIAG_PORT overrides it. */
#define WABS_DEFAULT_DIAG_PORT "/dev/tts/USB1"
#define WABS_DIAG_PORT_SETTING "WAN_DIAG_PORT"

extern uint32_t gVeskModuleLogMask;
extern int gLogDebugMode;

struct SipcEventHandleStruct;

int wabs_open(void);
void wabs_close(void);
void wabs_set_log_mask(uint32_t mask);
int wabs_get_module_flags(uint32_t* flags);
int wabs_enable_logging(int enable);
int wabs_log_message(int id, const char* const* names);
int wabs_report_event(struct SipcEventHandleStruct* event);
int wabs_get_log_string(char* buffer, int size);
int wabs_exit_611_logging(void);
int wabs_try_to_use_home_network(void);
int wabs_update_prl(void);
int wabs_get_firmware_version(char* buffer, int size);
int wabs_get_radio_serial_number(char* buffer, int size);
int wabs_get_realm(char* buffer, int size);
int wabs_get_imsi(char* buffer, int size);
int wabs_get_radio_cert_param2(char* buffer, int size);
int wabs_get_radio_cert_param1(char* buffer, int size);
int wabs_get_radio_phone_number(char* buffer);
int wabs_get_rssi(int* rssi);
int wabs_get_roaming_status(int* status);
int wabs_get_data_service_mode(int* mode);
int wabs_get_bars(int* bars);
int wabs_get_module_time(int64_t* seconds, int* offset);
int wabs_get_mcc_mnc(int* mcc, int* mnc);
int wabs_get_hplmn_mcc_mnc(int* mcc, int* mnc);
int wabs_originate_call_test(void);
int wabs_stop_call_test(void);

/* Status report and log lines. */
enum {
    VESK_LOG_HIDE = 0x01,
    VESK_LOG_KIND2 = 0x02,
    VESK_LOG_KIND4 = 0x04,
    VESK_LOG_KIND8 = 0x08,
    VESK_LOG_KIND16 = 0x10,
    VESK_LOG_REPORT = 0x20,
    VESK_LOG_PAGES = 0x40
};
int vesk_module_get_log_string(char* buffer, int* size, uint32_t flags);
const char* vesk_module_enum_to_str(int table, int value);
void vesk_module_update_ppp(int64_t* tx_rate, int64_t* rx_rate);
/* The diagnostic version of the modem information, or -1 when it cannot be read. */
int prv_get_diag_version(void);
/* Append at *position with *space left and update both; 6 for a missing or empty position. */
int prv_print_neighbor_cells(char** position, int* space, const vesk_common_snapshot* snapshot,
                             uint32_t flags);
/* Appends the PLMN report section or page (flags 0x20/0x40) and the line fields (0x02-0x10);
 * the fetch status when the SIM's lists cannot be read. */
int prv_veskd_plmn_info_string(char** report_position, int* report_space, char** line_position,
                               int* line_space, uint32_t flags, uint32_t list_mask);

/* Logging state machine. */
void prv_veskd_log_init(void);
void prv_veskd_start_logging_thread(void);
void prv_veskd_stop_logging_thread(void);
void prv_veskd_logging_state_ctl(int trigger);
void prv_veskd_update_plmn_list(uint32_t list_mask);
void prv_event_log_nas_pre_camp(uint16_t id, uint16_t length, void* payload);
void prv_event_log_nas_pre_attach(uint16_t id, uint16_t length, void* payload);

/* Proximity transmit-power limiter. */
int prox_open(const char* sensor_dir, const char* config_path);
void prox_close(void);
int prox_change_pwr_mode(int high);
/* Sensor registers under the sensor directory: 0, 3 when the entry cannot be opened, 4 when it
 * cannot be written or read after four attempts. */
int prox_write_reg(const char* name, uint16_t value);
int prox_read_reg(const char* name, uint16_t* value);
int prox_hw_reset(void);

#ifdef __cplusplus
}
#endif

#endif
