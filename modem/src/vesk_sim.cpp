// SIM card state, ICCID and IMSI, registered networks, the SIM's network lists, network names,
// network time and the combined SIM service status.
#include <ctype.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>

#include "vesk_internal.h"
#include "vlib_log.h"
#include "wanmodem/vepkt.h"
#include "wanmodem/vesk.h"

extern "C" {
vesk_sim_plmn_info sSimPlmn;
vesk_cached_sim_iccid_imsi s_cached_sim_iccid_imsi;
uint16_t g_get_time_req;
pthread_mutex_t sVeskTimeMutex = PTHREAD_MUTEX_INITIALIZER;
}

namespace {

constexpr uint32_t kCmdSimStatus = 11;
constexpr uint32_t kCmdSimInfo = 12;
constexpr uint32_t kCmdSimPlmns = 13;
constexpr uint32_t kCmdNetworkTime = 15;
constexpr uint32_t kCmdNetworkName = 32;
constexpr int32_t kSimInfoSize = 60;
constexpr int32_t kSimPlmnsSize = 44;
constexpr int32_t kNameAnswerSize = 33;
constexpr int kMaxEntriesPerAnswer = 10;
constexpr int kNotAvailable = VESK_NOT_AVAILABLE;

// What the SIM-information answer says besides the ICCID and IMSI.
struct SimInfoRecord {
    uint8_t cs_plmn[3];
    uint8_t cs_attr;
    uint8_t ps_plmn[3];
    uint8_t ps_attr;
    uint16_t list_len[6];
};

SimInfoRecord gSimInfo;

// The list fetch position and the most entries the list being fetched may receive.
int gFillCounter = 0;
int gFillLimit = 0;

// Scrambles the answer's word and byte into the network-time request's guard word.
uint16_t guardWord(uint16_t word, uint8_t byte) {
    uint16_t v = static_cast<uint16_t>(word ^ ((byte << 8) | byte));
    v = static_cast<uint16_t>((v << 5) | (v >> 11));
    return static_cast<uint16_t>(v ^ 0xA55A);
}

int simInfoCallback(void*, const uint8_t* payload, int32_t length) {
    wanmodem::PaddedAnswer<kSimInfoSize> a(payload, length);
    if (a.b[0] != 0) return kNotAvailable;
    g_get_time_req = guardWord(wanmodem::le16(a.b + 54), a.b[45]);
    memcpy(gSimInfo.cs_plmn, a.b + 2, 3);
    gSimInfo.cs_attr = a.b[5];
    memcpy(gSimInfo.ps_plmn, a.b + 6, 3);
    gSimInfo.ps_attr = a.b[9];
    for (int i = 0; i < 4; ++i) gSimInfo.list_len[i] = wanmodem::le16(a.b + 46 + 2 * i);
    for (int i = 0; i < 2; ++i) gSimInfo.list_len[4 + i] = wanmodem::le16(a.b + 56 + 2 * i);
    vesk_cached_sim_iccid_imsi& c = s_cached_sim_iccid_imsi;
    if (!c.valid) {
        memcpy(c.iccid, a.b + 10, 20);
        c.iccid[20] = '\0';
        if (!isdigit(static_cast<unsigned char>(c.iccid[19]))) c.iccid[19] = '\0';
        memcpy(c.imsi, a.b + 30, 15);
        c.imsi[15] = '\0';
        c.valid = 1;
    }
    return 0;
}

// One SIM-information request under the time mutex: 0, 7 or a translated failure.
int simInfoRequest() {
    vesklib_time_mutex_lock();
    const int rc =
        vepkt_request_vesk_generic(kCmdSimInfo, nullptr, 0, nullptr, kSimInfoSize, simInfoCallback);
    vesklib_time_mutex_unlock();
    if (rc == kNotAvailable) return VESK_NOT_AVAILABLE;
    return vesklib_translate_status(rc, 0);
}

// Fetches up to `wanted` entries of one SIM list; the translated status of the first failure.
int fetchList(uint8_t list, vesk_plmn_entry* entries, int wanted) {
    gFillCounter = 0;
    gFillLimit = wanted;
    while (gFillCounter < wanted) {
        uint8_t payload[3];
        wanmodem::putLe16(payload, static_cast<uint32_t>(gFillCounter));
        payload[2] = list;
        const int before = gFillCounter;
        const int rc = vepkt_request_vesk_generic(kCmdSimPlmns, payload, sizeof payload, entries,
                                                  kSimPlmnsSize, recv_func_prv_get_sim_plmns);
        const int status = vesklib_translate_status(rc, 0);
        if (status != VESK_OK) return status;
        if (gFillCounter == before) break;  // no entries: the list ends here
    }
    return VESK_OK;
}

int capped(int length, int capacity) {
    return length < capacity ? length : capacity;
}

int fetchAllLists(vesk_sim_plmn_info* r) {
    struct ListSpec {
        uint8_t number;
        vesk_plmn_entry* entries;
        int capacity;
    };
    const ListSpec order[] = {
        {3, r->fplmn, VESK_FPLMN_MAX},       {4, r->pdp_fplmn, VESK_PDP_FPLMN_MAX},
        {2, r->oplmn, VESK_OPLMN_MAX},       {1, r->hplmn, VESK_HPLMN_MAX},
        {5, r->s_applmn, VESK_S_APPLMN_MAX}, {6, r->d_applmn, VESK_D_APPLMN_MAX}};
    for (const ListSpec& l : order) {
        const int len = r->list_len[l.number - 1];
        if (len == 0) continue;
        const int status = fetchList(l.number, l.entries, capped(len, l.capacity));
        if (status != VESK_OK) return status;
    }
    return VESK_OK;
}

void fillRegistered(vesk_sim_plmn_info* r) {
    char mnc[4];
    vesklib_plmn_get_mcc_mnc(gSimInfo.cs_plmn, r->cs_mcc, mnc);
    memcpy(r->cs_mnc, mnc, 4);
    r->cs_mnc[4] = '\0';
    r->cs_attr = gSimInfo.cs_attr;
    vesklib_plmn_get_mcc_mnc(gSimInfo.ps_plmn, r->ps_mcc, mnc);
    memcpy(r->ps_mnc, mnc, 4);
    r->ps_mnc[4] = '\0';
    r->ps_attr = gSimInfo.ps_attr;
}

int networkTimeCallback(void* out, const uint8_t* payload, int32_t length) {
    wanmodem::PaddedAnswer<VESK_NETWORK_TIME_SIZE> a(payload, length);
    if (a.b[0] != 0) return kNotAvailable;
    memcpy(out, a.b, VESK_NETWORK_TIME_SIZE);
    return 0;
}

struct NameAnswer {
    char name[VESK_NETWORK_NAME_MAX + 1];
};

int networkNameCallback(void* out, const uint8_t* payload, int32_t length) {
    wanmodem::PaddedAnswer<kNameAnswerSize> a(payload, length);
    if (a.b[0] != 0) {
        VLOG_E("E vlib:prv_get_network_name_for_plmn:status=%d:Can't get network name for plmn\n",
               a.b[0]);
        return VESK_MODEM_FAILED;
    }
    const int32_t available =
        length - 1 < VESK_NETWORK_NAME_MAX ? length - 1 : VESK_NETWORK_NAME_MAX;
    wanmodem::copyText(static_cast<NameAnswer*>(out)->name, a.b + 1,
                       static_cast<size_t>(available > 0 ? available : 0));
    return 0;
}

// The serving network is one of the SIM's home networks.
int servingInHomeList(const vesk_common_snapshot& snap, bool& found) {
    found = false;
    int status = simInfoRequest();
    if (status != VESK_OK) return status;
    vesk_plmn_entry home[VESK_HPLMN_MAX] = {};
    const int wanted = capped(gSimInfo.list_len[0], VESK_HPLMN_MAX);
    status = fetchList(1, home, wanted);
    if (status != VESK_OK) return status;
    for (int i = 0; i < gFillCounter && i < VESK_HPLMN_MAX; ++i) {
        if (strcmp(home[i].mcc, snap.mcc) == 0 && strcmp(home[i].mnc, snap.mnc) == 0) found = true;
    }
    return VESK_OK;
}

int validCardStatus(uint32_t* result) {
    int status = vesklib_lock_snapshot();
    if (status != VESK_OK) return status;
    vesk_common_snapshot snap{};
    status = vesklib_get_common_snapshot(&snap);
    if (status != VESK_OK) return status;
    if ((snap.ok_to_start_pdp >> 4) == 0) {
        const uint8_t attach = snap.attach_rej_cause;
        const uint8_t rau = snap.rau_rej_cause;
        if (attach == 3 || attach == 6 || rau == 3 || rau == 6) {
            *result = 8;
        } else if (attach == 7 || attach == 8 || rau == 7 || rau == 8) {
            bool found = false;
            status = servingInHomeList(snap, found);
            if (status != VESK_OK) return status;
            *result = found ? 8 : 7;
        } else {
            *result = 7;
        }
    } else if (snap.pdp_state == 2) {
        *result = 11;
    } else {
        *result = snap.pdp_rej_cause != 33 ? 9 : 10;
    }
    return VESK_OK;
}

uint32_t cardWithPin(uint32_t card, uint32_t pin) {
    if (pin == 2) return 2;
    if (pin == 4) return 3;
    if (pin == 5) return 4;
    return card == VESK_SIM_INVALID_CARD ? 6 : 0;
}

}  // namespace

