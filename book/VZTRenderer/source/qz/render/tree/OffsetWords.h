// Reading an element offset as one 32-bit number.
#pragma once

#include <cstdint>

#include "qzsdk/ElementOffset.h"

namespace qz {

// The offset as an unsigned 32-bit number when its storage holds exactly 4 bytes, else 0.
inline uint32_t offsetAsUInt32(const qzsdk::ElementOffset& offset) {
    return offset.storage().size() == 4 ? offset.value() : 0u;
}

}  // namespace qz
