// Helpers of the tests that build and print decQuad values.
#ifndef ION_DECIMAL_TEST_SUPPORT_H
#define ION_DECIMAL_TEST_SUPPORT_H

#include <string>

#include "decquad.h"

namespace iontest {

inline decContext quadContext() {
    decContext ctx;
    decContextDefault(&ctx, DEC_INIT_DECQUAD);
    return ctx;
}

inline decQuad parse(const char* text) {
    decContext ctx = quadContext();
    decQuad q;
    decQuadFromString(&q, text, &ctx);
    return q;
}

inline std::string text(const decQuad& q) {
    char buffer[DECQUAD_String];
    return decQuadToString(&q, buffer);
}

}  // namespace iontest

#endif
