// The orientation table of the accelerometer drivers and its look-up.
#include "xinput_common.h"

extern "C" {
const char orientation[2][4] = {{';', '<', '=', '>'}, {'<', ';', '>', '='}};
}

namespace xinput {

int MapOrientation(int code, int inverted) {
    if (code < kFirstOrientation || code > kFirstOrientation + 3) return code;
    return orientation[inverted ? 1 : 0][code - kFirstOrientation];
}

}  // namespace xinput
