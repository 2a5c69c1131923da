// The parameter block of an image request and of an image proxy: scales, the wanted part of
// the image, the document option and the tile fields.
#pragma once

#include <cstdint>

#include "qz/graphics/Geometry.h"

namespace qz {

struct ImageParams {
    // Resolution of the image relative to its full size.
    float scale = 1.0f;
    // Further scale factors handed to the decoder.
    float scale2 = 1.0f;
    float scale3 = 1.0f;
    // The wanted part of the full image in its pixels; width 0 means the whole image.
    Rectangle clip;
    uint8_t documentOption = 0;
    // The entry [tileRow][tileColumn] of the resource's tile table, read when isTile is set.
    uint32_t tileColumn = 0;
    uint32_t tileRow = 0;
    uint8_t isTile = 0;

    // Field by field, never as raw memory.
    bool operator==(const ImageParams& other) const {
        return scale == other.scale && scale2 == other.scale2 && scale3 == other.scale3 &&
               clip == other.clip && documentOption == other.documentOption &&
               tileColumn == other.tileColumn && tileRow == other.tileRow && isTile == other.isTile;
    }
};

}  // namespace qz
