// Modem identity, preferences, reject history, fault records, debug mode and raw NV items.
#include <stdio.h>
#include <string.h>

#include <mutex>
#include <string>

#include "vesk_internal.h"
#include "vlib_log.h"
#include "wanmodem/vepkt.h"
#include "wanmodem/vesk.h"

namespace {

constexpr uint32_t kCmdDiagVersion = 0;
constexpr uint32_t kCmdModemInfo = 14;
constexpr uint32_t kCmdModemPrefs = 16;
constexpr uint32_t kCmdDebugMode = 25;
constexpr uint32_t kCmdRejCauses = 29;
constexpr uint8_t kNvRead = 0x26;
constexpr uint8_t kNvWrite = 0x27;
constexpr uint8_t kFaultRead = 0x2A;
constexpr uint8_t kFaultClear = 0x2B;
constexpr int32_t kModemInfoSize = 59;
constexpr int32_t kPrefsSize = 8;
constexpr int32_t kFaultAnswerSize = 264;
constexpr int32_t kFaultRecords = 20;
constexpr int32_t kFaultRecordSize = 13;
constexpr int32_t kNvRequestSize = 133;
constexpr int32_t kNvAnswerSize = 132;
constexpr uint32_t kNvDebugBit = 0x1000;
constexpr int kImeiConversionFailed = -2;
constexpr int kPrefsFailed = 4;
constexpr size_t kFaultTextMax = 1023;

// The caches are read by the logging thread while the daemon's thread may fill them.
std::mutex gCacheMutex;
vesk_modem_info gInfoCache;
bool gInfoValid = false;
vesk_modem_prefs gPrefsCache;
bool gPrefsValid = false;

bool cachedInfo(vesk_modem_info* info) {
    std::lock_guard lock(gCacheMutex);
    if (gInfoValid) *info = gInfoCache;
    return gInfoValid;
}

bool cachedPrefs(vesk_modem_prefs* prefs) {
    std::lock_guard lock(gCacheMutex);
    if (gPrefsValid) *prefs = gPrefsCache;
    return gPrefsValid;
}

int modemInfoCallback(void* out, const uint8_t* payload, int32_t length) {
    wanmodem::PaddedAnswer<kModemInfoSize> a(payload, length);
    vesk_modem_info* info = static_cast<vesk_modem_info*>(out);
    if (vesklib_convert_imei(a.b + 32, info->imei) != 0) {
        VLOG_E(
            "E vlib:get_modem_info_callback:imei[0]=0x%x,imei[1]=0x%x,imei[8]=0x%x :imei "
            "conversion failed\n",
            a.b[32], a.b[33], a.b[40]);
        return kImeiConversionFailed;
    }
    info->hw_version = wanmodem::le16(a.b + 56);
    wanmodem::copyText(info->fw_version, a.b, 32);
    wanmodem::copyText(info->serial_number, a.b + 44, 12);
    vesklib_plmn_get_mcc_mnc(a.b + 41, info->cust_mcc, info->cust_mnc);
    info->fault_flag = a.b[58];
    info->lib_version = VESK_LIBRARY_VERSION;
    return 0;
}

int prefsCallback(void* out, const uint8_t* payload, int32_t length) {
    wanmodem::PaddedAnswer<kPrefsSize> a(payload, length);
    if (a.b[0] != 0) {
        VLOG_E("E vlib:get_modem_prefs_callback:status=%d:Unforeseen error\n", a.b[0]);
        return kPrefsFailed;
    }
    vesk_modem_prefs* p = static_cast<vesk_modem_prefs*>(out);
    p->nw_select_mode = a.b[2];
    p->test_mode = a.b[3];
    p->band_pref = wanmodem::le16(a.b + 4);
    p->ps_mode = wanmodem::le16(a.b + 6);
    return 0;
}

uint32_t fileNameHash(const uint8_t* name8) {
    size_t len = 0;
    while (len < 8 && name8[len] != 0) ++len;
    SHA1Context ctx;
    SHA1Reset(&ctx);
    SHA1Input(&ctx, name8, static_cast<unsigned>(len));
    return SHA1Result(&ctx) ? ctx.Message_Digest[0] : 0;
}

// Appends a piece only while it fits whole; once one does not, nothing more is appended.
struct BoundedText {
    std::string text;
    bool full = false;
    void add(const std::string& piece) {
        if (full) return;
        if (text.size() + piece.size() > kFaultTextMax) {
            full = true;
            return;
        }
        text += piece;
    }
};

void logFaultRecords(const uint8_t* answer) {
    const int num = wanmodem::le16(answer);
    if (num == 0) return;
    BoundedText t;
    char piece[64];
    snprintf(piece, sizeof piece, "num_faults=%d,num_ignored=%d,faults=", num,
             wanmodem::le16(answer + 2));
    t.add(piece);
    const int count = num < kFaultRecords ? num : kFaultRecords;
    for (int i = 0; i < count; ++i) {
        const uint8_t* r = answer + 4 + i * kFaultRecordSize;
        snprintf(piece, sizeof piece, "%s%d;%x;%d;%d", i ? " " : "", r[1], fileNameHash(r + 2),
                 wanmodem::le16(r + 10), r[12]);
        t.add(piece);
    }
    VLOG_E("E vlib:fault:%s:modem fault occurred\n", t.text.c_str());
}

struct NvAnswer {
    uint8_t data[VESK_NV_ITEM_SIZE];
    uint16_t status;
};

int nvAnswerCallback(void* out, const uint8_t* payload, int32_t length) {
    wanmodem::PaddedAnswer<kNvAnswerSize> a(payload, length);
    NvAnswer* nv = static_cast<NvAnswer*>(out);
    memcpy(nv->data, a.b + 2, VESK_NV_ITEM_SIZE);
    nv->status = wanmodem::le16(a.b + 2 + VESK_NV_ITEM_SIZE);
    return 0;
}

// Sends one NV request; the packet layer's result, with the NV status in `answer`.
int nvRequest(uint8_t command, uint16_t item, const void* data, int length, NvAnswer& answer) {
    uint8_t request[kNvRequestSize] = {0};
    request[0] = command;
    wanmodem::putLe16(request + 1, item);
    if (data && length > 0) memcpy(request + 3, data, static_cast<size_t>(length));
    answer.status = 0xFFFF;
    return vepkt_request_with_callback(request, sizeof request, &answer, kNvAnswerSize,
                                       nvAnswerCallback);
}

int lowNibble(char c) {
    return (c - '0') & 0x0F;
}

}  // namespace

