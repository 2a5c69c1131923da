// Reads arbitrary bytes as a font file image: the table directory, the name records and the
// kern and BASE tables, and the bytes themselves as a bare kern table.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "qz/fonts/BaseTable.h"
#include "qz/fonts/KernTable.h"
#include "qz/fonts/TableReader.h"

using namespace qz::fontaccess;

namespace {

bool table(const TableReader& file, uint32_t tag, TableReader& out) {
    try {
        out = findSfntTable(file, tag);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    const TableReader file(data, uint32_t(size));

    TableReader name;
    if (table(file, makeTag("name"), name)) {
        try {
            for (const ByteSlice& s : readNameRecords(name, 3, 1)) (void)s.toString();
        } catch (const std::exception&) {
        }
    }

    TableReader kern;
    if (table(file, makeTag("kern"), kern)) {
        if (auto k = parseKernTable(kern.data(), kern.length())) {
            float value = 0;
            bool overrides = false;
            k->lookup(1, 2, 12.0f, 1000, value, overrides);
        }
    }

    TableReader head;
    TableReader base;
    const bool hasHead = table(file, makeTag("head"), head);
    const bool hasBase = table(file, makeTag("BASE"), base);
    if (hasHead) {
        if (auto b = createBaseTable(head.data(), head.length(), hasBase ? base.data() : nullptr,
                                     hasBase ? base.length() : 0)) {
            for (uint32_t script : {makeTag("latn"), makeTag("hani")}) {
                b->getBaseline(script, 0, true);
                b->getBaseline(script, makeTag("ideo"), false);
            }
        }
    }

    // The same bytes as a bare kern table.
    if (auto k = parseKernTable(data, uint32_t(size))) {
        float value = 0;
        bool overrides = false;
        k->lookup(0, 0, 10.0f, 2048, value, overrides);
    }
    return 0;
}
