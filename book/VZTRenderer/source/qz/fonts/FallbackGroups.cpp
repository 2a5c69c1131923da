// Unicode block classes: every code point belongs to one FallbackGroup, which keys the
// fallback-group preference table.
#include "qz/fonts/FallbackGroups.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace qz::fontaccess {

namespace {

// Lists only where ranges start; a range ends where the next one begins, whatever its class. So a
// gap needs an entry of its own: 0x0860 in class 155 stops at 0x086F because 0x0870 starts class
// 181, and 0x08A0 then starts class 4. Likewise a class that resumes after an exception needs
// another start, as 52 does at 0x03F0 after class 30 at 0x03E2.
std::vector<uint32_t> buildRanges() {
    // The starts of the ranges of each class (Unicode 13.0 block layout).
    const std::pair<FallbackGroup, std::vector<uint32_t>> kClassStarts[] = {
        {0, {0x1E900}},
        {1, {0x11700}},
        {2, {0x14400}},
        {3, {0x10100}},
        {4, {0x0600, 0x0750, 0x08A0, 0xFB50, 0xFE70, 0x1EE00}},
        {5, {0x0530, 0xFB10}},
        {6, {0x10B00}},
        {7, {0x1B00}},
        {8, {0xA6A0, 0x16800}},
        {9, {0x16AD0}},
        {10, {0x1BC0}},
        {11, {0x0980}},
        {12, {0x11C00}},
        {13, {0x3100, 0x31A0}},
        {14, {0x11000}},
        {15, {0x2800}},
        {16, {0x1A00}},
        {17, {0x1740}},
        {18, {0x3220, 0x3280, 0x3300, 0x4E00, 0xF900}},
        {19, {0x20000, 0x30000}},
        {20, {0x2E80, 0x2F00, 0x31C0}},
        {21, {0x3000, 0xFE10, 0xFE30, 0xFF00, 0xFFE0, 0x16FE0, 0x1F200}},
        {22, {0x1400, 0x18B0}},
        {23, {0x102A0}},
        {24, {0x10530}},
        {25, {0x11100}},
        {26, {0xAA00}},
        {27, {0x13A0, 0xAB70}},
        {28, {0x10FB0}},
        {29, {0x0300, 0x1AB0, 0x1DC0, 0xFE20}},
        {30, {0x03E2, 0x2C80, 0x102E0}},
        {31, {0x1D360}},
        {32, {0x12000}},
        {33, {0x10800}},
        {34, {0x0400, 0x1C80, 0x1D2B, 0x1D78, 0x2DE0, 0xA640}},
        {35, {0x10400}},
        {36, {0x0900, 0xA830, 0xA8E0}},
        {37, {0x2700}},
        {38, {0x11900}},
        {39, {0x11800}},
        {40, {0x1F030}},
        {41, {0x1BC00}},
        {42, {0x13000}},
        {43, {0x10500}},
        {44, {0x10FE0}},
        {45, {0x1F1E6, 0x1F300, 0x1F900, 0x1FA70}},
        {46, {0x2460, 0x3251, 0x32B1, 0x1F100}},
        {47, {0x1200, 0x2D80, 0xAB00}},
        {48, {0x10A0, 0x1C90, 0x2D00}},
        {49, {0x2C00, 0x1E000}},
        {50, {0x10330}},
        {51, {0x11300}},
        {52, {0x0370, 0x03F0, 0x1D26, 0x1D5D, 0x1D66, 0x1F00}},
        {53, {0x0A80}},
        {54, {0x11D60}},
        {55, {0x0A00}},
        {56, {0x1100, 0x3130, 0x3200, 0x3260, 0xA960, 0xAC00, 0xFFA0}},
        {57, {0x10D00}},
        {58, {0x1720}},
        {59, {0x108E0}},
        {60, {0x0590, 0xFB1D}},
        {61, {0x2FF0}},
        {62, {0x10840}},
        {63, {0x1EC70}},
        {64, {0x10B60}},
        {65, {0x10B40}},
        {66, {0xA980}},
        {67, {0x11080}},
        {68, {0x3040, 0x31F0, 0x32D0, 0xFF64, 0x1B000}},
        {69, {0x3190}},
        {70, {0x0C80}},
        {71, {0xA900}},
        {72, {0x10A00}},
        {73, {0x18B00}},
        {74, {0x1780, 0x19E0}},
        {75, {0x11200}},
        {76, {0x112B0}},
        {77, {0x0E80}},
        {78,
         {0x0000, 0x1D00, 0x1D2C, 0x1D62, 0x1D6B, 0x1D79, 0x1E00, 0x2150, 0x2C60, 0xA720, 0xAB30,
          0xFB00}},
        {79, {0x1C00}},
        {80, {0x2070, 0x2100}},
        {81, {0x1900}},
        {82, {0x10600}},
        {83, {0x10000}},
        {84, {0xA4D0, 0x11FB0}},
        {85, {0x10280}},
        {86, {0x10920}},
        {87, {0x11150}},
        {88, {0x1F000}},
        {89, {0x11EE0}},
        {90, {0x0D00}},
        {91, {0x0840}},
        {92, {0x10AC0}},
        {93, {0x11C70}},
        {94, {0x11D00}},
        {95, {0x2200, 0x27C0, 0x2980, 0x1D400}},
        {96, {0x1D2E0}},
        {97, {0x16E40}},
        {98, {0xAAE0, 0xABC0}},
        {99, {0x1E800}},
        {100, {0x10980}},
        {101, {0x16F00}},
        {102, {0x11600}},
        {103, {0x1800, 0x11660}},
        {104, {0x16A40}},
        {105, {0x11280}},
        {106, {0x1D000}},
        {107, {0x1000, 0xA9E0, 0xAA60}},
        {108, {0x10880}},
        {109, {0x119A0}},
        {110, {0x1980}},
        {111, {0x11400}},
        {112, {0x07C0}},
        {113, {0x1B170}},
        {114, {0x1E100}},
        {115, {0x1680}},
        {116, {0x1C50}},
        {117, {0x10C80}},
        {118, {0x10300}},
        {119, {0x10A80}},
        {120, {0x10350}},
        {121, {0x103A0}},
        {122, {0x10F00}},
        {123, {0x10A60}},
        {124, {0x10C00}},
        {125, {0x2440}},
        {126, {0x0B00}},
        {127, {0x104B0}},
        {128, {0x10480}},
        {129, {0x1ED00}},
        {130, {0x16B00}},
        {131, {0x10860}},
        {132, {0x11AC0}},
        {133, {0xA840}},
        {134, {0x101D0}},
        {135, {0x10900}},
        {136, {0x1F0A0}},
        {137, {0x10B80}},
        {138, {0x2000, 0x2E00}},
        {139, {0xA930}},
        {140, {0x10E60}},
        {141, {0x16A0}},
        {142, {0x0800}},
        {143, {0xA880}},
        {144, {0x11180}},
        {145, {0x10450}},
        {146, {0x11580}},
        {147, {0x0D80, 0x111E0}},
        {148, {0x10F30}},
        {149, {0x110D0}},
        {150, {0x11A50}},
        {151, {0x1B80, 0x1CC0}},
        {152, {0x1D800}},
        {153, {0xA800}},
        {154,
         {0x20D0, 0x2190, 0x2300, 0x2500, 0x27F0, 0x2900, 0x2B00, 0xA700, 0x10190, 0x1F700, 0x1F780,
          0x1FA00, 0x1FB00}},
        {155, {0x0700, 0x0860}},
        {156, {0x1700}},
        {157, {0x1760}},
        {158, {0x1950}},
        {159, {0x1A20}},
        {160, {0xAA80}},
        {161, {0x1D300}},
        {162, {0x11680}},
        {163, {0x0B80, 0x11FC0}},
        {164, {0x17000, 0x18D00}},
        {165, {0x0C00}},
        {166, {0x0780}},
        {167, {0x0E00}},
        {168, {0x0F00}},
        {169, {0x2D30}},
        {170, {0x11480}},
        {171, {0x10380}},
        {172, {0xA500}},
        {173, {0x1CD0}},
        {174, {0x1E2C0}},
        {175, {0x118A0}},
        {176, {0x10E80}},
        {177, {0xA000}},
        {178, {0x4DC0}},
        {179, {0x11A00}},
        {180, {0xE000, 0xF0000}},
        {181, {0x0870,  0x2FE0,  0xD800,  0x10200, 0x103E0, 0x10570, 0x10780, 0x108B0, 0x10940,
               0x10AA0, 0x10BB0, 0x10C50, 0x10D40, 0x10EC0, 0x10F70, 0x11250, 0x11380, 0x114E0,
               0x116D0, 0x11740, 0x11850, 0x11960, 0x11AB0, 0x11B00, 0x11CC0, 0x11DB0, 0x11F00,
               0x12550, 0x13440, 0x14680, 0x16A70, 0x16B90, 0x16EA0, 0x16FA0, 0x18D80, 0x1B130,
               0x1B300, 0x1BCB0, 0x1D250, 0x1D380, 0x1DAB0, 0x1E030, 0x1E150, 0x1E300, 0x1E8E0,
               0x1E960, 0x1ECC0, 0x1ED50, 0x1EF00, 0x1FC00, 0x40000, 0xE0080, 0xE01F0}},
        {182, {0xFE00, 0xFFF0, 0xE0000, 0xE0100}},
        {183, {0x110000}},
    };

    std::vector<uint32_t> ranges;
    // Flattens the per-class lists into single words. The order of the classes in the list does
    // not matter, since the sort below puts the entries in order.
    for (const auto& [group, starts] : kClassStarts) {
        // The shift binds tighter than the or, so the group lands above the 21 bits of the start.
        // The highest start, 0x110000, fits below bit 21, so the two never overlap. Start 0x0600
        // in class 4 becomes 0x00800600, and 0x110000 in class 183 becomes 0x16F10000.
        for (uint32_t start : starts) ranges.push_back(start | uint32_t(group) << 21);
    }
    // Compares the starts alone. The group sits in the higher bits, so comparing whole words would
    // order the table by class and break the binary search. Each start may be listed once only:
    // with two equal starts their order, and so the class found, would be left to chance.
    std::sort(ranges.begin(), ranges.end(),
              [](uint32_t a, uint32_t b) { return rangeStart(a) < rangeStart(b); });
    return ranges;
}

// The table is built on the first call and constant from then on. Initialization of a local static
// is thread-safe, so threads may share the reference without a lock, and it stays valid until the
// program ends.
const std::vector<uint32_t>& ranges() {
    static const std::vector<uint32_t> table = buildRanges();
    return table;
}

// Builds the table while the program's static objects are initialized, so that later lookups do
// not pay for it. An initializer elsewhere that runs earlier still gets a complete table, because
// ranges() builds it on demand.
[[maybe_unused]] const bool kBuiltAtLoad = !ranges().empty();

}  // namespace

