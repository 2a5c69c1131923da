// The modem status report: numbered report, detail pages and the system-log lines.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>

#include "report_internal.h"
#include "vmod_log.h"
#include "wanmodem/wabs.h"

namespace wanmodem {

ReportState& reportState() {
    static ReportState* s = new ReportState;
    return *s;
}

namespace {

constexpr uint32_t kKindBits = 0x1E;
constexpr uint32_t kBufferBits = VESK_LOG_REPORT | VESK_LOG_PAGES;
constexpr int kNoValue = -9999;
constexpr int32_t kSirScale = 335544;
constexpr size_t kLineSize = 1024;
constexpr const char* kModule = "vesk_module";

// Everything one call gathers before it writes.
struct Gathered {
    vesk_snapshot snap{};
    uint32_t rat = 0;
    vesk_modem_info info{};
    vesk_modem_prefs prefs{};
    vesk_sim_info sim{};
    uint32_t card = 0;
    uint32_t pin = 0;
    int bars = -1;
    int rssi = kNoValue;
    int ecio = kNoValue;
    int hsdpa = 0;
    int egprs = 0;
    const char* band = "";
    int64_t tx_rate = -1;
    int64_t rx_rate = -1;
    bool hide = false;
};

const uint8_t* part(const Gathered& g) {
    return g.snap.rat_part;
}

void staticLine(uint32_t flags) {
    ReportState& s = reportState();
    if (s.static_done) return;
    if (!(flags & kKindBits)) {
        s.static_done = true;
        return;
    }
    vesk_modem_info info{};
    vesk_modem_prefs prefs{};
    if (vesk_get_modem_info(&info) != VESK_OK || vesk_get_modem_prefs(&prefs) != VESK_OK) return;
    vesk_sim_info sim{};
    vesk_get_sim_info(&sim);
    const bool hide = flags & VESK_LOG_HIDE;
    char line[512];
    Appender out{line, sizeof line};
    out.add(
        "FW_Ver=%s,HW_Ver=0x%x,SN=%s,library_Ver=%d,Diag_Ver=%d,Customized_MCC=%s,"
        "Customized_MNC=%s,IMEI=%s,",
        info.fw_version, info.hw_version, hide ? "" : info.serial_number, info.lib_version,
        info.diag_version, info.cust_mcc, info.cust_mnc, hide ? "" : info.imei);
    out.add("Test_Mode=%s,Carrier_Selection=%s,Packet_Switch_Mode=0x%x,Band_Preferences=0x%x,",
            enumName(kTabOnOff, prefs.test_mode), enumName(kTabSelection, prefs.nw_select_mode),
            prefs.ps_mode, prefs.band_pref);
    out.add("ICCID=%s,IMSI=%s", hide ? "" : sim.iccid, hide ? "" : sim.imsi);
    VMOD_I("I vesk:static:%s:", line);
    s.static_done = true;
}

void deriveRadio(Gathered& g) {
    if (g.rat == VESK_RAT_WCDMA) {
        for (int i = 0; i < VESK_MAX_NGHBRS && i < g.snap.common.num_wcdma_nghbrs; ++i) {
            const vesk_wcdma_nghbr& n = g.snap.common.wcdma_nghbrs[i];
            if (n.cell_set != 1) continue;
            g.ecio = n.ecio;
            g.rssi = n.rscp - n.ecio;
        }
        g.band = enumName(kTabWcdmaBand, g.snap.common.band);
        g.hsdpa = part(g)[20];
    } else if (g.rat == VESK_RAT_GSM) {
        g.rssi = partI16(part(g), 0);
        g.band = enumName(kTabGsmBand, g.snap.common.band);
        g.egprs = part(g)[24];
    }
}

// Reads what the buffer part needs; false when it has to be skipped.
bool gatherForBuffer(Gathered& g) {
    if (vesk_get_modem_info(&g.info) != VESK_OK || vesk_get_modem_prefs(&g.prefs) != VESK_OK ||
        vesk_get_sim_status(&g.card, &g.pin) != VESK_OK) {
        return false;
    }
    uint32_t bars = 0;
    g.bars = vesk_get_bars(&bars) == VESK_OK ? static_cast<int>(bars) : -1;
    vesk_get_sim_info(&g.sim);
    vesk_module_update_ppp(&g.tx_rate, &g.rx_rate);
    return true;
}

void rejectLine(Appender& out, const char* label, int cause, const char* mcc, const char* mnc) {
    if (cause) {
        out.add("%s(%d)%s%s%s%s%s\n", label, cause, enumName(kTabMmCause, cause), "-", mcc, "/",
                mnc);
    } else {
        out.add("%s(%d)%s%s%s%s%s\n", label, cause, enumName(kTabMmCause, cause), " ", " ", " ",
                " ");
    }
}

void numberedReport(Appender& out, const Gathered& g) {
    const vesk_common_snapshot& c = g.snap.common;
    ReportState& s = reportState();
    out.add(
        "2  ******** MODEM ********\n2.1  Firmware:  %s\n3  ******** SIM ********\n3.1  ICCID "
        "  :  %s\n",
        g.info.fw_version, g.hide ? "" : g.sim.iccid);
    out.add(
        "4  ******** NETWORK ********\n4.1  MCC MNC:  %5.5s-%-5.5s\n4.2  BAND   :  (%d) "
        "%-10s\n4.3  %s :  %-10u\n4.4  %s   :  %-5d\n4.5  %s   :  %-5d\n4.6  Selection Mode:  "
        "(%d) %s\n",
        c.mcc, c.mnc, c.band, g.band, g.hide ? "C3" : "CellID", c.cell_id, g.hide ? "L3" : "LAC ",
        c.lac, g.hide ? "R3" : "RAC ", c.rac, g.prefs.nw_select_mode,
        enumName(kTabSelection, g.prefs.nw_select_mode));
    out.add("5  ******** STATE ********\n5.1 Bars:  %d\n5.2 RSSI:  %d\n5.3 RAT :  (%d) %s\n",
            g.bars, g.rssi, c.rat, enumName(kTabRat, c.rat));
    out.add(
        "6  ******** STATUS ********\n6.1 Service Status(CS,PS): (%d,%d)%s/%s\n6.2 MM "
        "State/Sub: (%d,%d)%s/%s\n6.3 MM LU State: (%d)%s\n6.4 GMM Attach State: (%d)%s\n6.5 "
        "GMM State/Sub: (%d,%d)%s/%s\n6.6 GMM RAU State: (%d)%s\n6.7 PDP State: (%d)%s \n6.8 "
        "SIM Status: (%d, %d) %s/%s \n",
        c.cs_state, c.ps_state, enumName(kTabService, c.cs_state),
        enumName(kTabService, c.ps_state), c.mm_state, c.mm_substate,
        enumName(kTabMmState, c.mm_state), enumName(kTabMmSub, c.mm_substate), c.lu_status,
        enumName(kTabProcState, c.lu_status), c.attach_status,
        enumName(kTabProcState, c.attach_status), c.gmm_state, c.gmm_substate,
        enumName(kTabGmmState, c.gmm_state), enumName(kTabGmmSub, c.gmm_substate), c.rau_status,
        enumName(kTabProcState, c.rau_status), c.pdp_state, enumName(kTabPdpState, c.pdp_state),
        g.card, g.pin, enumName(kTabSimCard, g.card), enumName(kTabSimPin, g.pin));
    out.add("7  ******** REJECT CAUSES ********\n");
    rejectLine(out, "7.1 MM LU Rej Cause:  ", c.lu_rej_cause, c.lu_rej_mcc, c.lu_rej_mnc);
    rejectLine(out, "7.2 GMM Attach Rej Cause: ", c.attach_rej_cause, c.attach_rej_mcc,
               c.attach_rej_mnc);
    rejectLine(out, "7.3 GMM RAU Rej Cause: ", c.rau_rej_cause, c.rau_rej_mcc, c.rau_rej_mnc);
    out.add("7.4 PDP Rej Cause: (%d)%s\n", c.pdp_rej_cause, enumName(kTabSmCause, c.pdp_rej_cause));
    out.add(
        "8  ******** WCDMA ********\n8.1 ECIO               :   %d\n8.2 HSDPA Indication   :  "
        "(%d) %s\n9 ******** GSM ********\n9.1 EGPRS Indication   :  (%d) %s\n10 ******** WAN "
        "********\n10.1 IP Address :  %s\n",
        g.ecio, g.hsdpa ? 1 : 0, g.hsdpa ? "Enabled" : "Disabled", g.egprs ? 1 : 0,
        g.egprs ? "Enabled" : "Disabled", s.ppp_local);
    plmnInfoString(&out, nullptr, VESK_LOG_REPORT, 3);
}

const char* yesNo(bool v) {
    return v ? "YES" : "NO";
}
const char* enabled(bool v) {
    return v ? "Enabled" : "Disabled";
}

void wcdmaPage(Appender& out, const uint8_t* w) {
    const int32_t t = partI32(w, 16) / kSirScale;
    out.add(
        "******** WCDMA Statistics ********\nTX Power = %-6d    CRC Total = %-6d CRC Error = "
        "%-6d\nTPC Up = %-6d      TPC Down = %-6d  TPC Samples = %-6d\nInst SIR = "
        "%-10dTarget SIR = %d.%d\nHSDPA capability/cqi_feedback_cycle = %d/%d\nQPSK/16QAM = %d "
        "/ %d\n",
        partI16(w, 0), partU16(w, 2), partU16(w, 4), partU16(w, 6), partU16(w, 8), partU16(w, 10),
        partI16(w, 12), t / 100, t % 100, w[20], w[21], partU16(w, 356), partU16(w, 358));
    out.add("%10.10s: ", "cqi_reported");
    int acks = 0, nacks = 0;
    for (int i = 0; i < 31; ++i) {
        out.add("%d , ", partU16(w, 36 + 8 * i));
        acks += partU16(w, 38 + 8 * i);
        nacks += partU16(w, 40 + 8 * i);
        if ((i + 1) % 8 == 0) out.add("\n%10.10s  ", "");
    }
    out.add("\n");
    out.add(
        "Total ACKS/NACKS/ACKS+NACKS = %d/%d/%d\nHS OPS Start/Stop/Reconfig = %d/%d/%d\nHARQ "
        "Stats - ",
        acks, nacks, acks + nacks, w[24], w[26], w[25]);
    out.add("%10.10s: ", "recd_bits");
    long long total = 0;
    for (int i = 0; i < 6; ++i) {
        out.add("%d,", partI32(w, 292 + 12 * i));
        total += partU32(w, 292 + 12 * i);
    }
    out.add("\n");
    out.add("Total Received Bits = %d\nSCCH attempts/Valid : %d/%d\n", static_cast<int>(total),
            partI32(w, 28), partI32(w, 32));
}

void gsmPage(Appender& out, const uint8_t* p, bool hide) {
    out.add(
        "******** GSM Statistics ********\n%s / rssi:  %d / %d\nServing Cell c1 / c2:      %d "
        "/ %d\nTX Power: %d     RX Quality Avg: %d\nNumber of active DL/UL slots: %d / "
        "%d\nblock mean/cv bep: %d / %d\nfiltered mean/cv bep: %d / %d\negprs "
        "capability/status: %d / %d\nNumber of blocks for CS stats: %d\nCS1:  %-4d  CS2:  %-4d "
        " CS3:  %-4d  CS4:  %-4d  \nMCS1: %-4d  MCS2: %-4d  MCS3: %-4d  MCS4: %-4d  \nMCS5: "
        "%-4d  MCS6: %-4d  MCS7: %-4d  MCS8: %-4d  \nMCS9: %-4d\n",
        hide ? "S3" : "Serving Cell bsic", partU16(p, 2), partI16(p, 0), partI32(p, 4),
        partI32(p, 8), p[12], partU16(p, 26), p[13], p[14], partU16(p, 16), partU16(p, 18),
        partU16(p, 20), partU16(p, 22), p[24], p[25], partU16(p, 28), partU16(p, 30),
        partU16(p, 32), partU16(p, 34), partU16(p, 36), partU16(p, 38), partU16(p, 40),
        partU16(p, 42), partU16(p, 44), partU16(p, 46), partU16(p, 48), partU16(p, 50),
        partU16(p, 52), partU16(p, 54));
    if (prv_get_diag_version() > 104) {
        out.add(
            "mac_mode:     %-6d   mac_xfr_state: %-6d\nmac_null_fsm: %-6d   mac_idle_fsm:  "
            "%-6d\nrlc_dl_rx:    %-6d   rlc_ul_tx:     %-6d\nrlc_ul_retx: %-6d\n",
            p[56], p[59], p[57], p[58], partI32(p, 60), partI32(p, 64), partI32(p, 68));
    }
}

void detailPages(Appender& out, const Gathered& g) {
    const vesk_common_snapshot& c = g.snap.common;
    ReportState& s = reportState();
    out.add(
        "******** Modem Info ********\nHW Ver: 0x%x , S/N = %s\nlibrary Ver: %d   Diag Ver: "
        "%d\nCustomized MCC/MNC = %s/%s\nIMEI: %s\nIMSI: %s\n",
        g.info.hw_version, g.info.serial_number, g.info.lib_version, g.info.diag_version,
        g.info.cust_mcc, g.info.cust_mnc, g.info.imei, g.sim.imsi);
    const uint16_t ps = g.prefs.ps_mode;
    const uint16_t bp = g.prefs.band_pref;
    out.add(
        "******** Modem Preference ********\nTest Mode: %s\nPacket Switch Mode:  %s[%s],   "
        "%s[%s]\nBand Preferences:\n  %-8s[%-3s], %-8s[%-3s], %-8s[%-3s], %-8s[%-3s]\n  "
        "%-8s[%-3s], %-8s[%-3s], %-8s[%-3s]\n",
        enumName(kTabOnOff, g.prefs.test_mode), enumName(kTabPsMode, 1), enabled(ps & 1),
        enumName(kTabPsMode, 2), enabled(ps & 2), enumName(kTabBandPref, 1), yesNo(bp & 1),
        enumName(kTabBandPref, 4), yesNo(bp & 4), enumName(kTabBandPref, 2), yesNo(bp & 2),
        enumName(kTabBandPref, 8), yesNo(bp & 8), enumName(kTabBandPref, 64), yesNo(bp & 64),
        enumName(kTabBandPref, 32), yesNo(bp & 32), enumName(kTabBandPref, 16), yesNo(bp & 16));
    uint8_t power = 0;
    const bool has_power = vesk_get_max_tx_power(&power) == VESK_OK;
    out.add(
        "******** Additional WAN Info ********\nNetwork: %-16s MCC/MNC: %s/%s\nBand:%-20s "
        "ARFCN: %-d \nRoaming: %-10s       Proximity: %d%s\nCell Capability: %-6d   MFRM_DRX: "
        "%-10d\nNetwork Mode: %-10d  RRC State: %s\nFC: %-4d Cause: %-4d      Last FC: %-4d "
        "Last Cause: %-4d\nWCDMA nghbrs: %-10d  GSM nghbrs: %d\n",
        c.network_name, c.mcc, c.mnc, g.band, c.arfcn, enumName(kTabRoaming, c.roaming),
        has_power ? power : -1, has_power ? "" : "(N/A)", c.cell_capability, c.mfrm_drx,
        c.network_mode, enumName(kTabRrc, c.rrc_state), c.fc, c.cause, c.last_fc, c.last_fc_cause,
        c.num_wcdma_nghbrs, c.num_gsm_nghbrs);
    printNeighbourCells(out, c, g.hide ? VESK_LOG_HIDE : 0);
    if (g.rat == VESK_RAT_WCDMA) wcdmaPage(out, part(g));
    if (g.rat == VESK_RAT_GSM) gsmPage(out, part(g), g.hide);
    plmnInfoString(&out, nullptr, VESK_LOG_PAGES, 3);
    out.add(
        "******** PPP Info ********\nIP address: %s\nDest ip address: %s\nRX Bytes: %-9lld   "
        "   TX Bytes: %-9lld\nRX Rate(B/s): %-8lld   TX Rate(B/s): %-8lld\n",
        s.ppp_local, s.ppp_peer, s.counters_known ? static_cast<long long>(s.rx_bytes) : -1LL,
        s.counters_known ? static_cast<long long>(s.tx_bytes) : -1LL,
        static_cast<long long>(g.rx_rate), static_cast<long long>(g.tx_rate));
}

void nonZeroPairs(Appender& out, const uint8_t* w, size_t first, size_t stride, int count) {
    for (int i = 0; i < count; ++i) {
        const uint32_t v = partU16(w, first + stride * static_cast<size_t>(i));
        if (v) out.add("%d;%d|", i, v);
    }
}

void wcdmaRatLine(const uint8_t* w) {
    char text[kLineSize];
    Appender out{text, sizeof text};
    const int32_t t = partI32(w, 16) / kSirScale;
    out.add(
        "TX_Power=%d,CRC_Total=%d,CRC_Error=%d,TPC_Up=%d,TPC_Down=%d,TPC_Samples=%d,Inst_SIR="
        "%d,Target_SIR=%d.%d,HSDPA_capability=%d,HSDPA_cqi_feedback_cycle=%d,QPSK=%d,16QAM=%d,",
        partI16(w, 0), partU16(w, 2), partU16(w, 4), partU16(w, 6), partU16(w, 8), partU16(w, 10),
        partI16(w, 12), t / 100, t % 100, w[20], w[21], partU16(w, 356), partU16(w, 358));
    out.add("cqi_reported=");
    nonZeroPairs(out, w, 36, 8, 31);
    out.add(",cqi_acks=");
    nonZeroPairs(out, w, 38, 8, 31);
    out.add(",cqi_nacks=");
    nonZeroPairs(out, w, 40, 8, 31);
    int acks = 0, nacks = 0;
    for (int i = 0; i < 31; ++i) {
        acks += partU16(w, 38 + 8 * i);
        nacks += partU16(w, 40 + 8 * i);
    }
    out.add(
        ",Total_ACKS=%d,Total_NACKS=%d,Total_ACK_AND_NACKS=%d,HS_OPS_START=%d,HS_OPS_STOP=%d,"
        "HS_OPS_RECONFIG=%d,",
        acks, nacks, acks + nacks, w[24], w[26], w[25]);
    if (prv_get_diag_version() >= 106) {
        out.add(
            "Num_rbs=%d,DL_rb_rate=%d,UL_rb_rate=%d,rx_pdu_bytes=%d,rx_data_pdu_cnt=%d,"
            "rx_err_pdu_cnt=%d,rx_nak_pdu_cnt=%d,rlc_reset_cnt=%d,tx_pdu_bytes=%d,tx_pdu_cnt=%d,"
            "retx_pdu_cnt=%d,tx_nak_pdu_cnt=%d,",
            partI16(w, 14), partI32(w, 364), partI32(w, 368), partI32(w, 380), partU16(w, 374),
            partU16(w, 372), partU16(w, 376), partU16(w, 384), partI32(w, 392), partU16(w, 386),
            partU16(w, 388), partU16(w, 390));
    }
    out.add("recd_bits=");
    long long total = 0;
    for (int i = 0; i < 6; ++i) {
        const uint32_t v = partU32(w, 292 + 12 * i);
        total += v;
        if (v) out.add("%d;%d|", i, static_cast<int>(v));
    }
    out.add(",Total_Received_Bits=%d,SCCH_Attempts=%d,SCCH_Valid=%d", static_cast<int>(total),
            partI32(w, 28), partI32(w, 32));
    VMOD_I("I vesk:diagw:%s:", text);
}

void gsmRatLine(const uint8_t* p, bool hide) {
    char text[kLineSize];
    Appender out{text, sizeof text};
    out.add(
        "%s=%d,SC_rssi=%d,SC_c2=%d,SC_c1=%d,TX_Power=%d,RX_Quality_Avg=%d,Number_of_active_"
        "DL_slots=%d,Number_of_active_UL_slots=%d,block_mean_bep=%d,block_cv_bep=%d,filtered_"
        "mean_bep=%d,filtered_cv_bep=%d,egprs_capability=%d,egprs_status=%d,Number_of_blocks_"
        "for_CS_stats=%d,",
        hide ? "S3" : "SC_bsic", partU16(p, 2), partI16(p, 0), partI32(p, 4), partI32(p, 8), p[12],
        partU16(p, 26), p[13], p[14], partU16(p, 16), partU16(p, 18), partU16(p, 20),
        partU16(p, 22), p[24], p[25], partU16(p, 28));
    out.add("CS=");
    for (int i = 0; i < 4; ++i) {
        if (const uint32_t v = partU16(p, 30 + 2 * i)) out.add("%d;%d|", i + 1, v);
    }
    out.add(",MCS=");
    for (int i = 0; i < 9; ++i) {
        if (const uint32_t v = partU16(p, 38 + 2 * i)) out.add("%d;%d|", i + 1, v);
    }
    if (prv_get_diag_version() > 104) {
        out.add(
            ",mac_mode=%d,mac_null_fsm=%d,mac_idle_fsm=%d,mac_xfr_state=%d,rlc_dl_rx=%d,"
            "rlc_ul_tx=%d,rlc_ul_retx=%d",
            p[56], p[57], p[58], p[59], partI32(p, 60), partI32(p, 64), partI32(p, 68));
    }
    VMOD_I("I vesk:diagg:%s:", text);
}

void neighbourFields(Appender& out, const vesk_common_snapshot& c) {
    out.add("num_wcdma_nghbrs=%d,num_gsm_nghbrs=%d,", c.num_wcdma_nghbrs, c.num_gsm_nghbrs);
    const int nw = std::min<int>(c.num_wcdma_nghbrs, VESK_MAX_NGHBRS);
    if (nw) out.add("wcdma_nghbrs_cell_val=");
    for (int i = 0; i < nw; ++i) {
        const vesk_wcdma_nghbr& n = c.wcdma_nghbrs[i];
        out.add("%u;%u;%d;%d;%d;%s%s", n.psc, n.uarfcn, n.rscp - n.ecio, n.rscp, n.ecio,
                enumName(kTabCellSet, n.cell_set), i + 1 < nw ? "|" : ",");
    }
    const int ng = std::min<int>(c.num_gsm_nghbrs, VESK_MAX_NGHBRS);
    if (ng) out.add("gsm_nghbrs_cell_val=");
    for (int i = 0; i < ng; ++i) {
        const vesk_gsm_nghbr& n = c.gsm_nghbrs[i];
        out.add("%u;%s;%u;%d;%d;%d;%u;%u%s", n.arfcn, enumName(kTabGsmBand, n.band), n.bsic, n.rssi,
                n.cell_id, n.c2, n.in_ra, n.resel_barred, i + 1 < ng ? "|" : ",");
    }
}

// "0x%x;name" and the rejecting network, or empty texts when there was no rejection.
void causeFields(Appender& out, const char* cause_key, int cause, const char* name,
                 const char* plmn_key, const char* mcc, const char* mnc) {
    out.add("%s=0x%x;%s,%s=%s%s%s,", cause_key, cause, name, plmn_key, cause ? mcc : "",
            cause ? "/" : "", cause ? mnc : "");
}

void stateFields(Appender& out, const vesk_common_snapshot& c) {
    out.add(
        "CS_State=%s,PS_State=%s,GMM_Attach=%s,GMM_RAU_Status=%s,MM_LU_State=%s,PDP_State=%s,"
        "RRC_State=%s,FC=%d,Cause=%d,Last_FC=%d,Last_FC_Cause=%d,",
        enumName(kTabService, c.cs_state), enumName(kTabService, c.ps_state),
        enumName(kTabProcState, c.attach_status), enumName(kTabProcState, c.rau_status),
        enumName(kTabProcState, c.lu_status), enumName(kTabPdpState, c.pdp_state),
        enumName(kTabRrc, c.rrc_state), c.fc, c.cause, c.last_fc, c.last_fc_cause);
    causeFields(out, "MM_LU_Rej", c.lu_rej_cause, enumName(kTabMmCause, c.lu_rej_cause),
                "MM_LU_Rej_MCCMNC", c.lu_rej_mcc, c.lu_rej_mnc);
    causeFields(out, "GMM_Attach_Rej", c.attach_rej_cause,
                enumName(kTabMmCause, c.attach_rej_cause), "Attach_Rej_MCCMNC", c.attach_rej_mcc,
                c.attach_rej_mnc);
    causeFields(out, "GMM_RAU_Rej", c.rau_rej_cause, enumName(kTabMmCause, c.rau_rej_cause),
                "RAU_Rej_MCCMNC", c.rau_rej_mcc, c.rau_rej_mnc);
}

void logLines(uint32_t kind, Gathered& g) {
    const vesk_common_snapshot& c = g.snap.common;
    char text[kLineSize];
    Appender out{text, sizeof text};
    if (kind == VESK_LOG_KIND8) {
        if (g.rat == VESK_RAT_WCDMA) wcdmaRatLine(part(g));
        if (g.rat == VESK_RAT_GSM) gsmRatLine(part(g), g.hide);
        ReportState& s = reportState();
        std::lock_guard lock(s.ppp_mutex);
        vesk_module_update_ppp(&g.tx_rate, &g.rx_rate);
        out.add(
            "Version=%u,Network=%s,Roaming=%s,Network_Mode=%d,Cell_Capability=%d,MFRM_DRX=%d,"
            "rx_bytes=%lld,tx_bytes=%lld,rx_rate=%lld,tx_rate=%lld,",
            c.version, c.network_name, enumName(kTabRoaming, c.roaming), c.network_mode,
            c.cell_capability, c.mfrm_drx,
            s.counters_known ? static_cast<long long>(s.rx_bytes) : -1LL,
            s.counters_known ? static_cast<long long>(s.tx_bytes) : -1LL,
            static_cast<long long>(g.rx_rate), static_cast<long long>(g.tx_rate));
    }
    if (kind == VESK_LOG_KIND4 || kind == VESK_LOG_KIND8) {
        neighbourFields(out, c);
        if (kind == VESK_LOG_KIND4 && g.rat == VESK_RAT_WCDMA) {
            out.add("TX_Power=%d,CRC_Total=%d,CRC_Error=%d,", partI16(part(g), 0),
                    partU16(part(g), 2), partU16(part(g), 4));
        } else if (kind == VESK_LOG_KIND4 && g.rat == VESK_RAT_GSM) {
            const uint8_t* p = part(g);
            out.add("%s=%d,SC_rssi=%d,SC_c2=%d,SC_c1=%d,TX_Power=%d,RX_Quality_Avg=%d,",
                    g.hide ? "S3" : "SC_bsic", partU16(p, 2), partI16(p, 0), partI32(p, 4),
                    partI32(p, 8), p[12], partU16(p, 26));
        }
        out.add("%s=%d,%s=%d,%s=%u,OK_To_Start_PDP=%x,", g.hide ? "L3" : "LAC", c.lac,
                g.hide ? "R3" : "RAC", c.rac, g.hide ? "C3" : "CellID", c.cell_id,
                c.ok_to_start_pdp);
        stateFields(out, c);
        out.add("Serv_Rej_Detach_Status=0x%x;%s,", c.srv_rej_status,
                enumName(kTabSrvRejStatus, c.srv_rej_status));
        causeFields(out, "Serv_Rej_Detach_Cause", c.srv_rej_cause,
                    enumName(kTabMmCause, c.srv_rej_cause), "Serv_Rej_Detach_MCCMNC", c.srv_rej_mcc,
                    c.srv_rej_mnc);
        out.add("PDP_Rej=0x%x;%s,", c.pdp_rej_cause, enumName(kTabSmCause, c.pdp_rej_cause));
    }
    if (kind == VESK_LOG_KIND16) {
        out.add("RAT=%s,MCCMNC=%s/%s,GMM_State=%s/%s,MM_State=%s/%s,", enumName(kTabRat, c.rat),
                c.mcc, c.mnc, enumName(kTabGmmState, c.gmm_state),
                enumName(kTabGmmSub, c.gmm_substate), enumName(kTabMmState, c.mm_state),
                enumName(kTabMmSub, c.mm_substate));
        stateFields(out, c);
        {
            ReportState& s = reportState();
            std::lock_guard lock(s.plmn_mutex);
            s.plmn.valid = 0;
        }
        plmnInfoString(nullptr, &out, VESK_LOG_KIND8, VESK_PLMN_REGISTERED);
        VMOD_I("I vesk:rplmn_update:%s:", text);
        return;
    }
    out.add("RAT=%s,MCCMNC=%s/%s,ARFCN=%d,Band=%s,GMM_State=%s/%s,MM_State=%s/%s",
            enumName(kTabRat, c.rat), c.mcc, c.mnc, c.arfcn, g.band,
            enumName(kTabGmmState, c.gmm_state), enumName(kTabGmmSub, c.gmm_substate),
            enumName(kTabMmState, c.mm_state), enumName(kTabMmSub, c.mm_substate));
    VMOD_I("I vesk:diagc:%s:", text);
}

}  // namespace

}  // namespace wanmodem

