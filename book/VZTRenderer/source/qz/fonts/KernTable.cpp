// The parsed "kern" table of a font (both the 16-bit and the 32-bit header layouts); only
// format-0 pair subtables are kept.
#include "qz/fonts/KernTable.h"

#include <stdexcept>

#include "qz/fonts/TableReader.h"

namespace qz::fontaccess {

namespace {

// Turns the raw bytes of a kern table into pair maps and answers lookups from them. parseKernTable
// tells the two header layouts apart, walks the subtables by start and length, and has readPairs
// copy the pairs of each one it doesn't skip. The result holds no pointer into the input bytes. A
// read past the end throws inside TableReader and becomes an empty optional here, so a damaged
// table gives no kerning at all rather than part of it.
uint16_t kernTableU16(TableReader& r) {
    return uint16_t(r.readU16());
}

void readPairs(TableReader& r, KernSubtable& sub) {
    sub.pairCount = kernTableU16(r);
    if (sub.pairCount == 0) return;
    r.skip(6);  // search range, entry selector, range shift
    for (uint32_t i = 0; i < sub.pairCount; ++i) {
        const uint16_t left = kernTableU16(r);
        const uint16_t right = kernTableU16(r);
        // Kept signed, unlike the glyph ids: the bytes FF CE are -50, which moves the pair closer
        // together.
        const int16_t value = r.readU16();
        // A pair listed twice keeps its first value.
        sub.pairs.emplace(uint32_t(left) << 16 | right, value);
    }
}

}  // namespace

std::optional<KernTable> parseKernTable(const uint8_t* data, uint32_t length) {
    if (data == nullptr || length == 0) return std::nullopt;
    try {
        TableReader r(data, length);
        bool firstLayout;
        uint32_t count;
        const uint16_t head = kernTableU16(r);
        if (head == 0) {
            firstLayout = true;
            count = kernTableU16(r);
        } else if (head == 1 && kernTableU16(r) == 0) {
            // The test above has already consumed the second half of the 32-bit version, so the
            // reader now stands on the 32-bit count.
            firstLayout = false;
            count = r.readU32();
        } else {
            return std::nullopt;
        }
        if (count == 0) return std::nullopt;

        KernTable table;
        bool anyFormat0 = false;
        uint32_t previousStart = 0;
        uint32_t previousLength = 0;
        for (uint32_t i = 0; i < count; ++i) {
            // Moves by the recorded start and length, not from where the pairs ended, so skipped
            // subtables and trailing bytes are passed over: start 4 and length 20 lead to 24.
            if (i > 0) r.seek(previousStart, previousLength);
            const uint32_t start = r.position();
            KernSubtable sub;
            uint32_t subLength;
            bool skipped;
            if (firstLayout) {
                r.skip(2);  // version
                subLength = kernTableU16(r);
                const uint16_t coverage = kernTableU16(r);
                sub.horizontal = coverage & 0x1;
                sub.crossStream = coverage & 0x4;
                sub.overrides = coverage & 0x8;
                sub.format = 0;
                skipped = subLength == 0;
            } else {
                subLength = r.readU32();
                const uint16_t coverage = kernTableU16(r);
                r.skip(2);  // tuple index
                // This layout flags vertical data, so a clear top bit means horizontal, the
                // reverse of the test in the other layout.
                sub.horizontal = !(coverage & 0x8000);
                sub.crossStream = coverage & 0x4000;
                sub.format = uint8_t(coverage & 0xFF);
                sub.overrides = false;
                skipped = subLength == 0 || sub.format != 0;
            }
            if (!skipped) readPairs(r, sub);
            if (sub.format == 0) anyFormat0 = true;
            // Skipped subtables are stored too; their pairCount of 0 makes lookup pass over them.
            table.subtables.push_back(std::move(sub));
            if (subLength == 0) {
                // The next subtable would start where this one did and read it again, for
                // every remaining count: nothing new can follow.
                break;
            }
            previousStart = start;
            previousLength = subLength;
        }
        if (!anyFormat0) return std::nullopt;
        return table;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool KernTable::lookup(uint16_t left, uint16_t right, float fontSize, uint32_t unitsPerEm,
                       float& value, bool& overrides) const {
    if (unitsPerEm == 0) return false;
    // Must pack the glyphs as readPairs does: left 3 and right 5 give 0x00030005.
    const uint32_t key = uint32_t(left) << 16 | right;
    for (const KernSubtable& sub : subtables) {
        if (sub.pairCount == 0) continue;
        const auto it = sub.pairs.find(key);
        if (it == sub.pairs.end()) continue;
        // A value of -50 at size 20 with 1000 units per em gives -1. The outputs are written only
        // when a pair is found.
        value = float(it->second) * fontSize / float(unitsPerEm);
        overrides = sub.overrides;
        return true;
    }
    return false;
}

}  // namespace qz::fontaccess
