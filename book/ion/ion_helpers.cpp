// Library-wide helpers and constant tables.
#include "ion_helpers.h"

#include <cstdio>
#include <cstring>

extern "C" {

// Supplies the small conversions the rest of the library leans on: enum values to names, type ids
// both ways, integers to text, surrogate pairs to code points, and bytes to escapes or base64.
// Most functions depend on their arguments and constant tables alone. The exceptions are the
// tracing flag, which the enter and return hooks read, and per-thread buffers that hold composed
// texts. Such a text belongs to the calling thread and is overwritten by later calls, so it has to
// be copied if it must last.
int g_ion_debug_tracing = 0;
int _debug_on = 1;

const uint8_t ION_VERSION_MARKER[4] = {0xE0, 0x01, 0x00, 0xEA};
const uint8_t ION_unicode_byte_order_mark_utf8[3] = {0xEF, 0xBB, 0xBF};
// Sixteen digits plus the terminating NUL; indexed by a four-bit value.
const char _ion_hex_chars[17] = "0123456789ABCDEF";
const char _Ion_base64_chars[65] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Follows the Ion 1.0 system symbol ids, shifted by one: index 0 holds $ion, id 1, and index 3
// holds name, id 4. The null after the nine names lets a loop stop without a count.
const char* const SYSTEM_SYMBOLS[10] = {
    "$ion",    "$ion_1_0", "$ion_symbol_table",        "name", "version", "imports",
    "symbols", "max_id",   "$ion_shared_symbol_table", nullptr};
const int32_t TID_NIBBLE_TO_ION_TYPE[13] = {0, 1, 2, 4, 5, 6, 8, 7, 9, 10, 13, 11, 12};

}  // extern "C"

namespace {

// The buffers are used in rotation, so a text survives the next ten calls on its thread and is
// overwritten by the eleventh. This lets several bad values appear in one message.
constexpr int kBadValueBuffers = 11;
constexpr int kBadValueSize = 129;

// One set of buffers per thread, so that a text stays intact for the thread that asked.
thread_local char t_bad_value[kBadValueBuffers][kBadValueSize];
thread_local int t_bad_value_index = 0;
// Room for a backslash, x, two hex digits and the NUL. There is just one per thread, so the next
// hex escape replaces the last.
thread_local char t_hex_escape[5];

// Gives the trace hooks a printable name, since a null must not reach their %s.
const char* short_name_or_missing(const char* file) {
    return file == nullptr ? "\"<missing file name>\"" : ion_helper_short_filename(file);
}

// Writes the decimal text of a magnitude with an optional sign; null when it does not fit.
char* format_decimal(uint64_t magnitude, bool negative, char* buffer, int size) {
    if (buffer == nullptr) return nullptr;
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    // Counts the digits, the sign and the NUL: -42 needs 4 bytes. The test comes before the first
    // write, so a buffer that is too small is left untouched.
    int needed = n + (negative ? 1 : 0) + 1;
    if (size < needed) return nullptr;
    int pos = 0;
    if (negative) buffer[pos++] = '-';
    while (n > 0) buffer[pos++] = digits[--n];
    buffer[pos] = '\0';
    return buffer;
}

}  // namespace

