// Smooth maps between levels and raw intensities, their choice by LED type, and the register
// tables of colour-adjustable lights.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <cmath>

#include <configvalues.h>
#include <devcaps.h>
#include <plog.h>

#include "fl_internal.h"
#include "testroot.h"

namespace {

using lightctl::kColumns;
using lightctl::kRows;

// Turns light levels into raw register values, choosing by LED type and night setting. Plain
// lights get one 26-entry map from flmap_init, and flmap_inv searches such a map backwards from
// raw value to level. Colour lights get tables of 26 brightness rows by 25 amber columns, built
// once at load; cafl_init only points the process-wide g_caflMap at the right ones, so it must
// succeed before caflWhite, cafl_get_register_values and the request getters have real values to
// return. Night mode is sampled inside the two init calls, so a later change takes effect only
// when they run again.
constexpr int kMapA[26] = {1,  1,  2,  3,  4,  6,  8,  10, 12, 14, 16, 19,  23,
                           26, 29, 33, 38, 43, 48, 53, 58, 71, 85, 98, 112, 168};
constexpr int kMapB[26] = {0,  1,   2,   3,   4,   6,   9,   13,  16,  29,  41,   53,   68,
                           88, 113, 145, 187, 240, 309, 399, 515, 665, 860, 1114, 1448, 4095};
constexpr int kMapC[26] = {1,   1,   20,  127, 217, 288, 378, 448, 505,  554,  596,  653,  702,
                           743, 780, 814, 858, 896, 930, 961, 989, 1039, 1082, 1119, 1155, 4095};
constexpr int kMapD[26] = {0,    20,   45,   95,   177,  250,  395,  496,  572,
                           756,  873,  944,  1014, 1084, 1155, 1225, 1295, 1368,
                           1441, 1515, 1588, 1662, 1735, 1809, 1882, 4095};
constexpr int kMapE[26] = {0,   2,   3,   4,   7,   13,   19,   29,   46,   69,   110,  165,  240,
                           340, 453, 590, 754, 949, 1179, 1448, 1760, 2119, 2528, 2994, 3520, 4095};
constexpr int kMapF[26] = {1,   2,   3,   4,   6,   10,   15,   28,   48,   75,   113,  163,  227,
                           310, 412, 537, 688, 870, 1084, 1334, 1626, 1963, 2346, 2784, 3280, 4095};
constexpr int kMapG[26] = {1,   2,   3,   4,   5,   6,    7,    19,   34,   54,   89,   127,  191,
                           286, 445, 604, 764, 940, 1089, 1253, 1433, 1627, 1830, 2056, 2291, 2529};
constexpr int kMapH[26] = {1,    2,    3,    4,    6,    14,   28,   49,  78,
                           120,  167,  245,  336,  465,  607,  775,  969, 1162,
                           1382, 1627, 1898, 2195, 2531, 2893, 3280, 4095};
constexpr int kMapI[26] = {0,   7,   11,  14,  19,  20,  33,  43,   54,   91,   130,  238,  283,
                           334, 396, 470, 557, 661, 784, 931, 1190, 1312, 1558, 1851, 2290, 4095};
// The peak, 255, is entry 24 and entry 25 drops to 0, so the map ascends only through entry 24,
// and that is the last index a search may use.
constexpr int kMapJ[26] = {1,  2,  3,  4,  5,  6,   7,   8,   9,   10,  13,  19,  26,
                           36, 47, 60, 75, 90, 107, 126, 147, 170, 196, 224, 255, 0};

// White at full brightness by amber column: it falls from 1404 to 116 while the matching amber row
// climbs from 0 to 1899.
constexpr int kVimbleWhiteRow25[kColumns] = {1404, 1350, 1297, 1243, 1189, 1136, 1082, 1028, 975,
                                             921,  867,  814,  760,  706,  653,  599,  545,  492,
                                             438,  384,  331,  277,  223,  170,  116};
// Replaces the curve's own row 2. In column 24 the curve gives 116 * (2/25)^2.2, about 0.45, which
// rounds to 0, while this row keeps the white at 1.
constexpr int kVimbleWhiteRow2[kColumns] = {3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2,
                                            1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr int kVimbleWhiteNightRow25[kColumns] = {113, 108, 104, 100, 95, 91, 87, 85, 83,
                                                  80,  78,  76,  73,  71, 68, 65, 62, 59,
                                                  56,  52,  49,  45,  40, 35, 29};
constexpr int kVimbleAmberRow25[kColumns] = {0,    1136, 1297, 1392, 1461, 1515, 1559, 1596, 1629,
                                             1658, 1683, 1706, 1728, 1747, 1766, 1783, 1799, 1814,
                                             1828, 1841, 1854, 1866, 1878, 1889, 1899};
constexpr int kFenwynWhiteRow25[kColumns] = {1897, 1887, 1877, 1867, 1856, 1845, 1833, 1820, 1807,
                                             1793, 1779, 1763, 1746, 1728, 1709, 1688, 1665, 1640,
                                             1612, 1580, 1543, 1501, 1449, 1383, 1293};
constexpr int kFenwynAmberRow25[kColumns] = {0,    1050, 1219, 1319, 1389, 1444, 1489, 1527, 1560,
                                             1589, 1615, 1638, 1660, 1680, 1698, 1715, 1731, 1746,
                                             1760, 1773, 1786, 1798, 1809, 1820, 1831};

using Table = int[kRows][kColumns];

// A table grown from its top row: row r takes the top row scaled along a gamma curve, never
// below the row before (and an optional given row 2), so values grow with the row and keep the
// top row's direction along the amber columns.
void growTable(Table& t, const int* top, double scale, const int* row2) {
    // Row 0 is dark in every column and is the floor that row 1 is compared against.
    for (int c = 0; c < kColumns; ++c) t[0][c] = 0;
    for (int r = 1; r < kRows; ++r) {
        // The factor reaches 1 at row 25 and falls steeply below it: row 1 gets about 0.00084, so
        // a top value of 1404 starts at 1.
        double f = std::pow(r / 25.0, 2.2);
        for (int c = 0; c < kColumns; ++c) {
            int v = static_cast<int>(std::lround(top[c] * scale * f));
            if (r == 2 && row2) v = row2[c];
            if (r == 25) v = static_cast<int>(std::lround(top[c] * scale));
            // Needs the row before to be final, so rows have to be filled upwards; a given row 2
            // passes through the same floor.
            t[r][c] = std::max(v, t[r - 1][c]);
        }
    }
    if (!row2) return;
    for (int r = 3; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) t[r][c] = std::max(t[r][c], t[r - 1][c]);
}

struct CaflTables {
    Table vimbleWhite, vimbleWhiteNight, vimbleAmber1, vimbleAmber1Night, vimbleAmber2,
        vimbleAmber2Night, fenwynWhite, fenwynWhiteNight, fenwynAmber1, fenwynAmber1Night;
    CaflTables() {
        growTable(vimbleWhite, kVimbleWhiteRow25, 1.0, kVimbleWhiteRow2);
        growTable(vimbleWhiteNight, kVimbleWhiteNightRow25, 1.0, nullptr);
        growTable(vimbleAmber1, kVimbleAmberRow25, 1.0, nullptr);
        growTable(vimbleAmber1Night, kVimbleAmberRow25, 0.08, nullptr);
        growTable(vimbleAmber2, kVimbleAmberRow25, 0.9, nullptr);
        growTable(vimbleAmber2Night, kVimbleAmberRow25, 0.072, nullptr);
        growTable(fenwynWhite, kFenwynWhiteRow25, 1.0, nullptr);
        growTable(fenwynWhiteNight, kFenwynWhiteRow25, 0.08, nullptr);
        growTable(fenwynAmber1, kFenwynAmberRow25, 1.0, nullptr);
        growTable(fenwynAmber1Night, kFenwynAmberRow25, 0.08, nullptr);
    }
};
// Computed during static initialisation, so static initialisers in other files must not rely on
// it. g_caflMap keeps pointers into it, which hold because it lasts until the process exits.
const CaflTables kCaflTables;

// The selected colour tables and amber requests (process-wide, set at open).
struct CaflMap {
    // Null until cafl_init succeeds. Readers test this pointer and then use amber1 unchecked, so
    // the two must be set together.
    const Table* white = nullptr;
    const Table* amber1 = nullptr;
    // Also null on a light type that has a single amber channel.
    const Table* amber2 = nullptr;
    unsigned long amber1Request = 0;
    unsigned long amber2Request = 0;
};
CaflMap g_caflMap;

// Only the exact text Y8INV means night; a failed lookup or any other value means day. The string
// is released on every path, and free accepts null when none was set.
bool nightMode() {
    RegStringList value = nullptr;
    bool night = getDynamicConfigValue("winmgr.colorinverse.pref", &value) == 0 && value &&
                 strcmp(value, "Y8INV") == 0;
    free(value);
    return night;
}

// The caller owns the string and must free it. Null means the capabilities could not be loaded or
// gave no type.
char* ledType() {
    if (devcap_initialize() != 0) return nullptr;
    return devcap_get_string("frontlight", "led_type");
}

// One LED type covers two maps, told apart by an ADC reading: 99 or less selects G, while 100 or
// more, a missing file or unreadable text selects H.
const int* pelto4Map() {
    std::string path =
        qzDevicePath("/sys/devices/platform/imx-i2c.0/i2c-0/0-003c/max77696-adc.0/ain1");
    FILE* f = fopen(path.c_str(), "r");
    if (!f) return kMapH;
    int value = 0;
    bool read = fscanf(f, "%d", &value) == 1;
    fclose(f);
    return read && value < 100 ? kMapG : kMapH;
}

}  // namespace

namespace lightctl {

int mapTop(const int* map) {
    return map == kMapJ ? kMapJ[24] : map[25];
}

int caflWhite(int row, int amber) {
    // 0 is the answer for a bad index as well as before cafl_init, so the table is not touched in
    // either case.
    if (!g_caflMap.white || row < 0 || row >= kRows || amber < 0 || amber >= kColumns) return 0;
    return (*g_caflMap.white)[row][amber];
}

}  // namespace lightctl

extern "C" {

// Falls back to J for a missing or unknown type; only the rusken, vimble and dorvel types have a
// night variant. The result points to static data: it can be kept and must not be freed. Two calls
// can return different maps if the night setting changed in between.
const int* flmap_init(void) {
    char* type = ledType();
    const int* map = kMapJ;
    if (!type) {
        plog_info("def:frontlight:devcap has no LED type, default to Orlina:");
        return map;
    }
    std::string t = type;
    if (t == "rusken_led" || t == "vimble_led") {
        map = kMapB;
        if (nightMode()) {
            plog_info("def:frontlight:Setting to nightmode:");
            map = kMapA;
        }
    } else if (t == "pelto_10led") {
        map = kMapE;
    } else if (t == "pelto_6led") {
        map = kMapF;
    } else if (t == "pelto_4led") {
        map = pelto4Map();
    } else if (t == "dorvel_led") {
        map = kMapD;
        if (nightMode()) {
            plog_debug(0, "def:frontlight:Setting to nightmode:");
            map = kMapC;
        }
    } else if (t == "tamsa_led") {
        map = kMapI;
    }
    plog_debug(0, "def:frontlight:LED type:%s:", type);
    // Released only after the log line above has printed it; t is a separate copy.
    free(type);
    return map;
}

// The search reads only map entries 0 to n: an index past n reads as entry n.
int flmap_inv(const int* map, int n, int v) {
    if (!map || n < 0) return 0;
    auto at = [map, n](int k) { return map[std::min(k, n)]; };
    // Bisection over entries that must not decrease. hi starts one past n so that the midpoint can
    // reach n: 24 and 26 give 25. On map B, raw 50 narrows down to entries 10 and 11 (41 and 53),
    // and the nearer, 11, wins.
    int lo = 0, hi = n + 1, mid = hi / 2;
    int a = 0, b = 0;
    bool found = false;
    while (lo <= hi) {
        // With repeated values the entry hit first wins: raw 1 on map A, where entries 0 and 1 are
        // both 1, gives level 1 when n is 25.
        if (at(mid) == v) return std::min(mid, n);
        if (at(mid) < v) {
            if (mid == hi) {
                a = b = mid;
                found = true;
                break;
            }
            if (v <= at(mid + 1)) {
                a = mid, b = mid + 1;
                found = true;
                break;
            }
            lo = mid;
        } else {
            // Reached for a value below entry 0, such as raw 0 on map A, which gives level 0.
            if (mid == lo) {
                a = b = mid;
                found = true;
                break;
            }
            hi = mid;
        }
        int next = (lo + hi) / 2;
        if (next == mid) {  // only a value above the map's top stops the bracket shrinking
            // Raw 9999 on map B ends with lo 25, hi 26 and mid 25, and is reported as level 25.
            a = b = std::min(hi, n);
            found = true;
            break;
        }
        mid = next;
    }
    if (!found) a = b = 0;
    // A tie goes to the lower level: raw 47 on map B lies 6 from both 41 and 53 and gives 10.
    int result = v - at(a) <= at(b) - v ? a : b;
    return std::min(result, n);
}

// Both -1 paths return before anything is stored, so a failed call leaves an earlier selection
// unchanged. The selection is written without a lock, so this has to finish before other threads
// read the tables.
int cafl_init(void) {
    char* type = ledType();
    if (!type) {
        plog_info("def:frontlight:cafl_init:devcap has no LED type");
        return -1;
    }
    bool night = nightMode();
    std::string t = type;
    if (t == "vimble_led") {
        g_caflMap.white = night ? &kCaflTables.vimbleWhiteNight : &kCaflTables.vimbleWhite;
        g_caflMap.amber1 = night ? &kCaflTables.vimbleAmber1Night : &kCaflTables.vimbleAmber1;
        g_caflMap.amber2 = night ? &kCaflTables.vimbleAmber2Night : &kCaflTables.vimbleAmber2;
        g_caflMap.amber1Request = 0x40044C05ul;
        g_caflMap.amber2Request = 0x40044C09ul;
    } else if (t == "fenwyn_led") {
        g_caflMap.white = night ? &kCaflTables.fenwynWhiteNight : &kCaflTables.fenwynWhite;
        g_caflMap.amber1 = night ? &kCaflTables.fenwynAmber1Night : &kCaflTables.fenwynAmber1;
        // With no second amber channel, cafl_get_register_values reports -1 for it and
        // fl_amber2_request returns 0.
        g_caflMap.amber2 = nullptr;
        g_caflMap.amber1Request = 0x40044C0Dul;
        g_caflMap.amber2Request = 0;
    } else {
        plog_error("def:frontlight:cafl_init:CAFL not initialized for led_type = %s", type);
        free(type);
        return -1;
    }
    plog_debug(
        0, "def:frontlight:cafl_init:CAFL tables initialized for led_type = %s, night_mode = %d.",
        type, night ? 1 : 0);
    free(type);
    return 0;
}

int is_cafl_available(void) {
    // Capabilities that cannot be loaded count as no colour support.
    if (devcap_initialize() != 0) return 0;
    return devcap_is_available("cafl");
}

// Writes three ints, so out needs room for them. Amber comes before row here, the reverse of
// caflWhite. For vimble by day, amber 2 at row 25 gives 1297, 1297 and 1167.
void cafl_get_register_values(int* out, int amber, int row) {
    if (!out) return;
    bool ok = g_caflMap.white && row >= 0 && row < kRows && amber >= 0 && amber < kColumns;
    out[0] = ok ? (*g_caflMap.white)[row][amber] : 0;
    out[1] = ok ? (*g_caflMap.amber1)[row][amber] : 0;
    // -1 marks a register the light does not have, which 0 could not do because 0 is a valid dark
    // value.
    out[2] = ok && g_caflMap.amber2 ? (*g_caflMap.amber2)[row][amber] : -1;
}

// Stays 0 until cafl_init has succeeded.
unsigned long fl_amber1_request(void) {
    return g_caflMap.amber1Request;
}
unsigned long fl_amber2_request(void) {
    return g_caflMap.amber2Request;
}

}  // extern "C"
