// The fit and crop rules of fixed frames and background images.
#include "qz/render/content/FrameFit.h"

#include <algorithm>
#include <cmath>

namespace qz {

namespace {

constexpr float kFitEpsilon = 1e-4f;
constexpr float kUnlimitedAspect = 3.4028235e38f;

}  // namespace

// With both sides given and no stretching, the smaller ratio wins so that the whole picture stays
// inside the target: 200 x 100 into 100 x 100 gives ratios 0.5 and 1, so {0.5, 0.5}.
std::pair<float, float> fitScales(const FitRequest& r, std::pair<float, float> previous) {
    // The negated comparison also catches NaN, which a plain `<= 0` test would let through to the
    // divisions.
    if (!(r.naturalWidth > 0.0f) || !(r.naturalHeight > 0.0f)) return previous;
    const float sx = r.targetWidth / r.naturalWidth;
    const float sy = r.targetHeight / r.naturalHeight;
    if (r.widthGiven && r.heightGiven) {
        if (r.mayStretch) return {sx, sy};
        const float s = std::min(sx, sy);
        return {s, s};
    }
    if (r.widthGiven) return {sx, sx};
    if (r.heightGiven) return {sy, sy};
    const float s = std::min(sx, sy);
    return {s, s};
}

// The allowance spans a range of reachable aspects, lo to hi, and the target aspect is clamped
// into it. For 200 x 100 shown in a square with left and right at 10, lo is 1.6 and hi is 2, so
// 1.6 is chosen and the result is {20, 0, 160, 100}.
Rectangle computeCropRect(float W, float H, float TW, float TH, const CropAllowance* allowance) {
    if (allowance == nullptr || W < kFitEpsilon || H < kFitEpsilon || TW < kFitEpsilon ||
        TH < kFitEpsilon) {
        return {};
    }
    const float target = TW / TH;
    const float natural = W / H;
    if (std::fabs(natural - target) < kFitEpsilon) return {0.0f, 0.0f, W, H};
    const float cx = (allowance->left + allowance->right) / 100.0f;
    const float cy = (allowance->top + allowance->bottom) / 100.0f;
    const float lo = 1.0f - cx >= kFitEpsilon ? (W - W * cx) / H : 0.0f;
    const float hi = 1.0f - cy >= kFitEpsilon ? W / (H - H * cy) : kUnlimitedAspect;
    float chosen = lo;
    if (target - lo >= kFitEpsilon) chosen = target - hi < kFitEpsilon ? target : hi;
    Rectangle crop;
    if (chosen < natural) {
        crop.width = chosen * H;
        crop.height = H;
    } else {
        crop.width = W;
        // An aspect of 0 cannot be kept: the whole height stays.
        crop.height = chosen > 0.0f ? W / chosen : H;
    }
    // The width cut away is shared out in the ratio of left to right; the zero test avoids
    // dividing by an empty allowance.
    crop.x = cx != 0.0f ? (allowance->left / 100.0f) / cx * (W - crop.width) : 0.0f;
    crop.y = cy != 0.0f ? (allowance->top / 100.0f) / cy * (H - crop.height) : 0.0f;
    return crop;
}

}  // namespace qz
