// Library-wide helpers: names of enumerated values, binary type ids, number formatting,
// UTF-16 arithmetic, text-writer escapes, debug hooks and exported constant tables.
#ifndef ION_HELPERS_H
#define ION_HELPERS_H

#include "ion_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Declares the library's shared helpers with C linkage, so C and C++ callers link to the same
// symbols, and adds one inline C++ function for error returns. That function passes through the
// breakpoint hook before handing its code back, which gives failures a common stopping point. The
// name functions take raw enum values and answer unknown ones with a composed text instead of
// failing.
extern int g_ion_debug_tracing;
extern int _debug_on;

extern const uint8_t ION_VERSION_MARKER[4];
extern const uint8_t ION_unicode_byte_order_mark_utf8[3];
extern const char _ion_hex_chars[17];
extern const char _Ion_base64_chars[65];
extern const char* const SYSTEM_SYMBOLS[10];
extern const int32_t TID_NIBBLE_TO_ION_TYPE[13];

const char* ion_type_to_str(ION_TYPE type);
const char* ion_writer_output_type_to_str(int output_type);
// The result lives in a rotating buffer of the calling thread; copy it to keep it.
const char* _ion_hack_bad_value_to_str(int value, const char* message);

int ion_helper_get_tid_from_ion_type(ION_TYPE type);
ION_TYPE ion_helper_get_iontype_from_tid(int tid);
int ion_helper_is_ion_version_marker(const char* bytes, int length);

// Here and in the 64-bit form, size includes the NUL, and null is returned when the text does not
// fit.
char* _ion_itoa_10(int value, char* buffer, int size);
char* _ion_i64toa_10(int64_t value, char* buffer, int size);
int _ion_strnlen(const char* text, int max);
int64_t abs_int64(int64_t value);
int64_t abs_int32(int32_t value);
// is_negative applies to magnitude, which is always passed unsigned.
ion_error_code cast_to_int64(uint64_t magnitude, int is_negative, int64_t* out);

int ion_isHighSurrogate(int c);
int ion_isLowSurrogate(int c);
int ion_isSurrogate(int c);
int ion_makeUnicodeScalar(int high, int low);
int ion_makeHighSurrogate(int code_point);
int ion_makeLowSurrogate(int code_point);

const char* _ion_writer_get_control_escape_string(int ch);
void _ion_writer_text_write_blob_make_base64_image(int triple, char out[5]);

const void* ion_helper_breakpoint(const void* p);
const char* ion_helper_short_filename(const char* path);
long ion_helper_enter(const char* file, int line, long depth);
int ion_helper_return(const char* file, int line, long depth, int result);
void ion_init(void);

#ifdef __cplusplus
}

namespace ion {
// Every error path goes through here so that a debugger can stop on it.
inline ion_error_code fail(ion_error_code code) {
    ion_helper_breakpoint(nullptr);
    return code;
}
}  // namespace ion
#endif

#endif
