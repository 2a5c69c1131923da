// Process-wide error state, its texts, and the vendor banner.
#include "tts_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Holds the last error as a code plus an optional detailed text, both overwritten by the next
// setter. Formatted setters go through store_message, which builds the text in a local buffer and
// then copies it over. An empty message means that tts_errmsg falls back to the fixed text of the
// current code.
int g_error_code = 0;
char g_error_message[256] = "";

const char* code_text(int code) {
    switch (code) {
        case 0:
            return "Success";
        case 4:
            return "Failed to load voice";
        case 5:
            return "Format error";
        case 6:
            return "Argument out of range";
        case 7:
            return "Aborted by client";
        case 8:
            return "Invalid argument";
        case 9:
            return "Operating system error";
        case 10:
            return "Internal error";
        default:
            return "Unknown error";
    }
}

// Formats into the message buffer; a text that does not fit keeps 252 characters and "...".
void store_message(const char* format, va_list ap) {
    char big[1024];
    int n = vsnprintf(big, sizeof big, format, ap);
    if (n < 0) big[0] = 0;
    // 255 characters plus the terminator just fit. A result of 300 keeps bytes 0 to 251 and gets
    // "..." with its terminator in bytes 252 to 255.
    if (n >= 256 || static_cast<int>(strlen(big)) >= 256) {
        memcpy(g_error_message, big, 252);
        memcpy(g_error_message + 252, "...", 4);
    } else {
        memcpy(g_error_message, big, strlen(big) + 1);
    }
}

void store_plain(const char* format, ...) __attribute__((format(printf, 1, 2)));
void store_plain(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    store_message(format, ap);
    va_end(ap);
}

}  // namespace

extern "C" {

int tts_errno(void) {
    return g_error_code;
}

const char* tts_errmsg(void) {
    return g_error_message[0] ? g_error_message : code_text(g_error_code);
}

const char* tts_vendor_tag(void) {
    return "TAVRI Text-To-Speech\ntavri-" TTS_ENGINE_VERSION "\nApril 2015\n";
}

void tts_set_error(int code) {
    g_error_code = code;
    g_error_message[0] = 0;
}

void tts_set_error_fmt(int code, const char* format, ...) {
    g_error_code = code;
    va_list ap;
    va_start(ap, format);
    store_message(format, ap);
    va_end(ap);
}

void tts_set_error_ctx(int code, const char* format, ...) {
    char previous[256];
    // Taken before the code changes, since tts_errmsg may derive its text from the old code. With
    // code 5 and no message, a new text "voice a" becomes "voice a: Format error".
    snprintf(previous, sizeof previous, "%s", tts_errmsg());
    char fresh[256];
    va_list ap;
    va_start(ap, format);
    vsnprintf(fresh, sizeof fresh, format, ap);
    va_end(ap);
    g_error_code = code;
    store_plain("%s: %s", fresh, previous);
}

// Replaces the code but keeps the message, so tts_errmsg still returns an earlier detailed text.
// With no message stored, the text follows the new code.
void tts_reset_error_code(int code) {
    char keep[256];
    memcpy(keep, g_error_message, sizeof keep);
    g_error_code = code;
    memcpy(g_error_message, keep, sizeof keep);
}

void tts_set_error_os(int errno_value, const char* function) {
    char text[256];
    text[0] = 0;
#if (_POSIX_C_SOURCE >= 200112L) && !_GNU_SOURCE
    strerror_r(errno_value, text, sizeof text);
    const char* t = text;
#else
    // The GNU variant returns the text, which need not be in the buffer; the POSIX one above fills
    // the buffer and returns a status.
    const char* t = strerror_r(errno_value, text, sizeof text);
#endif
    if (function)
        tts_set_error_fmt(9, "%s() failed: %s", function, t);
    else
        tts_set_error_fmt(9, "%s", t);
}

}  // extern "C"
