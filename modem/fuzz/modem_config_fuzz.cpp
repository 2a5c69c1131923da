// Fuzzes the text and payload parsers of the modem layer: debug configuration lines, the
// proximity limiter's configuration lines and the NAS log-event payloads.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "prox_internal.h"
#include "vesk_internal.h"
#include "wanmodem/vesk.h"
#include "wanmodem/veskdebug.h"
#include "wanmodem/wabs.h"

namespace {

// File and relay lines would create files or open ports: they are left to the tests.
bool namesAFileOrPort(const std::string& line) {
    // Leading blanks are skipped so that an indented F line is caught as well; an empty or
    // all-blank line names nothing.
    const size_t at = line.find_first_not_of(" \t");
    return at != std::string::npos && (line[at] == 'F' || line[at] == 'f');
}

void configLines(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    // The comparison includes the end of the text, so "a\n" yields "a" and then an empty line.
    // After the last line, start becomes size + 1 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // At most 255 bytes of a line are used, and the rest of it is dropped rather than read as
        // another line.
        const std::string line = text.substr(start, std::min<size_t>(end - start, 255));
        // The parsers take C strings and would stop at an embedded NUL, so such lines are left
        // out.
        if (!namesAFileOrPort(line) && line.find('\0') == std::string::npos) {
            wanmodem::processDebugConfigLine(line.c_str());
            const char* pos = line.c_str();
            uint32_t first = 0, last = 0;
            vesklib_parser_read_range(&pos, &first, &last);
        }
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One byte picks the parser and at least one must remain, because the payload branch reads a
    // second selector byte.
    if (size < 2) return 0;
    const uint8_t which = data[0] % 3;
    ++data;
    --size;
    if (which == 0) {
        configLines(data, size);
    } else if (which == 1) {
        std::string line(reinterpret_cast<const char*>(data), std::min<size_t>(size, 255));
        // Cutting at the first NUL keeps the string's length equal to what the C string shows.
        line.erase(std::find(line.begin(), line.end(), '\0'), line.end());
        wanmodem::proxConfigLine(line.c_str());
    } else {
        std::vector<uint8_t> payload(data + 1, data + size);
        // Ids run from 0 to 4; 3 goes to the attach parser and the other four to the camp parser.
        const uint16_t id = data[0] % 5;
        const uint16_t len = static_cast<uint16_t>(payload.size());
        if (id == 3) {
            prv_event_log_nas_pre_attach(id, len, payload.empty() ? nullptr : payload.data());
        } else {
            prv_event_log_nas_pre_camp(id, len, payload.empty() ? nullptr : payload.data());
        }
    }
    return 0;
}
