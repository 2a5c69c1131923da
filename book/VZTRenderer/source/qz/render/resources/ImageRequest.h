// The parameter block of an image request and of an image proxy, and the request under which
// the image manager shares image proxies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qz/graphics/Geometry.h"

namespace qz {

struct ImageParams {
    float scale = 1.0f;   // the quality level: resolution relative to the full image
    float scale2 = 1.0f;  // further scale factors handed to the decoder
    float scale3 = 1.0f;
    Rectangle clip;  // the part of the full image wanted, in its pixels; width 0: all of it
    uint8_t documentOption = 0;
    uint32_t tileColumn = 0;  // inner index into the resource's `qz.tiles`
    uint32_t tileRow = 0;     // outer index into the resource's `qz.tiles`
    uint8_t isTile = 0;       // decode the one stored tile [tileRow][tileColumn]

    // Field by field, never as raw memory.
    bool operator==(const ImageParams& other) const {
        return scale == other.scale && scale2 == other.scale2 && scale3 == other.scale3 &&
               clip == other.clip && documentOption == other.documentOption &&
               tileColumn == other.tileColumn && tileRow == other.tileRow && isTile == other.isTile;
    }
};

struct ImageRequest {
    uint32_t resourceId = 0;
    uint32_t full = 1;  // 1 for the full image, 0 for a preview
    ImageParams parameters;
    uint32_t key = 0;

    // A whole image: default parameters; key = id OR (full << 31).
    ImageRequest(uint32_t resource, uint32_t fullWord);
    // A tile or region at the parameters' scale and clip; full is 1.
    ImageRequest(uint32_t resource, const ImageParams& params);

    // The key is not compared: equal requests have equal keys by construction.
    bool operator==(const ImageRequest& other) const {
        return resourceId == other.resourceId && full == other.full &&
               parameters == other.parameters;
    }
};

struct ImageRequestHash {
    size_t operator()(const ImageRequest& request) const { return request.key; }
};

}  // namespace qz
