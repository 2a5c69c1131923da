/* The modem library's own operations: open and close, events, modem and SIM information,
 * conversions and cell snapshots. Every vesk_ and vesklib_ operation returns a VESK_* status
 * unless its comment says otherwise. */
#ifndef WANMODEM_VESK_H
#define WANMODEM_VESK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    /* These values differ from the VEPKT_* results and must not be mixed with them: a timeout is 5
       here but 1 there, and 6 is a bad parameter here but an overlong request there.
       vesklib_translate_status takes a request result together with the modem's status. */
    VESK_OK = 0,
    VESK_NOT_OPEN = 1,
    VESK_ALREADY_OPEN = 2,
    VESK_LINK_DOWN = 3,
    VESK_MODEM_FAILED = 4,
    VESK_TIMEOUT = 5,
    VESK_BAD_PARAM = 6,
    VESK_NOT_AVAILABLE = 7
};

/* Library events (diagnostic events 0xC00 + id) and log events (log codes 0x10 + id). */
enum {
    VESK_EVENT_BARS = 0,
    VESK_EVENT_PDP_ACTIVATION_ALLOWED = 1,
    VESK_EVENT_DATA_SERVICE_MODE = 2,
    VESK_EVENT_ROAMING_STATUS = 3,
    VESK_EVENT_PS_REJECT = 4,
    VESK_EVENT_PLMN_CHANGE = 5,
    VESK_EVENT_SIM_PLMN_INFO = 6,
    VESK_EVENT_TX_POWER_LIMIT_CHANGE = 7,
    VESK_EVENT_FAST_LOG = 8,
    /* This is the number of ids, not an event: valid ids are 0 to 8, and id 8 corresponds to
       diagnostic event 0xC08. A new event goes before it so that the count grows along. */
    VESK_NUM_EVENTS = 9
};
enum {
    VESK_LEVENT_NAS_PLMN_SEARCH_START = 0,
    VESK_LEVENT_NAS_PLMN_SEARCH_END = 1,
    VESK_LEVENT_NAS_CAMP_ATT_START = 2,
    VESK_LEVENT_NAS_CAMP_ATT_END = 3,
    /* Valid log event ids are 0 to 3, which correspond to log codes 0x10 to 0x13. */
    VESK_NUM_LEVENTS = 4
};

/* callback(event id, data length, data) on the packet layer's dispatch thread. */
typedef void (*vesk_event_callback)(uint16_t id, uint16_t length, void* data);

/* ---- Open and close, status, events, Base64 ---- */
int vesk_open(const char* device_path);
int vesk_close(void);
int vesklib_check_library_status(void);
int vesklib_translate_status(int request_result, int modem_status);
void vesklib_init_events(void);
void vesklib_init_event_log_callbacks(void);
int vesk_set_callback_for_event_id(int id, vesk_event_callback callback);
/* Log events have an id space of their own: id 0 is the start of a PLMN search here but the bars
   event in vesk_set_callback_for_event_id. */
int vesk_set_callback_for_levent_id(int id, vesk_event_callback callback);
void vesklib_exec_event_callback(int id, int length, void* data);
void vesklib_exec_levent_callback(int id, int length, void* data);
int vesk_set_event_mask(uint32_t mask);
int vesk_enable_levent_mask(int flag);
void vesklib_base64_init(void);
/* Base64 turns every 3 bytes into 4 characters, so 10 input bytes need 16 characters with padding,
   before any terminator. */
int vesklib_base64_encode(const uint8_t* in, char* out, int in_len, int out_cap);
int vesklib_base64_decode(const char* in, uint8_t* out, int in_len, int out_cap);

/* ---- Modem information, preferences, reject history, faults, NV items ---- */
typedef struct vesk_modem_info {
    char fw_version[36];
    char serial_number[16];
    /* An IMEI has 15 digits, which leaves one byte for the terminator. */
    char imei[16];
    uint16_t hw_version;
    uint16_t lib_version;
    uint16_t diag_version;
    uint16_t fault_flag;
    /* Country codes have three digits and network codes two or three, so four bytes hold either
       one with its terminator. */
    char cust_mcc[4];
    char cust_mnc[4];
} vesk_modem_info;

typedef struct vesk_modem_prefs {
    uint8_t nw_select_mode; /* 0 automatic, 1 manual, 2 limited service */
    uint8_t test_mode;
    uint16_t band_pref;
    uint16_t ps_mode;
    uint16_t reserved;
} vesk_modem_prefs;

