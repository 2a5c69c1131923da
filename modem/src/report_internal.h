// Internals of the status report: bounded appending, name tables and the shared report state.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include <mutex>

#include "wanmodem/vesk.h"

namespace wanmodem {

// Appends bounded prints; a piece that does not fit leaves no space for anything after it.
struct Appender {
    char* pos = nullptr;
    size_t space = 0;

    void add(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool usable() const { return pos && space > 0; }
};

// Name tables by index (0 to 23), the service-reject status table and the P/F table.
enum NameTable {
    kTabProcState = 0,
    kTabService = 1,
    kTabMmCause = 2,
    kTabMmState = 3,
    kTabMmSub = 4,
    kTabGmmState = 5,
    kTabGmmSub = 6,
    kTabPdpState = 7,
    kTabSmCause = 8,
    kTabRat = 9,
    kTabRoaming = 10,
    kTabBandPref = 11,
    kTabWcdmaBand = 12,
    kTabGsmBand = 13,
    kTabRrc = 14,
    kTabCellSet = 15,
    kTabSelection = 16,
    kTabPsMode = 17,
    kTabOnOff = 18,
    kTabOplmnAct = 19,
    kTabActingAct = 20,
    kTabHplmnAct = 21,
    kTabSimCard = 22,
    kTabSimPin = 23,
    kTabSrvRejStatus = 100,
    kTabPdpForbidden = 101
};
const char* enumName(int table, int value);

// Report state shared by the report, the PLMN writer and the logging state machine.
struct ReportState {
    bool internal_build = false;
    bool static_done = false;
    std::mutex ppp_mutex;
    char ppp_local[16] = {0};
    char ppp_peer[16] = {0};
    bool counters_known = false;
    uint64_t rx_bytes = 0;
    uint64_t tx_bytes = 0;
    uint64_t prev_rx = 0;
    uint64_t prev_tx = 0;
    uint64_t prev_ms = 0;
    std::mutex plmn_mutex;
    vesk_sim_plmn_info plmn{};
};
ReportState& reportState();

// Appends the PLMN section, page and line fields (PLMN mutex taken inside).
int plmnInfoString(Appender* report, Appender* line, uint32_t flags, uint32_t list_mask);

// Appends the neighbour tables of the detail pages.
int printNeighbourCells(Appender& out, const vesk_common_snapshot& snap, uint32_t flags);

// Fields of the technology parts, read at their offsets.
int32_t partI16(const uint8_t* p, size_t at);
uint32_t partU16(const uint8_t* p, size_t at);
int32_t partI32(const uint8_t* p, size_t at);
uint32_t partU32(const uint8_t* p, size_t at);

}  // namespace wanmodem
