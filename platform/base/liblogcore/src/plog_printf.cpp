// printf conversions that print a personal string only when the process logs verbosely.
#include <cstring>

#include "plog.h"

namespace {

// A blank, a shrug in UTF-8 and a blank: 15 bytes.
constexpr const char kPlaceholder[] = " \xc2\xaf\\_(\xe3\x83\x84)_/\xc2\xaf ";
static_assert(sizeof kPlaceholder - 1 == 15);

// printf passes the address of each argument, so args[0] points to the char pointer and is read
// once to get the string.
const char* argument(const void* const* args) {
    return *static_cast<const char* const*>(args[0]);
}

int plain(FILE* stream, const printf_info* info, const char* s) {
    return fprintf(stream, info->left ? "%-*s" : "%*s", info->width, s ? s : "(null)");
}

// True when a debug or perf bit is on: debug0, 0xfff8000, shares 0x8000 with the verbose bits,
// while info, 0xfff0000, shares none.
bool verbose() {
    return (g_vexo33_log_mask & PLOG_VERBOSE_BITS) != 0;
}

}  // namespace

extern "C" {

int _printf_obfuscate(FILE* stream, const struct printf_info* info, const void* const* args) {
    const char* s = argument(args);
    if (!s || !*s || verbose()) return plain(stream, info, s);
    return fputs(kPlaceholder, stream) < 0 ? -1 : static_cast<int>(sizeof kPlaceholder - 1);
}

int _printf_partial_obfuscate(FILE* stream, const struct printf_info* info,
                              const void* const* args) {
    const char* s = argument(args);
    if (!s || !*s || verbose()) return plain(stream, info, s);
    // The string is not empty here, so the last index is at least 0. "secret" prints as "s**t",
    // and the single character "a" as "a**a".
    return fprintf(stream, "%c**%c", s[0], s[strlen(s) - 1]);
}

int _printf_arg_info_size(const struct printf_info*, size_t n, int* argtypes, int* size) {
    // Writes the type and size only when printf offers room for them.
    if (n >= 1) {
        argtypes[0] = PA_STRING;
        size[0] = sizeof(const char*);
    }
    return 1;
}

}  // extern "C"
