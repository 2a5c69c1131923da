// Decoding of a book image resource for an image proxy: the whole resource or one stored tile,
// at the proxy's quality scale, cut to its clip rectangle.
#pragma once

#include <cstdint>
#include <memory>

#include "qz/graphics/Canvas.h"
#include "qz/render/resources/ImageRequest.h"

namespace qzsdk {
class IResource;
}

namespace qz {

// The decoded image and the scale it was produced at; no image when the resource's bytes
// cannot be had or decoded.
struct LoadedResourceImage {
    std::unique_ptr<__AbstractImage> image;
    float scale = 0.0f;
};

LoadedResourceImage loadResourceImage(uint32_t format, qzsdk::IResource& resource,
                                      const ImageParams& params, uint32_t full);

}  // namespace qz
