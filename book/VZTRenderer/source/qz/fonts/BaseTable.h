// The parsed "BASE" table of a font: per axis and script, the default baseline and the
// baseline positions in em units, with built-in defaults for fonts that lack the data.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "qz/fonts/TableReader.h"

namespace qz::fontaccess {

struct BaseScriptValues {
    uint32_t defaultBaseline = makeTag("romn");
    // Baseline tag -> position in em units, positive above the alphabetic baseline.
    std::unordered_map<uint32_t, float> coordinates;
};

struct BaseAxis {
    std::vector<uint32_t> baselineTags;
    std::vector<uint32_t> scriptTags;
    std::unordered_map<uint32_t, BaseScriptValues> scripts;
};

class BaseTable {
  public:
    explicit BaseTable(uint32_t unitsPerEm) : unitsPerEm(unitsPerEm) {}
    virtual ~BaseTable() = default;

    // Baseline position in em units; tag 0 stands for the script's default baseline.
    float getBaseline(uint32_t script, uint32_t baselineTag, bool horizontal) const;
    uint32_t getDefaultBaseline(uint32_t script, bool horizontal) const;

    BaseAxis horizontal;
    BaseAxis vertical;
    uint32_t unitsPerEm;
};

// Builds the table from a font's "head" and "BASE" table bytes (base may be null). Empty
// when there is no usable "head" or when "BASE" is malformed in any way.
std::shared_ptr<BaseTable> createBaseTable(const uint8_t* head, uint32_t headLength,
                                           const uint8_t* base, uint32_t baseLength);

// The same over a face's table access (getTableData (tag, length&) of a font face).
template <typename Face>
std::shared_ptr<BaseTable> createBaseTable(Face& font) {
    uint32_t headLength = 0;
    const uint8_t* head = font.getTableData(makeTag("head"), headLength);
    uint32_t baseLength = 0;
    const uint8_t* base = font.getTableData(makeTag("BASE"), baseLength);
    return createBaseTable(head, headLength, base, baseLength);
}

}  // namespace qz::fontaccess
