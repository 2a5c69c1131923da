// The parsed "BASE" table of a font: per axis and script, the default baseline and the
// baseline positions in em units, with built-in defaults for fonts that lack the data.
#include "qz/fonts/BaseTable.h"

#include <stdexcept>

namespace qz::fontaccess {

namespace {

// The cast keeps values from 0x8000 up positive, as offsets and counts need.
uint16_t u16(TableReader& r) {
    return uint16_t(r.readU16());
}

// Reads the values of one script. The position at is absolute, while the offsets stored in the
// data count from it; tags must already hold the axis's complete baseline list, since entries are
// matched to it by index.
BaseScriptValues readBaseValues(TableReader& r, uint32_t at, const std::vector<uint32_t>& tags,
                                uint32_t unitsPerEm) {
    BaseScriptValues values;
    r.seek(at);
    const uint16_t defaultIndex = u16(r);
    const uint16_t count = u16(r);
    // An index beyond the baseline tag list names no baseline; such entries are skipped.
    if (defaultIndex < tags.size()) values.defaultBaseline = tags[defaultIndex];
    for (uint32_t i = 0; i < count; ++i) {
        // The default index and the count take 4 bytes and each offset 2, so entry 2 lies at at +
        // 8. The seek is repeated because reading a coordinate moves the reader away.
        r.seek(at, 4 + 2 * i);
        const uint16_t offset = u16(r);
        r.seek(at, offset);
        r.skip(2);  // format
        // Held as signed, because baselines may lie below the origin: 0xFF88 is -120, which gives
        // -0.12 at 1000 units per em.
        const int16_t coordinate = r.readU16();
        if (i < tags.size()) {
            values.coordinates[tags[i]] = float(coordinate) / float(unitsPerEm);
        }
    }
    return values;
}

// Reads the tag list before the scripts, because readBaseValues turns indexes into tags through
// out.baselineTags.
void readAxis(TableReader& r, uint32_t axis, uint32_t unitsPerEm, BaseAxis& out) {
    r.seek(axis);
    const uint16_t tagListOffset = u16(r);
    const uint16_t scriptListOffset = u16(r);

    if (tagListOffset != 0) {
        r.seek(axis, tagListOffset);
        const uint16_t count = u16(r);
        for (uint32_t i = 0; i < count; ++i) out.baselineTags.push_back(r.readU32());
    }
    if (scriptListOffset == 0) return;

    const uint32_t scriptList = axis + scriptListOffset;
    r.seek(scriptList);
    const uint16_t count = u16(r);
    for (uint32_t i = 0; i < count; ++i) {
        // After the 2-byte count each record takes 6 bytes, a 4-byte tag and a 2-byte offset, so
        // record 1 starts at 8.
        r.seek(scriptList, 2 + 6 * i);
        const uint32_t tag = r.readU32();
        const uint16_t scriptOffset = u16(r);
        out.scriptTags.push_back(tag);
        const uint32_t script = scriptList + scriptOffset;
        r.seek(script);
        const uint16_t valuesOffset = u16(r);
        // A script without values still gets an entry, with "romn" as its default and no
        // coordinates. If a tag occurs twice, the later record replaces the earlier one here,
        // while scriptTags keeps both.
        out.scripts[tag] = valuesOffset == 0 ? BaseScriptValues{}
                                             : readBaseValues(r, script + valuesOffset,
                                                              out.baselineTags, unitsPerEm);
    }
}

}  // namespace

std::shared_ptr<BaseTable> createBaseTable(const uint8_t* head, uint32_t headLength,
                                           const uint8_t* base, uint32_t baseLength) {
    if (head == nullptr) return nullptr;
    try {
        TableReader h(head, headLength);
        h.skip(18);
        const uint16_t unitsPerEm = u16(h);
        // Coordinates are divided by this number, so zero is refused before anything is read from
        // "BASE".
        if (unitsPerEm == 0) return nullptr;
        auto table = std::make_shared<BaseTable>(unitsPerEm);
        // Without "BASE" both axes stay empty, and the lookups below answer from their built-in
        // values.
        if (base == nullptr || baseLength == 0) return table;

        TableReader r(base, baseLength);
        r.skip(4);  // major and minor version
        const uint16_t horizontalOffset = u16(r);
        const uint16_t verticalOffset = u16(r);
        if (horizontalOffset != 0) readAxis(r, horizontalOffset, unitsPerEm, table->horizontal);
        if (verticalOffset != 0) readAxis(r, verticalOffset, unitsPerEm, table->vertical);
        return table;
    } catch (const std::exception&) {
        // A table that does not fit its data is dropped whole, never kept in part.
        return nullptr;
    }
}

// An entry for the script wins even over the ideographic rule: a listed "hani" whose values are
// absent answers "romn", an unlisted one "ideo".
uint32_t BaseTable::getDefaultBaseline(uint32_t script, bool isHorizontal) const {
    const BaseAxis& axis = isHorizontal ? horizontal : vertical;
    const auto it = axis.scripts.find(script);
    if (it != axis.scripts.end()) return it->second.defaultBaseline;
    if (script == makeTag("hang") || script == makeTag("hani") || script == makeTag("kana")) {
        return makeTag("ideo");
    }
    return makeTag("romn");
}

// Falls back to fixed positions when either the script or the tag is missing. For tag 0 and an
// unlisted "hani", the default is "ideo" and the result -0.15.
float BaseTable::getBaseline(uint32_t script, uint32_t tag, bool isHorizontal) const {
    if (tag == 0) tag = getDefaultBaseline(script, isHorizontal);
    const BaseAxis& axis = isHorizontal ? horizontal : vertical;
    const auto it = axis.scripts.find(script);
    if (it != axis.scripts.end()) {
        const auto c = it->second.coordinates.find(tag);
        if (c != it->second.coordinates.end()) return c->second;
    }
    if (tag == makeTag("hang")) return 1.0f;
    if (tag == makeTag("icfb") || tag == makeTag("ideo")) return -0.15f;
    if (tag == makeTag("icft") || tag == makeTag("idtp")) return 0.85f;
    return 0.0f;
}

}  // namespace qz::fontaccess
