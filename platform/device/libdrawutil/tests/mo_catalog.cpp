// Writes .mo catalogues: header, sorted original and translation tables, then the strings.
#include "mo_catalog.h"

#include <libintl.h>
#include <locale.h>
#include <stdint.h>
#include <sys/stat.h>

#include <fstream>
#include <vector>

namespace drawtest {

namespace {
// Builds a gettext catalogue in memory, writes it out and makes it the process's current text
// domain. putWord emits the numbers low byte first on any machine, and installCatalog uses it for
// the header and both tables. The locale, the binding and the current domain are process-wide, so
// a later call replaces what an earlier one selected.
void putWord(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
}  // namespace

std::string installCatalog(const std::string& dir, const std::string& domain,
                           const std::map<std::string, std::string>& pairs) {
    std::string messages = dir + "/C.utf8/LC_MESSAGES";
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/C.utf8").c_str(), 0755);
    mkdir(messages.c_str(), 0755);
    const uint32_t n = static_cast<uint32_t>(pairs.size());
    // The header is seven words, 28 bytes, and each table entry is a length and an offset, 8
    // bytes. With 12 pairs the tables start at 28 and 124 and the strings at 220.
    const uint32_t origTable = 28, transTable = origTable + 8 * n, strings = transTable + 8 * n;
    std::string head, tables, data;
    putWord(head, 0x950412de);
    putWord(head, 0);
    putWord(head, n);
    putWord(head, origTable);
    putWord(head, transTable);
    putWord(head, 0);
    putWord(head, strings);
    std::string orig, trans;
    std::vector<std::pair<uint32_t, uint32_t>> transEntries;
    for (const auto& [id, text] : pairs) {  // std::map keeps the ids sorted
        putWord(orig, static_cast<uint32_t>(id.size()));
        putWord(orig, strings + static_cast<uint32_t>(data.size()));
        // The terminating zero is stored but not counted in the length written above.
        data += id + '\0';
    }
    for (const auto& [id, text] : pairs) {
        putWord(trans, static_cast<uint32_t>(text.size()));
        putWord(trans, strings + static_cast<uint32_t>(data.size()));
        data += text + '\0';
    }
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // domain is bound.
    std::ofstream(messages + "/" + domain + ".mo", std::ios::binary)
        << head << orig << trans << data;
    setlocale(LC_ALL, "C.utf8");
    bindtextdomain(domain.c_str(), dir.c_str());
    bind_textdomain_codeset(domain.c_str(), "UTF-8");
    textdomain(domain.c_str());
    return dir;
}

}  // namespace drawtest
