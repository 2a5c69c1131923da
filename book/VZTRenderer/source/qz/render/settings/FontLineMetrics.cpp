// The line-metrics source and the line-spacing mapping.
#include "qz/render/settings/FontLineMetrics.h"

#include <algorithm>
#include <mutex>

namespace qz {

namespace {

// Holds one shared metrics source behind a mutex and maps spacing percentages to line-height
// factors along two straight segments.
std::mutex gSourceLock;

FontLineMetrics::Source& source() {
    static FontLineMetrics::Source s;
    return s;
}

}  // namespace

void FontLineMetrics::setSource(Source s) {
    std::lock_guard<std::mutex> lock(gSourceLock);
    source() = std::move(s);
}

std::optional<FontLineMetrics> FontLineMetrics::ofBaseFont(const qzsdk::__PropertyList& style) {
    Source s;
    {
        // The source is copied under the lock and called after it is released, so a slow source
        // does not block setSource.
        std::lock_guard<std::mutex> lock(gSourceLock);
        s = source();
    }
    return s ? s(style) : std::nullopt;
}

double FontLineMetrics::lineHeightFactor(double percent) const {
    const double x = std::max(percent, 25.0);
    const double c = lineSpacingFactor;
    const double m = minimumFactor;
    const double e = extraFactor * c - c;
    if (x <= 50.0) return m * c + (x - 25.0) * (c - m * c) / 25.0;
    // With factors 1.2, 0.8 and 1.5, 75 gives 1.2 + 25 · 0.6 / 50 = 1.5.
    if (x <= 100.0) return c + (x - 50.0) * e / 50.0;
    return c + e;
}

}  // namespace qz