enum { VESK_LIBRARY_VERSION = 121, VESK_EXPECTED_DIAG_VERSION = 111 };
enum { VESK_REJ_HISTORY_SIZE = 640, VESK_NV_ITEM_SIZE = 128 };

int vesk_get_modem_info(vesk_modem_info* info);
const char* vesklib_get_modem_imei(void);
const char* vesklib_get_modem_fw_version(void);
void vesklib_reset_modem_info(void);
void vesklib_reset_modem_pref(void);
int vesk_get_modem_prefs(vesk_modem_prefs* prefs);
/* No length is passed; the buffer must hold VESK_REJ_HISTORY_SIZE bytes. */
int vesklib_get_rej_causes(uint8_t* history640);
int vesk_log_startup_status(void);
int vesklib_log_fault_codes(void);
int vesklib_set_debug_mode(uint32_t mode);
/* -1 for a length above 128, 4 for a non-zero NV status, else the request result. */
int vesklib_nv_read(uint16_t item, void* buffer, int length);
int vesklib_nv_write(uint16_t item, const void* data, int length);
/* Neither size is passed: the identity is 9 bytes, and the text needs 16 bytes for 15 digits and a
   terminator. */
int vesklib_convert_imei(const uint8_t* identity9, char* text16);
int vesklib_plmn_get_mcc_mnc(const uint8_t* plmn3, char* mcc4, char* mnc4);
int vesklib_mccmnc_to_plmn(const char* mcc, const char* mnc, uint8_t* plmn3);

/* SHA-1 with the one-argument result: the digest stays in the context as H0 to H4. */
typedef struct SHA1Context {
    /* The digest is kept as five integers, not as 20 bytes. On a little-endian machine a plain
       memory copy reverses the bytes within each word, so take them out by shifting, highest byte
       first. */
    uint32_t Message_Digest[5];
    /* The two words together form the 64-bit message length that SHA-1 appends, counted in bits. */
    uint32_t Length_Low;
    uint32_t Length_High;
    unsigned char Message_Block[64];
    int Message_Block_Index;
    int Computed;
    int Corrupted;
} SHA1Context;
/* Reset comes before the first input of each message; input may then be given in several parts
   before the result is taken. */
void SHA1Reset(SHA1Context* context);
int SHA1Result(SHA1Context* context);
void SHA1Input(SHA1Context* context, const unsigned char* message, unsigned length);
void SHA1ProcessMessageBlock(SHA1Context* context);
/* Padding needs one marker byte and 8 length bytes, so a tail of up to 55 bytes fits in one
   64-byte block (55 + 1 + 8 = 64), while 56 bytes need a second block. */
void SHA1PadMessage(SHA1Context* context);

/* ---- SIM state and PLMN information ---- */
enum {
    /* Zero means that no card is present, so a zeroed variable already reads as a real state, not
       as an unknown one. */
    VESK_SIM_NO_CARD = 0,
    VESK_SIM_INVALID_CARD = 1,
    VESK_SIM_VALID_CARD = 2,
    VESK_SIM_NOT_INIT = 3,
    VESK_SIM_NOT_READY = 4,
    VESK_SIM_CARD_REINIT = 5,
    VESK_SIM_AVAIL_CARD = 6,
    VESK_SIM_ILLEGAL_CARD = 7
};

typedef struct vesk_sim_info {
    /* This array is 24 bytes while the cached record's is 21, so copy the text by its own length,
       not by the size of the larger array. */
    char iccid[24];
    char imsi[16];
} vesk_sim_info;

typedef struct vesk_plmn_entry {
    char mcc[4];
    char mnc[4];
    uint8_t attr;
    uint8_t spare;
} vesk_plmn_entry;

enum {
    /* The six lists add up to 460 entries of ten bytes, so a vesk_sim_plmn_info takes over 4600
       bytes, which matters on a small thread stack. */
    VESK_HPLMN_MAX = 10,
    VESK_OPLMN_MAX = 260,
    VESK_FPLMN_MAX = 40,
    VESK_PDP_FPLMN_MAX = 40,
    VESK_S_APPLMN_MAX = 70,
    VESK_D_APPLMN_MAX = 40
};

