// A 32-bit 0xAARRGGBB colour value as the text layout and the colour utilities hand it around.
#pragma once

#include <cstdint>

namespace qz {

struct Color {
    uint32_t value = 0xFF000000u;

    Color() = default;
    // Values below 0x1000000 carry no alpha and are made opaque.
    constexpr Color(uint32_t v) : value(v >= 0x1000000u ? v : (v | 0xFF000000u)) {}

    constexpr operator uint32_t() const { return value; }
};

}  // namespace qz