extern "C" {

const char* _ion_hack_bad_value_to_str(int value, const char* message) {
    t_bad_value_index = (t_bad_value_index + 1) % kBadValueBuffers;
    char* buffer = t_bad_value[t_bad_value_index];
    // Value -7 with "Bad ION_TYPE" gives "-7: Bad ION_TYPE". Text beyond 128 characters is cut
    // off, still NUL-terminated.
    std::snprintf(buffer, kBadValueSize, "%d: %s", value, message == nullptr ? "" : message);
    return buffer;
}

// Known types return string literals, which last for the whole program; any other value returns a
// rotating per-thread buffer. Neither may be freed.
const char* ion_type_to_str(ION_TYPE type) {
    switch (type) {
        case tid_NULL:
            return "tid_NULL";
        case tid_BOOL:
            return "tid_BOOL";
        case tid_INT:
            return "tid_INT";
        case tid_FLOAT:
            return "tid_FLOAT";
        case tid_DECIMAL:
            return "tid_DECIMAL";
        case tid_TIMESTAMP:
            return "tid_TIMESTAMP";
        case tid_SYMBOL:
            return "tid_SYMBOL";
        case tid_STRING:
            return "tid_STRING";
        case tid_CLOB:
            return "tid_CLOB";
        case tid_BLOB:
            return "tid_BLOB";
        case tid_STRUCT:
            return "tid_STRUCT";
        case tid_LIST:
            return "tid_LIST";
        case tid_SEXP:
            return "tid_SEXP";
        case tid_DATAGRAM:
            return "tid_DATAGRAM";
        case tid_EOF:
            return "tid_EOF";
        case tid_none:
            return "tid_none";
        default:
            return _ion_hack_bad_value_to_str(type, "Bad ION_TYPE");
    }
}

const char* ion_writer_output_type_to_str(int output_type) {
    switch (output_type) {
        case iWOT_UNKNOWN:
            return "iWOT_UNKNOWN";
        case iWOT_UTF8:
            return "iWOT_UTF8";
        case iWOT_BINARY:
            return "iWOT_BINARY";
        case iWOT_PRETTY_UTF8:
            return "iWOT_PRETTY_UTF8";
        default:
            return _ion_hack_bad_value_to_str(output_type, "Bad ION_WRITER_OUTPUT_TYPE");
    }
}

// Integers give 2 whatever their sign, as this function sees only the type; Ion binary uses 3 for
// negative integers, so that choice is left to the caller. Types with no id of their own, such as
// tid_DATAGRAM and tid_EOF, give -2.
int ion_helper_get_tid_from_ion_type(ION_TYPE type) {
    switch (type) {
        case tid_NULL:
            return 0;
        case tid_BOOL:
            return 1;
        case tid_INT:
            return 2;
        case tid_FLOAT:
            return 4;
        case tid_DECIMAL:
            return 5;
        case tid_TIMESTAMP:
            return 6;
        case tid_SYMBOL:
            return 7;
        case tid_STRING:
            return 8;
        case tid_CLOB:
            return 9;
        case tid_BLOB:
            return 10;
        case tid_LIST:
            return 11;
        case tid_SEXP:
            return 12;
        case tid_STRUCT:
            return 13;
        default:
            return -2;
    }
}

// Not an exact inverse of the function above: 2 and 3 both give tid_INT, and 14 and 15 give
// tid_none.
ION_TYPE ion_helper_get_iontype_from_tid(int tid) {
    static const ION_TYPE kByTid[16] = {
        tid_NULL,   tid_BOOL, tid_INT,  tid_INT,  tid_FLOAT, tid_DECIMAL, tid_TIMESTAMP, tid_SYMBOL,
        tid_STRING, tid_CLOB, tid_BLOB, tid_LIST, tid_SEXP,  tid_STRUCT,  tid_none,      tid_none};
    // A negative tid becomes a huge unsigned value, so the single upper bound below rejects both
    // ends of the range.
    unsigned index = static_cast<unsigned>(tid);
    return index < 16 ? kByTid[index] : tid_none;
}

// Looks at the first four bytes only, so a longer buffer that starts with the marker matches.
int ion_helper_is_ion_version_marker(const char* bytes, int length) {
    if (bytes == nullptr || length < 4) return 0;
    return std::memcmp(bytes, ION_VERSION_MARKER, 4) == 0;
}

char* _ion_itoa_10(int value, char* buffer, int size) {
    bool negative = value < 0;
    // Widening before the negation makes INT_MIN work: it gives 2147483648.
    uint64_t magnitude = negative ? static_cast<uint64_t>(-static_cast<int64_t>(value))
                                  : static_cast<uint64_t>(value);
    return format_decimal(magnitude, negative, buffer, size);
}

char* _ion_i64toa_10(int64_t value, char* buffer, int size) {
    bool negative = value < 0;
    // Two's complement negation done unsigned, so INT64_MIN gives 2^63 without signed overflow.
    uint64_t magnitude =
        negative ? ~static_cast<uint64_t>(value) + 1 : static_cast<uint64_t>(value);
    return format_decimal(magnitude, negative, buffer, size);
}

// Unlike the usual strnlen, a text with no NUL within max bytes gives -1, not max: "abc" gives 3
// with max 4 and -1 with max 3.
int _ion_strnlen(const char* text, int max) {
    if (text == nullptr) return -1;
    for (int i = 0; i < max; i++) {
        if (text[i] == '\0') return i;
    }
    return -1;
}

int64_t abs_int64(int64_t value) {
    // The positive counterpart does not fit in 64 bits, so this one input comes back negative.
    if (value == INT64_MIN) return value;
    return value < 0 ? -value : value;
}

// The wider return type leaves room for INT32_MIN, which gives 2147483648.
int64_t abs_int32(int32_t value) {
    int64_t wide = value;
    return wide < 0 ? -wide : wide;
}

// The two signs have different limits: 2^63 is accepted as a negative and refused as a positive.
// On failure out is not written.
ion_error_code cast_to_int64(uint64_t magnitude, int is_negative, int64_t* out) {
    if (out == nullptr) return ion::fail(ION_ERR_NULL_VALUE);
    constexpr uint64_t kTwoTo63 = uint64_t{1} << 63;
    if (is_negative) {
        if (magnitude > kTwoTo63) return ion::fail(ION_ERR_NUMERIC_OVERFLOW);
        *out = magnitude == kTwoTo63 ? INT64_MIN : -static_cast<int64_t>(magnitude);
    } else {
        if (magnitude >= kTwoTo63) return ion::fail(ION_ERR_NUMERIC_OVERFLOW);
        *out = static_cast<int64_t>(magnitude);
    }
    return ION_OK;
}

// Expects one UTF-16 unit. The mask keeps its top six bits, so 0xD800 to 0xDBFF match.
int ion_isHighSurrogate(int c) {
    return (c & 0xFC00) == 0xD800;
}
int ion_isLowSurrogate(int c) {
    return (c & 0xFC00) == 0xDC00;
}
// One mask bit fewer than the two tests above, so both halves, 0xD800 to 0xDFFF, match.
int ion_isSurrogate(int c) {
    return (c & 0xF800) == 0xD800;
}

// Each half carries ten bits: 0xD83D and 0xDE00 give 0xF600, plus 0x10000 makes 0x1F600. The
// halves are not checked, so test them first.
int ion_makeUnicodeScalar(int high, int low) {
    return (((high & 0x3FF) << 10) | (low & 0x3FF)) + 0x10000;
}

// Valid for 0x10000 to 0x10FFFF only; lower code points have no surrogate pair. 0x1F600 leaves
// 0xF600, whose upper bits 0x3D give 0xD83D.
int ion_makeHighSurrogate(int code_point) {
    return 0xD800 | ((code_point - 0x10000) >> 10);
}
// Takes the lower ten bits of the same offset: 0x1F600 gives 0xDE00.
int ion_makeLowSurrogate(int code_point) {
    return 0xDC00 | ((code_point - 0x10000) & 0x3FF);
}

// Does not decide whether ch needs an escape: a plain letter such as A would give \x41. Characters
// with a short form return literals, the others the per-thread buffer.
const char* _ion_writer_get_control_escape_string(int ch) {
    switch (ch) {
        case 0:
            return "\\0";
        case 7:
            return "\\a";
        case 8:
            return "\\b";
        case 9:
            return "\\t";
        case 10:
            return "\\n";
        case 11:
            return "\\v";
        case 12:
            return "\\f";
        case 13:
            return "\\r";
        case 34:
            return "\\\"";
        case 39:
            return "\\'";
        case 92:
            return "\\\\";
        default:
            break;
    }
    t_hex_escape[0] = '\\';
    t_hex_escape[1] = 'x';
    // Only the low eight bits of ch are shown, so 0x1B gives \x1B.
    t_hex_escape[2] = _ion_hex_chars[(ch >> 4) & 0xF];
    t_hex_escape[3] = _ion_hex_chars[ch & 0xF];
    t_hex_escape[4] = '\0';
    return t_hex_escape;
}

// Takes three bytes packed into the low 24 bits, first byte highest, and splits them into four
// six-bit indexes: 0x4D616E gives "TWFu". No = padding is written here, so a shorter last group
// needs handling by the caller.
void _ion_writer_text_write_blob_make_base64_image(int triple, char out[5]) {
    out[0] = _Ion_base64_chars[(triple >> 18) & 0x3F];
    out[1] = _Ion_base64_chars[(triple >> 12) & 0x3F];
    out[2] = _Ion_base64_chars[(triple >> 6) & 0x3F];
    out[3] = _Ion_base64_chars[triple & 0x3F];
    out[4] = '\0';
}

const void* ion_helper_breakpoint(const void* p) {
    return p;
}

// Returns a pointer into path, valid as long as path is. Both separators count on every platform,
// and a path ending in one gives an empty string.
const char* ion_helper_short_filename(const char* path) {
    if (path == nullptr) return nullptr;
    const char* start = path;
    for (const char* p = path; *p != '\0'; p++) {
        if (*p == '/' || *p == '\\') start = p + 1;
    }
    return start;
}

// The caller keeps the returned depth and hands it to ion_helper_return, so both trace lines show
// the same number: entering at 0 prints and returns 1. With tracing off the depth does not change.
long ion_helper_enter(const char* file, int line, long depth) {
    if (g_ion_debug_tracing == 0) return depth;
    std::fprintf(stderr, "ENTER, %s, %d, %ld\n", short_name_or_missing(file), line, depth + 1);
    return depth + 1;
}

// Passes result through untouched, so the call can stand in a return statement.
int ion_helper_return(const char* file, int line, long depth, int result) {
    if (g_ion_debug_tracing != 0) {
        std::fprintf(stderr, "EXIT, %s, %d, %ld\n", short_name_or_missing(file), line, depth);
    }
    return result;
}

void ion_init(void) {}

}  // extern "C"
