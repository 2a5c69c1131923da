// Text-to-number conversions of the request interface, with the error number they report.
#pragma once

#include <cstdint>

namespace dozorodedir_sdk {

// Base 0 (hexadecimal, octal or decimal) on 32 bits: "4294967295" and "-1" both give -1, a
// magnitude above 32 bits is ERANGE. Returns 0 or the error number.
int parseInt32(const char* text, int32_t* out);
// Returns 0 or the error number.
int parseDouble(const char* text, double* out);
// Logs an error number as the library's routines failing; gives the number back (0 stays 0).
int returnErrorCode(int error);

}  // namespace dozorodedir_sdk
