// UTF-8 checking of string and symbol bytes.
#ifndef ION_UTF8_H
#define ION_UTF8_H

#include "ion_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Checks bytes that may continue a sequence begun in an earlier call: `expected` continuation
// bytes are owed at the start, and `still_expected` receives those owed at the end.
// 15 for invalid UTF-8. Overlong forms, surrogates and values above 0x10FFFF pass.
ion_error_code _ion_reader_binary_validate_utf8(const uint8_t* bytes, int32_t length,
                                                int32_t expected, int32_t* still_expected);

// Checks bytes that hold whole characters: 15 also when the last one is cut short.
ion_error_code _ion_validate_whole_utf8(const uint8_t* bytes, int32_t length);

#ifdef __cplusplus
}
#endif

#endif
