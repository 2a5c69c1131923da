// Internals shared by the modem library's sources: configuration requests and small helpers.
#pragma once

#include <stdint.h>
#include <string.h>

#include <unistd.h>
#include <atomic>

namespace wanmodem {

// Runs one line of the debug configuration file; 4 for a bad or unknown command letter.
int processDebugConfigLine(const char* line);

// Configuration requests are tried this often (raw requests from the configuration file once).
constexpr int kConfigAttempts = 3;

// Seconds the logging thread waits between repeated prints: one unless set (tests set more).
void setLogRepeatSeconds(int seconds);

// Sends a diagnostic configuration request with up to `attempts` tries; the translated status.
int sendConfigCommand(const uint8_t* request, int32_t length, int attempts);

// True once a debug configuration file has been read: the event and log masks are its own then.
bool debugConfigInForce();
void setDebugConfigInForce();
// The masks are the library's own again, as in a process that never read a configuration file
// (tests: each case starts as a fresh process would).
void clearDebugConfigInForce();

// Translated status of a modem command whose answer starts with a status byte.
int modemCommand(uint32_t command, const void* payload, int32_t payload_len, void* answer,
                 int32_t answer_len);

inline uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t le32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline void putLe16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}
inline void putLe32(uint8_t* p, uint32_t v) {
    putLe16(p, v & 0xFFFF);
    putLe16(p + 2, v >> 16);
}

// Copies at most `max` characters of a possibly unterminated field and terminates the copy.
inline void copyText(char* dst, const uint8_t* src, size_t max) {
    size_t n = 0;
    while (n < max && src[n] != 0) ++n;
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// An answer copied into a zeroed buffer of its full size, so short answers read as zeros.
template <int32_t N>
struct PaddedAnswer {
    uint8_t b[N];
    PaddedAnswer(const uint8_t* payload, int32_t length) {
        memset(b, 0, N);
        if (payload && length > 0) memcpy(b, payload, static_cast<size_t>(length < N ? length : N));
    }
};

// Writes all bytes, completing short writes (a signal can cut a write short); false on an error.
bool writeAll(int fd, const uint8_t* bytes, int32_t length);

// Closes a descriptor shared between threads once, leaving -1 behind.
inline void closeShared(std::atomic<int>& fd) {
    const int old = fd.exchange(-1);
    if (old >= 0) close(old);
}

}  // namespace wanmodem
