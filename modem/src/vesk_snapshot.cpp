// Cell snapshots: freezing one, converting its common part and copying the technology part.
#include <string.h>

#include "vesk_internal.h"
#include "vlib_log.h"
#include "wanmodem/vepkt.h"
#include "wanmodem/vesk.h"

namespace {

constexpr uint32_t kCmdLockSnapshot = 7;
constexpr uint32_t kCmdCommonSnapshot = 8;
constexpr uint32_t kCmdWcdmaSnapshot = 9;
constexpr uint32_t kCmdGsmSnapshot = 10;
constexpr int kLockFailed = VESK_MODEM_FAILED;
constexpr int32_t kWcdmaNghbrOffset = 84;
constexpr int32_t kGsmNghbrOffset = 144;
constexpr int32_t kWcdmaNghbrSize = 10;
constexpr int32_t kGsmNghbrSize = 16;
constexpr int kMaxNghbrs = VESK_MAX_NGHBRS;

int lockCallback(void*, const uint8_t* payload, int32_t length) {
    const uint8_t status = length > 0 ? payload[0] : 0;
    if (status != 0) {
        VLOG_E("E vlib:lock_snapshot_callback:status=%d:No Snapshot is available\n", status);
        return kLockFailed;
    }
    return 0;
}

void plmnTexts(const uint8_t* plmn, char* mcc, char* mnc) {
    vesklib_plmn_get_mcc_mnc(plmn, mcc, mnc);
}

void copyNeighbours(vesk_common_snapshot& r, const uint8_t* a) {
    const int wcdma = a[82] < kMaxNghbrs ? a[82] : kMaxNghbrs;
    for (int i = 0; i < wcdma; ++i) {
        const uint8_t* e = a + kWcdmaNghbrOffset + i * kWcdmaNghbrSize;
        vesk_wcdma_nghbr& n = r.wcdma_nghbrs[i];
        n.psc = wanmodem::le16(e);
        n.uarfcn = wanmodem::le16(e + 2);
        n.rscp = static_cast<int16_t>(wanmodem::le16(e + 4));
        n.ecio = static_cast<int16_t>(wanmodem::le16(e + 6));
        n.cell_set = wanmodem::le16(e + 8);
    }
    const int gsm = a[83] < kMaxNghbrs ? a[83] : kMaxNghbrs;
    for (int i = 0; i < gsm; ++i) {
        const uint8_t* e = a + kGsmNghbrOffset + i * kGsmNghbrSize;
        vesk_gsm_nghbr& n = r.gsm_nghbrs[i];
        n.arfcn = wanmodem::le16(e);
        n.band = e[2];
        n.bsic = e[3];
        n.rssi = static_cast<int16_t>(wanmodem::le16(e + 4));
        n.cell_id = wanmodem::le16(e + 6);
        n.c2 = static_cast<int32_t>(wanmodem::le32(e + 8));
        n.resel_barred = e[12];
        n.in_ra = e[13];
    }
}

int commonCallback(void* out, const uint8_t* payload, int32_t length) {
    uint8_t a[VESK_COMMON_ANSWER_SIZE] = {0};
    memcpy(
        a, payload,
        static_cast<size_t>(length < VESK_COMMON_ANSWER_SIZE ? length : VESK_COMMON_ANSWER_SIZE));
    vesk_common_snapshot& r = *static_cast<vesk_common_snapshot*>(out);
    memset(&r, 0, sizeof r);
    r.version = VESK_SNAPSHOT_VERSION;
    r.field_240 = wanmodem::le16(a + 240);
    r.last_fc = a[248];
    r.last_fc_cause = a[249];
    wanmodem::copyText(r.network_name, a, 32);
    plmnTexts(a + 32, r.mcc, r.mnc);
    r.cell_capability = a[35];
    r.roaming = a[36];
    r.network_mode = a[37];
    r.lac = wanmodem::le16(a + 38);
    r.rac = a[40];
    r.rat = a[41];
    r.arfcn = wanmodem::le16(a + 42);
    r.band = a[44];
    r.cell_id = r.rat != VESK_RAT_GSM ? wanmodem::le32(a + 76) : wanmodem::le16(a + 46);
    r.cs_state = a[48];
    r.ps_state = a[49];
    r.lu_status = a[50];
    r.lu_rej_cause = a[51];
    plmnTexts(a + 52, r.lu_rej_mcc, r.lu_rej_mnc);
    r.attach_status = a[55];
    r.attach_rej_cause = a[56];
    plmnTexts(a + 57, r.attach_rej_mcc, r.attach_rej_mnc);
    r.rau_status = a[60];
    r.rau_rej_cause = a[61];
    plmnTexts(a + 62, r.rau_rej_mcc, r.rau_rej_mnc);
    r.mm_state = a[65];
    r.mm_substate = a[66];
    r.gmm_state = a[67];
    r.gmm_substate = a[68];
    r.byte69 = a[69];
    r.rrc_state = a[70];
    r.byte71 = a[71];
    r.pdp_state = a[72];
    r.pdp_rej_cause = a[73];
    r.ok_to_start_pdp = a[74];
    r.mfrm_drx = a[75];
    r.fc = a[80];
    r.cause = a[81];
    r.num_wcdma_nghbrs = a[82];
    r.num_gsm_nghbrs = a[83];
    copyNeighbours(r, a);
    r.srv_rej_status = a[242];
    r.srv_rej_cause = a[243];
    plmnTexts(a + 244, r.srv_rej_mcc, r.srv_rej_mnc);
    return 0;
}

}  // namespace

extern "C" {

int vesklib_lock_snapshot(void) {
    const int rc =
        vepkt_request_vesk_generic(kCmdLockSnapshot, nullptr, 0, nullptr, 1, lockCallback);
    return vesklib_translate_status(rc, 0);
}

int vesklib_get_common_snapshot(vesk_common_snapshot* record) {
    if (!record) return VESK_BAD_PARAM;
    const int rc = vepkt_request_vesk_generic(kCmdCommonSnapshot, nullptr, 0, record,
                                              VESK_COMMON_ANSWER_SIZE, commonCallback);
    return vesklib_translate_status(rc, 0);
}

int vesklib_get_wcdma_snapshot(uint8_t* buffer) {
    if (!buffer) return VESK_BAD_PARAM;
    const int status = vesklib_check_library_status();
    if (status != VESK_OK) return status;
    return wanmodem::modemCommand(kCmdWcdmaSnapshot, nullptr, 0, buffer, VESK_WCDMA_PART_SIZE);
}

int vesklib_get_gsm_snapshot(uint8_t* buffer) {
    if (!buffer) return VESK_BAD_PARAM;
    const int status = vesklib_check_library_status();
    if (status != VESK_OK) return status;
    return wanmodem::modemCommand(kCmdGsmSnapshot, nullptr, 0, buffer, VESK_GSM_PART_SIZE);
}

int vesk_get_snapshot(vesk_snapshot* snapshot, uint32_t* rat) {
    if (!snapshot || !rat) return VESK_BAD_PARAM;
    int status = vesklib_check_library_status();
    if (status != VESK_OK) return status;
    status = vesklib_lock_snapshot();
    if (status != VESK_OK) return status;
    vesklib_get_common_snapshot(&snapshot->common);
    *rat = snapshot->common.rat;
    if (*rat == VESK_RAT_GSM) return vesklib_get_gsm_snapshot(snapshot->rat_part);
    if (*rat == VESK_RAT_WCDMA) return vesklib_get_wcdma_snapshot(snapshot->rat_part);
    return VESK_OK;
}

}  // extern "C"
