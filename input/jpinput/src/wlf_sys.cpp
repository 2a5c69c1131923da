// Platform wrappers of the conversion layer: memory, files, byte strings and engine text.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "wlf_state.h"

extern "C" {

// Gives the conversion layer one set of names for memory, files and strings. Most functions pass
// straight to the C library and keep its contracts, while wlf_sys_atoi, wlf_sys_strtokr and the nj
// functions have behaviour of their own. The nj functions handle engine text, NJ_CHAR units ended
// by a zero unit.
void* wlf_sys_memset(void* d, int v, size_t n) {
    return std::memset(d, v, n);
}
void* wlf_sys_memcpy(void* d, const void* s, size_t n) {
    return std::memcpy(d, s, n);
}
int wlf_sys_memcmp(const void* a, const void* b, size_t n) {
    return std::memcmp(a, b, n);
}
void* wlf_sys_malloc(size_t n) {
    return std::malloc(n);
}
void wlf_sys_free(void* p) {
    std::free(p);
}

FILE* wlf_sys_fopen(FILE** place, const char* name, const char* mode) {
    FILE* file = std::fopen(name, mode);
    // The place is written even when opening fails, so a caller may test either it or the return
    // value for null.
    if (place) *place = file;
    return file;
}

int wlf_sys_fseek(FILE* f, long offset, int whence) {
    return std::fseek(f, offset, whence);
}
long wlf_sys_ftell(FILE* f) {
    return std::ftell(f);
}
size_t wlf_sys_fread(void* b, size_t s, size_t n, FILE* f) {
    return std::fread(b, s, n, f);
}
size_t wlf_sys_fwrite(const void* b, size_t s, size_t n, FILE* f) {
    return std::fwrite(b, s, n, f);
}
int wlf_sys_fclose(FILE* f) {
    return std::fclose(f);
}
char* wlf_sys_fgets(char* b, int n, FILE* f) {
    return std::fgets(b, n, f);
}
char* wlf_sys_strcpy(char* d, const char* s) {
    return std::strcpy(d, s);
}
char* wlf_sys_strcat(char* d, const char* s) {
    return std::strcat(d, s);
}
size_t wlf_sys_strlen(const char* s) {
    return std::strlen(s);
}
int wlf_sys_strcmp(const char* a, const char* b) {
    return std::strcmp(a, b);
}
char* wlf_sys_strstr(const char* t, const char* p) {
    return const_cast<char*>(std::strstr(t, p));
}
char* wlf_sys_strtok(char* t, const char* d) {
    return std::strtok(t, d);
}
long wlf_sys_strtol(const char* t, char** e, int base) {
    return std::strtol(t, e, base);
}

int wlf_sys_atoi(const char* text) {
    // The number is cut to 16 bits and sign-extended: "40000" gives -25536.
    return static_cast<int16_t>(static_cast<uint16_t>(std::atoi(text)));
}

int wlf_sys_sprintf(char* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = std::vsprintf(buffer, format, args);
    va_end(args);
    return n;
}

char* wlf_sys_strtokr(char* text, const char* delimiters, char** saved) {
    // A null text continues after the previous token, and a null saved pointer means the text is
    // used up. With "a,,b" and ",", the calls return "a", "b" and then null, since runs of
    // delimiters are skipped. The text is modified in place.
    char* p = text ? text : *saved;
    if (!p) return nullptr;
    p += std::strspn(p, delimiters);
    if (!*p) {
        *saved = nullptr;
        return nullptr;
    }
    char* end = p + std::strcspn(p, delimiters);
    if (*end) {
        *end = 0;
        *saved = end + 1;
    } else {
        *saved = nullptr;
    }
    return p;
}

NJ_CHAR* wlf_sys_nj_strcpy(NJ_CHAR* d, const NJ_CHAR* s) {
    size_t i = 0;
    // The test comes after the copy, so the terminating zero is copied too.
    do {
        d[i] = s[i];
    } while (s[i++] != 0);
    return d;
}

NJ_CHAR* wlf_sys_nj_strncpy(NJ_CHAR* d, const NJ_CHAR* s, size_t n) {
    size_t i = 0;
    for (; i < n && s[i] != 0; ++i) d[i] = s[i];
    // The rest is zero-filled, but a source of n or more units leaves no terminator; callers that
    // need one pass a zeroed buffer with a unit to spare.
    for (; i < n; ++i) d[i] = 0;
    return d;
}

int wlf_sys_nj_strlen(const NJ_CHAR* t) {
    int n = 0;
    while (t[n] != 0) ++n;
    return static_cast<int16_t>(n);
}

int wlf_sys_nj_strncmp(const NJ_CHAR* a, const NJ_CHAR* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) {
            // Units hold their high byte first, so comparing bytes gives character order on any
            // host. U+0100 against U+00FF compares 01 with 00 and is greater, whereas
            // little-endian integers would say the opposite.
            auto* pa = reinterpret_cast<const uint8_t*>(a + i);
            auto* pb = reinterpret_cast<const uint8_t*>(b + i);
            return pa[0] != pb[0] ? pa[0] - pb[0] : pa[1] - pb[1];
        }
        // Both texts end here together, so whatever follows the terminator is not compared.
        if (a[i] == 0) return 0;
    }
    return 0;
}

}  // extern "C"
