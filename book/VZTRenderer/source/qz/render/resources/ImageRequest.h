// The request under which the image manager shares image proxies (its parameter block is
// ImageParams).
#pragma once

#include <cstddef>
#include <cstdint>

#include "qz/graphics/Geometry.h"
#include "qz/graphics/ImageParams.h"

namespace qz {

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