extern "C" {

int prv_get_diag_version(void) {
    vesk_modem_info info;
    return vesk_get_modem_info(&info) == VESK_OK ? info.diag_version : -1;
}

int prv_print_neighbor_cells(char** position, int* space, const vesk_common_snapshot* snapshot,
                             uint32_t flags) {
    if (!position || !*position || !space || !snapshot || *space <= 0) return VESK_BAD_PARAM;
    wanmodem::Appender out{*position, static_cast<size_t>(*space)};
    const int rc = wanmodem::printNeighbourCells(out, *snapshot, flags);
    *position = out.pos;
    *space = static_cast<int>(out.space);
    return rc;
}

int prv_veskd_plmn_info_string(char** report_position, int* report_space, char** line_position,
                               int* line_space, uint32_t flags, uint32_t list_mask) {
    auto appenderOf = [](char** pos, int* space) {
        return wanmodem::Appender{pos ? *pos : nullptr,
                                  space && *space > 0 ? static_cast<size_t>(*space) : 0};
    };
    wanmodem::Appender report = appenderOf(report_position, report_space);
    wanmodem::Appender line = appenderOf(line_position, line_space);
    const int rc = wanmodem::plmnInfoString(&report, &line, flags, list_mask);
    if (report_position && report_space) {
        *report_position = report.pos;
        *report_space = static_cast<int>(report.space);
    }
    if (line_position && line_space) {
        *line_position = line.pos;
        *line_space = static_cast<int>(line.space);
    }
    return rc;
}

int vesk_module_get_log_string(char* buffer, int* size, uint32_t flags) {
    using namespace wanmodem;
    if (flags == 0) return 0;
    const bool to_buffer = flags & kBufferBits;
    if (to_buffer && (!buffer || !size)) return WABS_NO_OUTPUT;
    ReportState& s = reportState();
    if (!s.internal_build) flags |= VESK_LOG_HIDE;
    staticLine(flags);
    auto g = std::make_unique<Gathered>();
    g->hide = flags & VESK_LOG_HIDE;
    const int capacity = to_buffer && *size > 0 ? *size : 0;
    Appender out{buffer, static_cast<size_t>(capacity)};
    const int status = vesk_get_snapshot(&g->snap, &g->rat);
    if (status != VESK_OK) {
        if (to_buffer) {
            out.add("Unable to get snapshot. status=%d\n", status);
            *size = -static_cast<int>(out.space);
        }
        if (flags & kKindBits) VMOD_I("I vesk:diag:snapshot_err_status=%d:snapshot", status);
        return 0;
    }
    deriveRadio(*g);
    if (to_buffer) {
        std::lock_guard lock(s.ppp_mutex);
        if (gatherForBuffer(*g)) {
            if (flags & VESK_LOG_REPORT) numberedReport(out, *g);
            if (flags & VESK_LOG_PAGES) detailPages(out, *g);
        }
    }
    const uint32_t kind = flags & ~(VESK_LOG_HIDE | kBufferBits);
    if (kind) {
        if (kind != VESK_LOG_KIND2 && kind != VESK_LOG_KIND4 && kind != VESK_LOG_KIND8 &&
            kind != VESK_LOG_KIND16) {
            VMOD_E("E vesk:prv_vesk_getsyslog_snapshot:bad param:bad parameters");
        } else {
            logLines(kind, *g);
        }
    }
    if (to_buffer) *size = capacity - static_cast<int>(out.space);
    return 0;
}

}  // extern "C"
