// The sizing rules of fixed frames and background images: the fit of a natural size to a
// target size, and the crop that `qz.max_crop` allows when the aspects differ.
#pragma once

#include <utility>

#include "qz/graphics/Geometry.h"

namespace qz {

// What the fit rule is given: the natural size, the target size and which sides the style
// gives.
struct FitRequest {
    float naturalWidth = 0.0f;
    float naturalHeight = 0.0f;
    float targetWidth = 0.0f;
    float targetHeight = 0.0f;
    bool widthGiven = false;
    bool heightGiven = false;
    bool mayStretch = false;
};

// The scale pair (x, y) that fits the natural size to the target: both sides given with
// stretching scale apart, one side given scales to it, otherwise the smaller ratio. A natural
// side of zero (or less) cannot be scaled: the previous pair is returned unchanged.
std::pair<float, float> fitScales(const FitRequest& request, std::pair<float, float> previous);

// The percentages of a picture that `qz.max_crop` allows to cut away from each side.
struct CropAllowance {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
};

// The part (x, y, width, height) of a natural picture W x H kept to come nearest to the aspect
// of the target TW x TH within the allowance. Four zeros without an allowance or for a size
// below 1e-4; the whole picture when the aspects already agree.
Rectangle computeCropRect(float naturalWidth, float naturalHeight, float targetWidth,
                          float targetHeight, const CropAllowance* allowance);

// True when at least one edge of the crop rectangle is away from 0.
inline bool isCropNonEmpty(const Rectangle& crop) {
    return crop.y != 0.0f || crop.y + crop.height != 0.0f || crop.x != 0.0f ||
           crop.x + crop.width != 0.0f;
}

}  // namespace qz
