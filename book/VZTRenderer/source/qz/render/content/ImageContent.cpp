// The scales of a picture on its page.
#include <algorithm>
#include <cmath>

#include "qz/render/content/ContentContainerKinds.h"
#include "qz/render/tree/ContainerUtils.h"

namespace qz {

// Gives no scale when either natural side is zero, negative or NaN; the negated comparisons catch
// NaN too, so the divisions below have a positive divisor.
std::optional<float> ImageContent::largerAxisScale() const {
    const auto [naturalWidth, naturalHeight] = getIntrinsicSize();
    if (!(naturalWidth > 0.0f) || !(naturalHeight > 0.0f)) return std::nullopt;
    const GenericMatrix33<double> m =
        ContainerUtils::getConversionMatrix(this, nullptr, true, false);
    // The laid-out width and height as vectors on the page.
    const auto across = m.transformPoint(getWidth(), 0.0, 0.0);
    // Vector lengths ignore rotation. A natural width of 100 laid out at 200 and doubled by the
    // matrix gives 4.
    const auto down = m.transformPoint(0.0, getHeight(), 0.0);
    const double sx = std::hypot(across.x, across.y) / naturalWidth;
    const double sy = std::hypot(down.x, down.y) / naturalHeight;
    return static_cast<float>(std::max(sx, sy));
}

float ImageContent::getDisplayScale() const {
    return largerAxisScale().value_or(1.0f);
}

// Without a scale, the caller's variable stays untouched and 1 is returned.
float ImageContent::getLimitedScale(float& scale) const {
    const std::optional<float> s = largerAxisScale();
    if (!s) return 1.0f;
    scale = *s;
    return *s == 0.0f ? 0.0f : 1.0f;
}

}  // namespace qz
