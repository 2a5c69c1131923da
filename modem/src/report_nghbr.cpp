// Neighbour-cell tables of the detail pages: one row per field, one column per cell.
#include "report_internal.h"
#include "wanmodem/wabs.h"

namespace wanmodem {

namespace {

int shownCells(uint8_t count) {
    return count < int{VESK_MAX_NGHBRS} ? count : int{VESK_MAX_NGHBRS};
}

void wcdmaTable(Appender& out, const vesk_common_snapshot& s) {
    const int n = shownCells(s.num_wcdma_nghbrs);
    out.add("******** WCDMA neighbor cell (%d) ********\n", s.num_wcdma_nghbrs);
    out.add("%10.10s: ", "psc");
    for (int i = 0; i < n; ++i) out.add("%6u ", s.wcdma_nghbrs[i].psc);
    out.add("\n%10.10s: ", "arfcn");
    for (int i = 0; i < n; ++i) out.add("%6u ", s.wcdma_nghbrs[i].uarfcn);
    out.add("\n%10.10s: ", "rssi");
    for (int i = 0; i < n; ++i) {
        out.add("%6d ", static_cast<int16_t>(s.wcdma_nghbrs[i].rscp - s.wcdma_nghbrs[i].ecio));
    }
    out.add("\n%10.10s: ", "rscp");
    for (int i = 0; i < n; ++i) out.add("%6d ", s.wcdma_nghbrs[i].rscp);
    out.add("\n%10.10s: ", "ecio");
    for (int i = 0; i < n; ++i) out.add("%6d ", s.wcdma_nghbrs[i].ecio);
    out.add("\n%10.10s: ", "cellSet");
    for (int i = 0; i < n; ++i) out.add("%6s ", enumName(kTabCellSet, s.wcdma_nghbrs[i].cell_set));
    out.add("\n");
}

void gsmTable(Appender& out, const vesk_common_snapshot& s, bool hide) {
    const int n = shownCells(s.num_gsm_nghbrs);
    const vesk_gsm_nghbr* c = s.gsm_nghbrs;
    out.add("******** GSM neighbor cell (%d) ********\n", s.num_gsm_nghbrs);
    out.add("%10.10s: ", "chan");
    for (int i = 0; i < n; ++i) out.add("%-7u ", c[i].arfcn);
    out.add("\n%10.10s: ", "band");
    for (int i = 0; i < n; ++i) out.add("%-7.7s ", enumName(kTabGsmBand, c[i].band));
    out.add("\n%10.10s: ", hide ? "S3" : "bsic");
    for (int i = 0; i < n; ++i) out.add("%-7u ", c[i].bsic);
    out.add("\n%10.10s: ", "rssi");
    for (int i = 0; i < n; ++i) out.add("%-7d ", c[i].rssi);
    out.add("\n%10.10s: ", hide ? "S3" : "cell_id");
    for (int i = 0; i < n; ++i) out.add("%-7d ", c[i].cell_id);
    out.add("\n%10.10s: ", "c2");
    for (int i = 0; i < n; ++i) out.add("%-7d ", c[i].c2);
    out.add("\n%10.10s: ", "cell_in_ra");
    for (int i = 0; i < n; ++i) out.add("%-7u ", c[i].in_ra);
    out.add("\n%10.10s: ", "resel_barred");
    for (int i = 0; i < n; ++i) out.add("%-7u ", c[i].resel_barred);
    out.add("\n");
}

}  // namespace

int printNeighbourCells(Appender& out, const vesk_common_snapshot& snap, uint32_t flags) {
    if (!out.pos) return VESK_BAD_PARAM;
    if (snap.num_wcdma_nghbrs) wcdmaTable(out, snap);
    if (snap.num_gsm_nghbrs) gsmTable(out, snap, (flags & VESK_LOG_HIDE) != 0);
    return 0;
}

}  // namespace wanmodem
