// The debug configuration file: its lines switch the modem's message, log and event reports,
// name a packet log file or a relay port, and send raw requests.
#include <ctype.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "testroot.h"
#include "vepkt_internal.h"
#include "vesk_internal.h"
#include "vlib_log.h"
#include "wanmodem/relay.h"
#include "wanmodem/vepkt.h"
#include "wanmodem/vesk.h"
#include "wanmodem/veskdebug.h"

namespace {

// Returned by the number and range readers, and by processLine for a bad command letter. The
// handlers of single commands log it and drop it, so a bad argument costs only its own line.
constexpr int kParseFailed = 4;
// An 8-byte head plus 4 bytes for an id: at most (1024 - 8) / 4 = 254 ids fit in one M range.
constexpr size_t kMsgRequestMax = 1024;
// A 16-byte head plus 512 mask bytes, which hold the 4096 ids a 12-bit number can name. The
// highest id 0xFFF needs 16 + 511 + 1 = 528 bytes and just fits.
constexpr size_t kLogRequestMax = 528;
constexpr size_t kRawRequestMax = 256;
constexpr int kMaxDigits = 8;
// Event ids 0 to 4094 are accepted. 4095 bits round up to the 512 bytes of
// ConfigState::event_mask, so the three sizes here must change together.
constexpr uint32_t kConfigEventBits = 4095;
// 6 head bytes plus the 512 mask bytes.
constexpr int32_t kEventMaskRequest = 518;
constexpr uint8_t kNvWriteCode = 0x27;

// What the lines of one configuration run leave behind for its end. vesk_set_debug_config_file
// resets it before it reads the first line.
struct ConfigState {
    uint8_t event_mask[512];
    bool event_mask_changed = false;
    bool relay_started = false;
};

ConfigState gConfig;

bool blankOrTab(char c) {
    return c == ' ' || c == '\t';
}
// The terminator counts as an end too, so a last line without a newline parses like the others.
bool endOfLine(char c) {
    return c == '\0' || c == '\r' || c == '\n';
}

void skipBlanks(const char*& p) {
    while (blankOrTab(*p)) ++p;
}

// Dashes and commas weigh the same as blanks: "0x10-0x20", "0x10, 0x20" and "0x10 0x20" read
// alike.
void skipSeparators(const char*& p) {
    while (blankOrTab(*p) || *p == '-' || *p == ',') ++p;
}

// Reads "0x" and 1 to 8 hexadecimal digits; the digit count goes to `digits`.
int parseNumber(const char*& p, uint32_t& value, int& digits) {
    // Only blanks are skipped here; a caller that allows dashes or commas before a number must
    // skip them first. On failure p stays at the character that stopped the parse, which callers
    // print.
    skipBlanks(p);
    if (*p != '0') {
        VLOG_W("W vlib:vesklib_parse_digits:cur_char=%c:Parsing 0x,Can't find prefix 0\n", *p);
        return kParseFailed;
    }
    ++p;
    if (*p != 'x' && *p != 'X') {
        VLOG_W("W vlib:vesklib_parse_digits:cur_char=%c:Parsing 0x,Can't find prefix x\n", *p);
        return kParseFailed;
    }
    ++p;
    value = 0;
    digits = 0;
    while (isxdigit(static_cast<unsigned char>(*p))) {
        // Eight digits fill the 32 bits. A ninth is refused, since the shift below would push the
        // first one out.
        if (digits == kMaxDigits) {
            VLOG_W("W vlib:vesklib_parse_digits:number=%x,max_digit=%d:Too many digits\n", value,
                   kMaxDigits);
            return kParseFailed;
        }
        const char c = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
        // Example: "0x1F" gives 1, then (1 << 4) | 15 = 31.
        value = (value << 4) | static_cast<uint32_t>(
                                   isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10);
        ++digits;
        ++p;
    }
    // A bare "0x" is an error, not zero.
    if (digits == 0) {
        VLOG_W("W vlib:vesklib_parse_digits::Unable to find any digit\n");
        return kParseFailed;
    }
    return 0;
}

int parseNumber(const char*& p, uint32_t& value) {
    int digits = 0;
    return parseNumber(p, value, digits);
}

// True when only separators remain on the line.
bool atLineEnd(const char*& p) {
    // The caller's pointer moves even when the answer is false, so the next number can be parsed
    // right away.
    skipSeparators(p);
    return endOfLine(*p);
}

// The end is inclusive and bit n lies in byte n / 8, lowest bit first: 10 to 12 turns byte 1 into
// 0x1C. There is no bounds check, so callers must limit the end to the mask's size beforehand.
void setBits(uint8_t* mask, uint32_t start, uint32_t end) {
    for (uint32_t bit = start; bit <= end; ++bit) {
        mask[bit / 8] = static_cast<uint8_t>(mask[bit / 8] | (1u << (bit % 8)));
    }
}

// Takes a range and one mask, and sends that mask once for each id of the range. Nothing is sent
// unless the whole line parses and fits.
void processMessages(const char* p) {
    uint32_t start = 0, end = 0, mask = 0;
    if (vesklib_parser_read_range(&p, &start, &end) != 0) {
        VLOG_W("W vlib:vesklib_parser_process_msg::failed to parse range\n");
        return;
    }
    // Both ends go out as 16-bit fields, so larger values would be cut. The order check also keeps
    // the subtraction below from wrapping.
    if (end < start || start >= 0x10000 || end >= 0x10000) {
        VLOG_W("W vlib:vesklib_parser_process_msg:start=%x,end=%x:Invalid Range\n", start, end);
        return;
    }
    // Unlike the gap inside the range, only blanks may stand before the mask.
    if (parseNumber(p, mask) != 0) {
        VLOG_W("W vlib:vesklib_parser_process_msg::failed to parse message mask\n");
        return;
    }
    // Example: 0x0-0x3 has four ids and needs 8 + 4 * 4 = 24 bytes.
    const size_t required = 8 + 4 * (size_t{end} - start + 1);
    if (required > kMsgRequestMax) {
        VLOG_W(
            "W vlib:vesklib_parser_process_msg:start=%x,end=%x,required=%d,available=%d:Range "
            "is too big, not enough buffer\n",
            start, end, static_cast<int>(required), static_cast<int>(kMsgRequestMax));
        return;
    }
    uint8_t request[kMsgRequestMax] = {0x7D, 4};
    wanmodem::putLe16(request + 2, start);
    wanmodem::putLe16(request + 4, end);
    for (uint32_t id = start; id <= end; ++id)
        wanmodem::putLe32(request + 8 + 4 * (id - start), mask);
    wanmodem::sendConfigCommand(request, static_cast<int32_t>(required), wanmodem::kConfigAttempts);
}

// Accepts one or more ranges on a line and joins them into a single mask request. An id holds the
// equipment number in bits 12 to 15 and the item in the low 12 bits. Example: 0x1000-0x1010 gives
// equipment 1, highest item 16 and a request of 16 + 16 / 8 + 1 = 19 bytes.
void processLogs(const char* p) {
    uint32_t start = 0, end = 0;
    if (vesklib_parser_read_range(&p, &start, &end) != 0) {
        VLOG_W("W vlib:vesklib_parser_process_log::failed to parse range\n");
        return;
    }
    const uint32_t equip = (start >> 12) & 0xF;
    uint8_t request[kLogRequestMax] = {0x73};
    uint32_t highest = 0;
    for (;;) {
        // Kept over all ranges, because they may come in any order and the last one need not reach
        // furthest.
        highest = std::max(highest, end & 0xFFF);
        // One request carries one equipment number, so each range must match the first. The shift
        // is not masked here, which also refuses ids above 16 bits: 0x11000 gives 0x11, not 1.
        if ((start >> 12) != equip || (end >> 12) != equip || start > end) {
            VLOG_W(
                "W vlib:vesklib_parser_process_log:start=0%x,end=0%x,equip=0%x:Invalid "
                "Equipment ID range\n",
                start, end, equip);
            return;
        }
        const size_t required = 16 + highest / 8 + 1;
        if (required > kLogRequestMax) {
            VLOG_W(
                "W vlib:vesklib_parser_process_log:start=%x,end=%x,required=%d,available=%d:"
                "Range is too big, not enough buffer\n",
                start, end, static_cast<int>(required), static_cast<int>(kLogRequestMax));
            return;
        }
        setBits(request + 16, start & 0xFFF, end & 0xFFF);
        if (atLineEnd(p)) break;
        const char* before = p;
        // One bad range drops the whole line, including the ranges already put in the mask. The
        // pointer goes back to the start of that range, so the warning shows its first character.
        if (vesklib_parser_read_range(&p, &start, &end) != 0) {
            p = before;
            VLOG_W("W vlib:vesklib_parser_process_log:cmd=%c[0x%x]:Invalid Character\n", *p,
                   static_cast<unsigned char>(*p));
            return;
        }
    }
    // The head is filled last because the highest item is known only after the last range.
    wanmodem::putLe32(request + 4, 3);
    wanmodem::putLe32(request + 8, equip);
    wanmodem::putLe32(request + 12, highest);
    wanmodem::sendConfigCommand(request, static_cast<int32_t>(16 + highest / 8 + 1),
                                wanmodem::kConfigAttempts);
}

// Sends nothing itself. Several E lines add their bits to one shared mask, which
// sendCollectedEvents sends after the file has been read.
void processEvents(const char* p) {
    uint32_t start = 0, end = 0;
    if (vesklib_parser_read_range(&p, &start, &end) != 0) {
        VLOG_W("W vlib:vesklib_parser_read_range::failed to parse range\n");
        return;
    }
    if (end >= kConfigEventBits || end < start) {
        VLOG_W("W vlib:vesklib_parser_process_events:start=%x,end=%x:Events out of range\n", start,
               end);
        return;
    }
    setBits(gConfig.event_mask, start, end);
    gConfig.event_mask_changed = true;
}

// Replaces the first "%s" by the local time as year_month_day_hour_minute_second.
std::string logFileName(const std::string& word) {
    // The stamp is spliced in and the word never serves as a format string, so other percent signs
    // stay as they are. "a%s.bin" becomes "a", the stamp, then ".bin".
    const size_t at = word.find("%s");
    if (at == std::string::npos) return word.substr(0, 255);
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    snprintf(stamp, sizeof stamp, "%d_%d_%d_%d_%d_%d", local.tm_year + 1900, local.tm_mon + 1,
             local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return (word.substr(0, at) + stamp + word.substr(at + 2)).substr(0, 255);
}

// Takes one blank-delimited word. A word with "/dev/" anywhere in it names a relay port; another
// word names a packet log file to create.
void processLogFile(const char* p) {
    skipBlanks(p);
    const char* end = p;
    while (!blankOrTab(*end) && !endOfLine(*end)) ++end;
    const std::string word(p, end);
    if (word.find("/dev/") != std::string::npos) {
        VLOG_I("I vlib:vesklib_parser_process_log_file:port=%s:Starting Serial Relay\n",
               word.c_str());
        relay_start(word.c_str());
        // Set whatever relay_start returned. The file loop then stops reading and leaves out the
        // collected events.
        gConfig.relay_started = true;
        return;
    }
    const std::string name = logFileName(word);
    // A new file only: an existing path (or a link planted there) is never truncated.
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
    // Once fdopen succeeds the stream owns the descriptor; when it fails the descriptor still has
    // to be closed here.
    FILE* f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!f) {
        if (fd >= 0) close(fd);
        VLOG_W("W vlib:vesklib_parser_process_log_file:logname=%s:Unable to create log file\n",
               name.c_str());
        return;
    }
    // The header must be in the file before it becomes the default log, or packets could come
    // ahead of it. The stream is handed over open and is not closed here.
    wanmodem::writePacketLogHeader(f);
    vepkt_set_default_log_file(f);
}

// The width follows the digits as written, not the value: "0x01" makes one byte, "0x0001" two, and
// five to eight digits make four.
int byteWidth(int digits) {
    return digits <= 2 ? 1 : digits <= 4 ? 2 : 4;
}

// Builds a raw request from the numbers of the line. Example: "0x4B 0x0012" becomes the bytes 4B
// 12 00.
void processCommand(const char* p) {
    uint8_t request[kRawRequestMax];
    size_t used = 0;
    while (!atLineEnd(p)) {
        uint32_t value = 0;
        int digits = 0;
        if (parseNumber(p, value, digits) != 0) {
            VLOG_W("W vlib:vesklib_parser_process_command:cmd=%c[0x%x]:Invalid Character\n", *p,
                   static_cast<unsigned char>(*p));
            return;
        }
        const int width = byteWidth(digits);
        // Checked before the bytes are stored, so a number is never half written. An overlong
        // command is dropped whole.
        if (used + static_cast<size_t>(width) > kRawRequestMax) {
            VLOG_W(
                "W vlib:vesklib_parser_process_command:internal_buffer_length=%d:Command "
                "exceeds internal buffer length\n",
                static_cast<int>(kRawRequestMax));
            return;
        }
        for (int i = 0; i < width; ++i) request[used++] = static_cast<uint8_t>(value >> (8 * i));
    }
    // Without this, a line with no numbers would have the next test read a byte that was never
    // set.
    if (used == 0) return;
    // Tests the first assembled byte, so the digit count makes no difference: "0x0027" also begins
    // with 27.
    if (request[0] == kNvWriteCode) {
        // Raw NV writes would change the modem's stored settings from a text file.
        VLOG_W("W vlib:vesklib_parser_process_command:cmd=%.2x:NV write refused\n", request[0]);
        return;
    }
    // One attempt only, and its result is dropped: a command the modem rejects does not stop the
    // file.
    wanmodem::sendConfigCommand(request, static_cast<int32_t>(used), 1);
}

// Turns event reports on first and gives up if that fails. The mask then follows its bit count,
// from byte 6 on.
void sendCollectedEvents() {
    const uint8_t on[2] = {0x60, 1};
    if (wanmodem::sendConfigCommand(on, sizeof on, wanmodem::kConfigAttempts) != 0) return;
    uint8_t request[kEventMaskRequest] = {0x82};
    wanmodem::putLe16(request + 4, kConfigEventBits);
    memcpy(request + 6, gConfig.event_mask, sizeof gConfig.event_mask);
    wanmodem::sendConfigCommand(request, sizeof request, wanmodem::kConfigAttempts);
}

// Opens the file when it is a regular file that only root can have written.
FILE* openTrusted(const char* path) {
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    // The checks use the open descriptor, not the path, so they apply to the very file that is
    // read afterwards.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != qz_device_owner() ||
        (st.st_mode & (S_IWGRP | S_IWOTH))) {
        VLOG_W("W vlib:debug_config_refused:name=\"%s\":debug config file is not root's own\n",
               path);
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, "r");
    if (!f) close(fd);
    return f;
}

