// The packet log file: its header record and one record per packet (events one by one).
#include <string.h>
#include <time.h>

#include <vector>

#include "vepkt_internal.h"

namespace {

constexpr uint16_t kHeaderCode = 0x1FFD;
constexpr uint16_t kEventCode = 0x1FFB;
constexpr uint16_t kExtMsgCode = 0x1FEB;
constexpr uint16_t kOtherCode = 0x1FF0;
constexpr int32_t kHeaderRecordSize = 161;
constexpr int32_t kRecordHeader = 12;

void putU16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

void putU32(uint8_t* p, uint32_t v) {
    putU16(p, v & 0xFFFF);
    putU16(p + 2, v >> 16);
}

// Writes a record made of a 12-byte header (length, code, time stamp) and a body.
void writeRecord(FILE* f, uint16_t code, const uint8_t* stamp, const uint8_t* body, int32_t len) {
    uint8_t head[kRecordHeader] = {0};
    putU16(head, static_cast<uint32_t>(len + kRecordHeader));
    putU16(head + 2, code);
    if (stamp) memcpy(head + 4, stamp, 8);
    fwrite(head, 1, sizeof head, f);
    if (len > 0) fwrite(body, 1, static_cast<size_t>(len), f);
}

// The packet's bytes 4 to 11, as far as it has them.
void stampOf(const uint8_t* packet, int32_t length, uint8_t* stamp) {
    memset(stamp, 0, 8);
    for (int32_t i = 4; i < 12 && i < length; ++i) stamp[i - 4] = packet[i];
}

void writeEvents(FILE* f, const uint8_t* packet, int32_t length) {
    const int32_t area = packet[1] | (packet[2] << 8);
    const int32_t end = area < length - 3 ? 3 + area : length;
    int32_t pos = 3;
    while (end - pos >= 2) {
        const uint16_t word = static_cast<uint16_t>(packet[pos] | (packet[pos + 1] << 8));
        const bool short_stamp = (word & 0x8000) != 0;
        const int32_t stamp_len = short_stamp ? 2 : 8;
        const int32_t code = (word >> 13) & 3;
        int32_t rest_start = pos + 2 + stamp_len;
        if (rest_start > end) return;
        int32_t rest = code;
        if (code == 3) {
            if (rest_start >= end) return;
            rest = 1 + packet[rest_start];
        }
        if (rest > end - rest_start) return;
        uint8_t stamp[8] = {0};
        if (short_stamp) {
            stamp[1] = packet[pos + 2];
            stamp[2] = packet[pos + 3];
        } else {
            memcpy(stamp, packet + pos + 2, 8);
        }
        const int32_t long_len = 2 + 8 + rest;
        std::vector<uint8_t> body(static_cast<size_t>(2 + long_len));
        putU16(body.data(), static_cast<uint32_t>(long_len));
        putU16(body.data() + 2, word & 0x7FFF);
        memcpy(body.data() + 4, stamp, 8);
        if (rest > 0) memcpy(body.data() + 12, packet + rest_start, static_cast<size_t>(rest));
        writeRecord(f, kEventCode, stamp, body.data(), static_cast<int32_t>(body.size()));
        pos = rest_start + rest;
    }
}

}  // namespace

namespace wanmodem {

void writePacketLog(FILE* f, const uint8_t* packet, int32_t length) {
    if (!f || !packet || length <= 0) return;
    uint8_t stamp[8];
    const bool events = packet[0] == 0x60 && length >= 3 && (packet[1] | packet[2]) != 0;
    if (events) {
        writeEvents(f, packet, length);
    } else if (packet[0] == 0x10 && length > 4) {
        fwrite(packet + 4, 1, static_cast<size_t>(length - 4), f);
    } else {
        stampOf(packet, length, stamp);
        writeRecord(f, packet[0] == 0x79 ? kExtMsgCode : kOtherCode, stamp, packet, length);
    }
    fflush(f);
}

bool writePacketLogHeader(FILE* f) {
    uint8_t rec[kHeaderRecordSize] = {0};
    putU16(rec, kHeaderRecordSize);
    putU16(rec + 2, kHeaderCode);
    putU16(rec + 12, 1);
    putU16(rec + 14, 21);
    memcpy(rec + 16, "121", 4);
    memcpy(rec + 23, "VESK LIBRARY", 13);
    memcpy(rec + 63, __DATE__, 11);
    const time_t now = time(nullptr);
    putU32(rec + 81, static_cast<uint32_t>(now));
    tm local{};
    localtime_r(&now, &local);
    putU16(rec + 85, static_cast<uint32_t>(static_cast<int16_t>(-local.tm_gmtoff / 60)));
    putU16(rec + 87, local.tm_isdst > 0 ? 1 : 0);
    const bool ok = fwrite(rec, 1, sizeof rec, f) == sizeof rec;
    fflush(f);
    return ok;
}

}  // namespace wanmodem