extern "C" {

void vesklib_time_mutex_lock(void) {
    pthread_mutex_lock(&sVeskTimeMutex);
}

void vesklib_time_mutex_unlock(void) {
    pthread_mutex_unlock(&sVeskTimeMutex);
}

int vesk_get_sim_status(uint32_t* card, uint32_t* pin) {
    if (!card || !pin) return VESK_BAD_PARAM;
    int status = vesklib_check_library_status();
    if (status != VESK_OK) return status;
    uint8_t answer[2] = {0, 0};
    status = wanmodem::modemCommand(kCmdSimStatus, nullptr, 0, answer, sizeof answer);
    if (status != VESK_OK) return status;
    *card = answer[0];
    *pin = answer[1];
    return VESK_OK;
}

int vesk_get_tq4_sim_status(uint32_t* result) {
    if (!result) return VESK_BAD_PARAM;
    uint32_t card = 0, pin = 0;
    int status = vesk_get_sim_status(&card, &pin);
    if (status != VESK_OK) return status;
    switch (card) {
        case VESK_SIM_VALID_CARD:
            return validCardStatus(result);
        case VESK_SIM_NO_CARD:
            *result = 1;
            break;
        case VESK_SIM_INVALID_CARD:
        case VESK_SIM_NOT_INIT:
            *result = cardWithPin(card, pin);
            break;
        case VESK_SIM_NOT_READY:
            *result = 0;
            break;
        case VESK_SIM_ILLEGAL_CARD:
            *result = 5;
            break;
        default:
            *result = 6;
            break;
    }
    return VESK_OK;
}

int vesk_get_sim_info(vesk_sim_info* info) {
    if (!info) return VESK_BAD_PARAM;
    int status = vesklib_check_library_status();
    if (status != VESK_OK) return status;
    vesklib_time_mutex_lock();
    const bool cached = s_cached_sim_iccid_imsi.valid;
    vesklib_time_mutex_unlock();
    if (!cached) status = simInfoRequest();
    if (status != VESK_OK) {
        info->iccid[0] = '\0';
        info->imsi[0] = '\0';
        return status;
    }
    // The cache is written by the answer's callback while the time mutex is held.
    vesklib_time_mutex_lock();
    snprintf(info->iccid, sizeof info->iccid, "%s", s_cached_sim_iccid_imsi.iccid);
    snprintf(info->imsi, sizeof info->imsi, "%s", s_cached_sim_iccid_imsi.imsi);
    vesklib_time_mutex_unlock();
    return VESK_OK;
}

const char* vesklib_get_sim_iccid(void) {
    vesk_sim_info info;
    return vesk_get_sim_info(&info) == VESK_OK ? s_cached_sim_iccid_imsi.iccid : nullptr;
}

const char* vesklib_get_sim_imsi(void) {
    vesk_sim_info info;
    return vesk_get_sim_info(&info) == VESK_OK ? s_cached_sim_iccid_imsi.imsi : nullptr;
}

void vesklib_reset_sim_info(void) {
    s_cached_sim_iccid_imsi.valid = 0;
}

int vesk_get_sim_plmn_info(vesk_sim_plmn_info* record, uint32_t flags) {
    if (!record || flags == 0) return VESK_BAD_PARAM;
    int status = vesklib_check_library_status();
    if (status != VESK_OK) return status;
    status = simInfoRequest();
    if (status != VESK_OK) return status;
    if (flags & VESK_PLMN_REGISTERED) fillRegistered(record);
    if (flags & VESK_PLMN_LISTS) {
        memcpy(record->list_len, gSimInfo.list_len, sizeof record->list_len);
        status = fetchAllLists(record);
    }
    return status;
}

int recv_func_prv_get_sim_plmns(void* entries, const uint8_t* answer, int32_t length) {
    wanmodem::PaddedAnswer<kSimPlmnsSize> a(answer, length);
    if (a.b[0] != 0) {
        VLOG_E("E vlib:get_sim_plmns_callback:status=%d:Index out of bound\n", a.b[0]);
        return -3;
    }
    const int count = a.b[1];
    if (count > kMaxEntriesPerAnswer) {
        VLOG_E(
            "E vlib:get_sim_plmns_callback:num_plmns_returned=%d:Modem returned more than 10 "
            "entries\n",
            count);
        return -1;
    }
    vesk_plmn_entry* list = static_cast<vesk_plmn_entry*>(entries);
    for (int i = 0; i < count && gFillCounter < gFillLimit; ++i) {
        const uint8_t* e = a.b + 4 + 4 * i;
        vesk_plmn_entry& out = list[gFillCounter];
        out.attr = e[0];
        out.spare = 0;
        if (vesklib_plmn_get_mcc_mnc(e + 1, out.mcc, out.mnc) != 0) {
            VLOG_E(
                "E vlib:get_sim_plmns_callback:plmn_mccmnc=%s_%s:Wrong or undefined "
                "plmn_mccmnc\n",
                out.mcc, out.mnc);
            return -2;
        }
        ++gFillCounter;
    }
    return 0;
}

int vesk_get_name_for_plmn(char* name, uint32_t* size, const char* mcc, const char* mnc) {
    if (!name || !size || !mcc || !mnc) return VESK_BAD_PARAM;
    if (*size > VESK_NETWORK_NAME_MAX) *size = VESK_NETWORK_NAME_MAX;
    uint8_t plmn[3];
    if (vesklib_mccmnc_to_plmn(mcc, mnc, plmn) != 0) return VESK_BAD_PARAM;
    NameAnswer answer{};
    const int rc = vepkt_request_vesk_generic(kCmdNetworkName, plmn, sizeof plmn, &answer,
                                              kNameAnswerSize, networkNameCallback);
    const int status = vesklib_translate_status(rc, 0);
    if (status != VESK_OK) return status;
    const size_t full = strlen(answer.name);
    if (*size > 0) snprintf(name, *size, "%s", answer.name);
    *size = static_cast<uint32_t>(full);
    return VESK_OK;
}

int vesk_get_network_time(uint8_t* time12) {
    if (!time12) return VESK_BAD_PARAM;
    const int status = vesklib_check_library_status();
    if (status != VESK_OK) return status;
    vesklib_time_mutex_lock();
    uint8_t payload[2];
    wanmodem::putLe16(payload, g_get_time_req);
    const int rc = vepkt_request_vesk_generic(kCmdNetworkTime, payload, sizeof payload, time12,
                                              VESK_NETWORK_TIME_SIZE, networkTimeCallback);
    vesklib_time_mutex_unlock();
    if (rc == kNotAvailable) return VESK_NOT_AVAILABLE;
    return vesklib_translate_status(rc, 0);
}

}  // extern "C"
