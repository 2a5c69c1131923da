// Text-to-number conversions of the request interface.
#include "TextNumbers.h"

#include <errno.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "dozorodedir_message.h"

namespace dozorodedir_sdk {

int parseInt32(const char* text, int32_t* out) {
    errno = 0;
    char* end = nullptr;
    unsigned long long value = strtoull(text, &end, 0);
    if (errno != 0) return returnErrorCode(errno);
    const char* p = text;
    while (isspace(static_cast<unsigned char>(*p))) ++p;
    // The magnitude must fit in 32 bits, as an unsigned-long conversion on a 32-bit system
    // requires; a negative text wraps around as it does there.
    unsigned long long magnitude = (*p == '-') ? 0ULL - value : value;
    if (magnitude > 0xFFFFFFFFULL) return returnErrorCode(ERANGE);
    *out = static_cast<int32_t>(static_cast<uint32_t>(value));
    return 0;
}

int parseDouble(const char* text, double* out) {
    errno = 0;
    double value = strtod(text, nullptr);
    if (errno != 0) return returnErrorCode(errno);
    *out = value;
    return 0;
}

int returnErrorCode(int error) {
    if (error == 0) return 0;
    dozorodedir_message(1, "returnErrorCode", "Error executing library routines : %s",
                        strerror(error));
    return error;
}

}  // namespace dozorodedir_sdk