extern "C" {

int vesk_get_modem_info(vesk_modem_info* info) {
    if (!info) return VESK_BAD_PARAM;
    if (cachedInfo(info)) return VESK_OK;
    int status = vesklib_check_library_status();
    if (status != VESK_OK) return status;
    vesk_modem_info fresh{};
    int rc = vepkt_request_vesk_generic(kCmdModemInfo, nullptr, 0, &fresh, kModemInfoSize,
                                        modemInfoCallback);
    status = vesklib_translate_status(rc, 0);
    if (status != VESK_OK) return status;
    uint16_t diag = 0;
    status = vesklib_translate_status(vepkt_request_vesk_0_16(kCmdDiagVersion, &diag), 0);
    if (status != VESK_OK) return status;
    fresh.diag_version = diag;
    if (diag != VESK_EXPECTED_DIAG_VERSION) {
        VLOG_W("W vlib:get_diag_version:diag_version=%u,expected=%u:Diag version mismatch\n", diag,
               static_cast<unsigned>(VESK_EXPECTED_DIAG_VERSION));
    }
    {
        std::lock_guard lock(gCacheMutex);
        gInfoCache = fresh;
        gInfoValid = true;
    }
    *info = fresh;
    return VESK_OK;
}

const char* vesklib_get_modem_imei(void) {
    vesk_modem_info info;
    return vesk_get_modem_info(&info) == VESK_OK ? gInfoCache.imei : nullptr;
}

const char* vesklib_get_modem_fw_version(void) {
    vesk_modem_info info;
    return vesk_get_modem_info(&info) == VESK_OK ? gInfoCache.fw_version : nullptr;
}

void vesklib_reset_modem_info(void) {
    gInfoValid = false;
}

void vesklib_reset_modem_pref(void) {
    gPrefsValid = false;
}

int vesk_get_modem_prefs(vesk_modem_prefs* prefs) {
    if (!prefs) return VESK_BAD_PARAM;
    if (cachedPrefs(prefs)) return VESK_OK;
    int status = vesklib_check_library_status();
    if (status != VESK_OK) return status;
    vesk_modem_prefs fresh{};
    int rc =
        vepkt_request_vesk_generic(kCmdModemPrefs, nullptr, 0, &fresh, kPrefsSize, prefsCallback);
    status = vesklib_translate_status(rc, 0);
    if (status != VESK_OK) return status;
    {
        std::lock_guard lock(gCacheMutex);
        gPrefsCache = fresh;
        gPrefsValid = true;
    }
    *prefs = fresh;
    return VESK_OK;
}

int vesklib_get_rej_causes(uint8_t* history) {
    if (!history) return VESK_BAD_PARAM;
    const int status = vesklib_check_library_status();
    if (status != VESK_OK) return status;
    return wanmodem::modemCommand(kCmdRejCauses, nullptr, 0, history, VESK_REJ_HISTORY_SIZE);
}

int vesk_log_startup_status(void) {
    int status = vesklib_check_library_status();
    if (status != VESK_OK) return status;
    vesk_modem_info info;
    status = vesk_get_modem_info(&info);
    if (status != VESK_OK) {
        VLOG_E("E vlib:get_modem_info:ret=%d:unable to get modem info\n", status);
        return status;
    }
    if (info.fault_flag) {
        status = vesklib_log_fault_codes();
        if (status != 0) return status;
    }
    uint8_t history[VESK_REJ_HISTORY_SIZE] = {0};
    status = vesklib_get_rej_causes(history);
    if (status != VESK_OK) {
        VLOG_E("E vlib:get_reject_causes:ret=%d:unable to get reject causes\n", status);
        return status;
    }
    for (int i = 0; i < VESK_REJ_HISTORY_SIZE / 20; ++i) {
        const uint8_t* r = history + i * 20;
        char mcc[4], mnc[4];
        if (r[0] == 0 || vesklib_plmn_get_mcc_mnc(r, mcc, mnc) != 0) continue;
        VLOG_I(
            "I vlib:plmn_history:mcc=%s,mnc=%s,seqno=%u,no_ps_svr_cnt=%u,lu_last_rej_cause=0x%x,"
            "lu_rej_cnt=%u,attach_last_rej_cause=0x%x,attach_rej_count=%u,rau_last_rej_cause="
            "0x%x,rau_rej_count=%u,pdp_last_rej_cause=0x%x,pdp_rej_count=%u:plmn_rej_history\n",
            mcc, mnc, wanmodem::le16(r + 18), wanmodem::le16(r + 16), r[4], wanmodem::le16(r + 8),
            r[5], wanmodem::le16(r + 10), r[6], wanmodem::le16(r + 12), r[7],
            wanmodem::le16(r + 14));
    }
    return VESK_OK;
}

int vesklib_log_fault_codes(void) {
    uint8_t answer[kFaultAnswerSize] = {0};
    int rc = vepkt_request_0(kFaultRead, answer, kFaultAnswerSize);
    if (rc != 0) {
        VLOG_E("E vlib:fault_codes:status=%d:can't get fault codes\n", rc);
        return VESK_MODEM_FAILED;
    }
    logFaultRecords(answer);
    uint8_t cleared = 0;
    rc = vepkt_request_8(kFaultClear, 0xFF, &cleared, 1);
    if (rc != 0) {
        VLOG_E("E vlib:clear_fault_codes:status=%d:can't clear fault codes\n", rc);
        return VESK_MODEM_FAILED;
    }
    return VESK_OK;
}

int vesklib_set_debug_mode(uint32_t mode) {
    if (mode >= 4) return VESK_BAD_PARAM;
    uint8_t payload[4];
    wanmodem::putLe32(payload, mode);
    const int status = wanmodem::modemCommand(kCmdDebugMode, payload, sizeof payload, nullptr, 0);
    if (status != VESK_OK) {
        VLOG_E("E vlib:vesklib_set_debug_mode:ret=%d:Fail To Set Debug Mode\n", status);
    }
    return status;
}

int vesklib_nv_read(uint16_t item, void* buffer, int length) {
    if (length > VESK_NV_ITEM_SIZE || length < 0 || (length > 0 && !buffer)) return -1;
    wanmodem::vlogDebug(kNvDebugBit, "Reading NV %d, len=%d", item, length);
    NvAnswer answer;
    const int rc = nvRequest(kNvRead, item, nullptr, 0, answer);
    if (rc != 0) {
        VLOG_E("E vlib:vesklib_nv_read:elstatus=%d:nv read failed\n", rc);
        return rc;
    }
    if (answer.status != 0) {
        VLOG_E("E vlib:vesklib_nv_read:status=%d:nv read failed\n", answer.status);
        return VESK_MODEM_FAILED;
    }
    if (length > 0) memcpy(buffer, answer.data, static_cast<size_t>(length));
    return 0;
}

int vesklib_nv_write(uint16_t item, const void* data, int length) {
    if (length > VESK_NV_ITEM_SIZE || length < 0 || (length > 0 && !data)) return -1;
    NvAnswer answer;
    const int rc = nvRequest(kNvWrite, item, data, length, answer);
    if (rc != 0) {
        VLOG_E("E vlib:nv_write:elstatus=%d:nv write failed\n", rc);
        return rc;
    }
    if (answer.status != 0) {
        VLOG_E("E vlib:nv_write:status=%d:nv write failed\n", answer.status);
        return VESK_MODEM_FAILED;
    }
    return 0;
}

int vesklib_convert_imei(const uint8_t* id, char* text) {
    if (!id || !text) return -1;
    if (id[0] != 8 || (id[1] & 0x0F) != 0x0A || (id[8] & 0xF0) != 0) return -1;
    int digits[15];
    int n = 0;
    digits[n++] = id[1] >> 4;
    for (int i = 2; i <= 8; ++i) {
        digits[n++] = id[i] & 0x0F;
        if (i < 8) digits[n++] = id[i] >> 4;
    }
    int sum = 0;
    for (int i = 0; i < 14; ++i) {
        int d = digits[i];
        if (i % 2 == 1) {
            d *= 2;
            d = d / 10 + d % 10;
        }
        sum += d;
    }
    digits[14] = (10 - sum % 10) % 10;
    for (int i = 0; i < 15; ++i) {
        if (digits[i] > 9) return -1;
        text[i] = static_cast<char>('0' + digits[i]);
    }
    text[15] = '\0';
    return 0;
}

int vesklib_plmn_get_mcc_mnc(const uint8_t* plmn, char* mcc, char* mnc) {
    if (!plmn || !mcc || !mnc) return -1;
    if (plmn[0] == 0xFF && plmn[1] == 0xFF && plmn[2] == 0xFF) {
        memcpy(mcc, "fff", 4);
        memcpy(mnc, "fff", 4);
        return 0;
    }
    mcc[0] = static_cast<char>('0' + (plmn[0] & 0x0F));
    mcc[1] = static_cast<char>('0' + (plmn[0] >> 4));
    mcc[2] = static_cast<char>('0' + (plmn[1] & 0x0F));
    mcc[3] = '\0';
    mnc[0] = static_cast<char>('0' + (plmn[2] & 0x0F));
    mnc[1] = static_cast<char>('0' + (plmn[2] >> 4));
    if ((plmn[1] >> 4) != 0x0F) {
        mnc[2] = static_cast<char>('0' + (plmn[1] >> 4));
        mnc[3] = '\0';
    } else {
        mnc[2] = '\0';
    }
    return 0;
}

int vesklib_mccmnc_to_plmn(const char* mcc, const char* mnc, uint8_t* plmn) {
    if (!mcc || !mnc || !plmn || strlen(mcc) < 3 || strlen(mnc) < 2) return -1;
    const int mnc3 = mnc[2] != '\0' ? lowNibble(mnc[2]) : 0x0F;
    plmn[0] = static_cast<uint8_t>((lowNibble(mcc[1]) << 4) | lowNibble(mcc[0]));
    plmn[1] = static_cast<uint8_t>((mnc3 << 4) | lowNibble(mcc[2]));
    plmn[2] = static_cast<uint8_t>((lowNibble(mnc[1]) << 4) | lowNibble(mnc[0]));
    return 0;
}

}  // extern "C"