typedef struct vesk_sim_plmn_info {
    /* The lists are numbered from 1 but the array from 0, so list 6 is at index 5. */
    uint16_t list_len[6]; /* SIM lists 1 to 6 */
    char cs_mcc[4];
    /* The registered network codes have five bytes but those in vesk_plmn_entry four, so a copy
       sized by this array would overrun an entry's field. */
    char cs_mnc[5];
    uint8_t cs_attr;
    char ps_mcc[4];
    char ps_mnc[5];
    uint8_t ps_attr;
    vesk_plmn_entry hplmn[VESK_HPLMN_MAX];
    vesk_plmn_entry oplmn[VESK_OPLMN_MAX];
    vesk_plmn_entry fplmn[VESK_FPLMN_MAX];
    vesk_plmn_entry pdp_fplmn[VESK_PDP_FPLMN_MAX];
    vesk_plmn_entry s_applmn[VESK_S_APPLMN_MAX];
    vesk_plmn_entry d_applmn[VESK_D_APPLMN_MAX];
    uint8_t valid;
} vesk_sim_plmn_info;

typedef struct vesk_cached_sim_iccid_imsi {
    char iccid[21];
    char imsi[16];
    uint8_t valid;
} vesk_cached_sim_iccid_imsi;

/* The values are separate bits and can be combined: 1 | 2 = 3 names both. */
enum { VESK_PLMN_REGISTERED = 1, VESK_PLMN_LISTS = 2 };
enum { VESK_NETWORK_TIME_SIZE = 12, VESK_NETWORK_NAME_MAX = 32 };

extern vesk_sim_plmn_info sSimPlmn;
extern vesk_cached_sim_iccid_imsi s_cached_sim_iccid_imsi;
extern uint16_t g_get_time_req;

int vesk_get_sim_status(uint32_t* card_status, uint32_t* pin_status);
int vesk_get_tq4_sim_status(uint32_t* result);
int vesk_get_sim_info(vesk_sim_info* info);
const char* vesklib_get_sim_iccid(void);
const char* vesklib_get_sim_imsi(void);
void vesklib_reset_sim_info(void);
int vesk_get_sim_plmn_info(vesk_sim_plmn_info* record, uint32_t flags);
int vesk_get_name_for_plmn(char* name, uint32_t* size, const char* mcc, const char* mnc);
int vesk_get_network_time(uint8_t* time12);
/* Each lock needs a matching unlock on every path, early returns included. */
void vesklib_time_mutex_lock(void);
void vesklib_time_mutex_unlock(void);
/* The signature is that of vepkt_response_callback, so this can be passed to
   vepkt_request_with_callback; entries is then the request's response buffer. */
int recv_func_prv_get_sim_plmns(void* entries, const uint8_t* answer, int32_t length);

/* ---- Cell snapshots ---- */
typedef struct vesk_wcdma_nghbr {
    uint16_t psc;
    uint16_t uarfcn;
    /* Signal levels are negative numbers, hence the signed type; storing them in an unsigned
       variable would turn them into large positive values. */
    int16_t rscp;
    int16_t ecio;
    uint16_t cell_set; /* 1 active, 2 monitored, 3 detected */
} vesk_wcdma_nghbr;

typedef struct vesk_gsm_nghbr {
    uint16_t arfcn;
    uint8_t band;
    uint8_t bsic;
    int16_t rssi;
    uint16_t cell_id;
    int32_t c2;
    uint8_t resel_barred;
    uint8_t in_ra;
    /* The two spare bytes bring the struct to 16 bytes, a multiple of the 4-byte alignment that c2
       asks for. */
    uint8_t spare[2];
} vesk_gsm_nghbr;

enum { VESK_MAX_NGHBRS = 6, VESK_SNAPSHOT_VERSION = 100 };
enum { VESK_COMMON_ANSWER_SIZE = 252, VESK_WCDMA_PART_SIZE = 396, VESK_GSM_PART_SIZE = 72 };
enum { VESK_RAT_GSM = 0, VESK_RAT_WCDMA = 1, VESK_RAT_INVALID = 255 };