// Runs one line; kParseFailed for a bad or unknown command letter.
int processLine(const char* line) {
    const char* p = line;
    skipBlanks(p);
    if (*p == '\0' || *p == '#' || *p == '\r' || *p == '\n') return 0;
    const char cmd = *p;
    // isalpha depends on the locale, so bytes above 127 are excluded separately.
    if (!isalpha(static_cast<unsigned char>(cmd)) || static_cast<unsigned char>(cmd) > 127) {
        VLOG_E("E vlib:vesk_set_debug_config_file:CMD=%c[0x%x]:Invalid Command Character\n", cmd,
               static_cast<unsigned char>(cmd));
        return kParseFailed;
    }
    ++p;
    uint32_t value = 0;
    // Either letter case works and no blank is needed after the letter. Bad arguments still end in
    // 0 below; only a bad letter fails the line.
    switch (toupper(static_cast<unsigned char>(cmd))) {
        case 'M':
            processMessages(p);
            break;
        case 'L':
            processLogs(p);
            break;
        case 'E':
            processEvents(p);
            break;
        case 'F':
            processLogFile(p);
            break;
        case 'D':
            if (parseNumber(p, value) == 0) vesklib_log_set_log_mask(value);
            break;
        case 'S':
            if (parseNumber(p, value) == 0) vesklib_set_debug_mode(value);
            break;
        case 'C':
            processCommand(p);
            break;
        default:
            VLOG_E("E vlib:vesk_set_debug_config_file:CMD=%c:Unsupported Command\n", cmd);
            return kParseFailed;
    }
    return 0;
}

}  // namespace