// Hands out the very table that fallbackGroupOf searches, not a copy. Read its words with
// rangeStart and rangeGroup.
const std::vector<uint32_t>& fallbackGroupRanges() {
    return ranges();
}

// Binary search for the pair of neighbouring entries that encloses the code point. It depends on
// the table being sorted, starting at 0 and closing with the entry at 0x110000.
FallbackGroup fallbackGroupOf(uint32_t c) {
    // Values beyond Unicode are answered before the table is touched, so any 32-bit number is
    // accepted.
    if (c >= 0x110000) return groups::kEnd;
    const std::vector<uint32_t>& table = ranges();
    // Shortcut for the first range, which covers everything below 0x0300: U+0041 gets class 78
    // without a search. It needs a table of at least two entries.
    if (c < rangeStart(table[1])) return rangeGroup(table[0]);
    size_t low = 0;
    // The entry looked for stays at or above low and below high. As high starts at the last index
    // and mid is less than high, table[mid + 1] exists in every round. The last entry starts at
    // 0x110000, above every code point that gets here.
    size_t high = table.size() - 1;
    while (low < high) {
        const size_t mid = (low + high) / 2;
        const uint32_t s = rangeStart(table[mid]);
        const uint32_t t = rangeStart(table[mid + 1]);
        // The entry at mid starts too late, so the answer lies before it and mid can serve as the
        // new exclusive end.
        if (c < s) {
            high = mid;
        } else if (c <= t) {
            // The code point lies between the two starts, both included, and one equal to t
            // already belongs to the next range. With s at 0x0300 and t at 0x0370, U+036F gets
            // class 29 and U+0370 gets class 52.
            return c == t ? rangeGroup(table[mid + 1]) : rangeGroup(table[mid]);
        } else {
            // The next entry starts below the code point, so it is the earliest one that can still
            // hold it. Going on from mid + 1 also makes the interval shrink in every round, so the
            // loop ends.
            low = mid + 1;
        }
    }
    return groups::kEnd;
}

}  // namespace qz::fontaccess