typedef struct vesk_common_snapshot {
    /* With the usual alignment this struct takes 280 bytes, while VESK_COMMON_ANSWER_SIZE is 252,
       so the one cannot be copied over the other as raw bytes. */
    uint32_t version;
    uint16_t field_240;
    uint8_t last_fc;
    uint8_t last_fc_cause;
    char network_name[36];
    char mcc[4];
    char mnc[4];
    uint8_t cell_capability;
    uint8_t mfrm_drx;
    uint8_t fc;
    uint8_t cause;
    uint8_t roaming;
    uint8_t network_mode;
    uint16_t lac;
    uint32_t cell_id;
    uint8_t rac;
    uint8_t rat;
    uint16_t arfcn;
    uint8_t band;
    uint8_t ok_to_start_pdp;
    uint8_t cs_state;
    uint8_t ps_state;
    uint8_t lu_status;
    uint8_t lu_rej_cause;
    char lu_rej_mcc[4];
    char lu_rej_mnc[4];
    uint8_t attach_status;
    uint8_t attach_rej_cause;
    char attach_rej_mcc[4];
    char attach_rej_mnc[4];
    uint8_t rau_status;
    uint8_t rau_rej_cause;
    char rau_rej_mcc[4];
    char rau_rej_mnc[4];
    uint8_t srv_rej_status;
    uint8_t srv_rej_cause;
    char srv_rej_mcc[4];
    char srv_rej_mnc[4];
    uint8_t mm_state;
    uint8_t mm_substate;
    uint8_t gmm_state;
    uint8_t gmm_substate;
    uint8_t byte69;
    uint8_t rrc_state;
    uint8_t byte71;
    uint8_t pdp_state;
    uint8_t pdp_rej_cause;
    /* The neighbour arrays have a fixed size of VESK_MAX_NGHBRS, so readers go by these counts and
       never beyond 6. */
    uint8_t num_wcdma_nghbrs;
    uint8_t num_gsm_nghbrs;
    vesk_wcdma_nghbr wcdma_nghbrs[VESK_MAX_NGHBRS];
    vesk_gsm_nghbr gsm_nghbrs[VESK_MAX_NGHBRS];
} vesk_common_snapshot;

/* The common record followed by room for the larger technology part, copied as it comes. */
typedef struct vesk_snapshot {
    vesk_common_snapshot common;
    /* The array is sized for the 396-byte WCDMA part; a GSM part fills only its first 72 bytes.
       Its element type promises no alignment, so copy wider values out instead of casting the
       pointer. */
    uint8_t rat_part[VESK_WCDMA_PART_SIZE];
} vesk_snapshot;

int vesklib_lock_snapshot(void);
int vesklib_get_common_snapshot(vesk_common_snapshot* record);
/* The caller provides VESK_WCDMA_PART_SIZE bytes here and VESK_GSM_PART_SIZE bytes for the GSM
   call; neither function is told the buffer's size. */
int vesklib_get_wcdma_snapshot(uint8_t* buffer396);
int vesklib_get_gsm_snapshot(uint8_t* buffer72);
int vesk_get_snapshot(vesk_snapshot* snapshot, uint32_t* rat);

/* ---- Radio controls and status queries ---- */
typedef struct vesk_bars_entry {
    /* vesk_set_bars_table gets no count, so a table must close with an entry whose rat is neither
       0 nor 1. A zero-filled entry does not end it, because 0 means GSM. */
    uint32_t rat; /* 0 GSM, 1 WCDMA; anything else ends the table */
    uint8_t first_threshold;
    uint8_t second_threshold;
    uint8_t bars;
    uint8_t spare;
} vesk_bars_entry;

typedef struct vesk_reject_info {
    uint8_t cs_state;
    uint8_t ps_state;
    uint8_t lu_status;
    uint8_t lu_rej_cause;
    /* Codes are integers in this record but text in the snapshot and SIM records, so convert one
       form before comparing them. */
    uint32_t rej_mcc;
    uint32_t rej_mnc;
    uint32_t home_mcc;
    uint32_t home_mnc;
    uint32_t serv_mcc;
    uint32_t serv_mnc;
} vesk_reject_info;

int vesk_set_bars_update_period(uint32_t seconds);
int vesk_get_bars(uint32_t* bars);
int vesk_set_bars_table(const vesk_bars_entry* table);
int vesk_get_roaming_status(uint32_t* status);
int vesk_get_data_service_mode(uint32_t* mode);
int vesk_get_pdp_context_activation_allowed(uint32_t* attached, uint32_t* allowed);
int vesk_set_max_tx_power(uint8_t value);
int vesk_get_max_tx_power(uint8_t* value);
int vesk_initiate_fast_dormancy(void);
int vesk_begin_factory_test(void);
int vesk_end_factory_test(char* text, uint32_t* size);
int vesklib_enable_connector_test(void);
int vesklib_connector_test(uint16_t value);
int vesk_set_field_test_mode(int flag);
int vesk_get_field_test_mode(uint32_t* mode);
int vesk_check_for_fatal_failure(void);
/* The record filled here is what vesk_check_hplmn_rej takes, by value, so check the status before
   passing it on. */
int vesk_get_reject_info(vesk_reject_info* record);
/* 1 when the home network rejected the device for good, else 0. */
int vesk_check_hplmn_rej(vesk_reject_info record);

#ifdef __cplusplus
}
#endif

#endif