namespace wanmodem {

// Runs a line outside a configuration run: the collected state is not reset before it, and an E
// line's bits are not sent after it.
int processDebugConfigLine(const char* line) {
    return processLine(line);
}

}  // namespace wanmodem

extern "C" {

// The position is updated on failure too, to where parsing stopped, and *start may already be
// changed by then. A caller that wants the old position must save it.
int vesklib_parser_read_range(const char** position, uint32_t* start, uint32_t* end) {
    if (!position || !*position || !start || !end) return kParseFailed;
    const char* p = *position;
    int rc = parseNumber(p, *start);
    if (rc == 0) {
        skipSeparators(p);
        rc = parseNumber(p, *end);
    }
    *position = p;
    return rc;
}

// Runs the file line by line. A file that is missing or refused by openTrusted is the normal case:
// it returns VESK_OK and changes nothing.
int vesk_set_debug_config_file(const char* path) {
    if (!path) return VESK_BAD_PARAM;
    FILE* f = openTrusted(path);
    if (!f) return VESK_OK;
    VLOG_W("W vlib:debug_config_detected:name=\"%s\":debug config file detected\n", path);
    wanmodem::setDebugConfigInForce();
    memset(gConfig.event_mask, 0, sizeof gConfig.event_mask);
    gConfig.event_mask_changed = false;
    gConfig.relay_started = false;
    // Everything is switched off first, so reports left on by an earlier run do not mix with those
    // this file asks for.
    vesklib_dlf_parser_off();
    char line[256];
    int result = VESK_OK;
    // fgets takes at most 255 characters, so the rest of a longer line is run as a line of its
    // own.
    while (fgets(line, sizeof line, f)) {
        // A bad letter ends the run, but the lines before it have already taken effect.
        if (processLine(line) != 0) {
            result = VESK_MODEM_FAILED;
            break;
        }
        if (gConfig.relay_started) break;
    }
    fclose(f);
    // Events go out once, after all E lines, and not at all after a failure or once a relay has
    // started.
    if (result == VESK_OK && !gConfig.relay_started && gConfig.event_mask_changed) {
        sendCollectedEvents();
    }
    return result;
}

}  // extern "C"
