// Counted Ion text: a length and a pointer to bytes that the pair does not own.
#ifndef ION_STRING_H
#define ION_STRING_H

#include "ion_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// A null value is the null string; length 0 with a value is the empty string.
// The bytes carry no terminator and may contain NULs.
typedef struct _ion_string {
    int32_t length;
    uint8_t* value;
} _ion_string;

_ion_string* ion_string_init(_ion_string* s);
_ion_string* ion_string_assign(_ion_string* dst, const _ion_string* src);
_ion_string* ion_string_assign_cstr(_ion_string* s, const char* text, int32_t length);
ion_error_code ion_string_copy_to_owner(void* owner, _ion_string* dst, const _ion_string* src);
ion_error_code _ion_strdup(void* owner, _ion_string* dst, const _ion_string* src);
char* ion_string_strdup(const _ion_string* s);
int32_t ion_string_get_length(const _ion_string* s);
uint8_t* ion_string_get_bytes(const _ion_string* s);
int ion_string_is_null(const _ion_string* s);
int ion_string_get_byte(const _ion_string* s, int32_t index);
int ion_string_is_equal(const _ion_string* a, const _ion_string* b);

#ifdef __cplusplus
}
#endif

#endif
