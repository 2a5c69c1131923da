// The process-wide table of viewer metrics: sizes of viewer margins, bars, buttons and the
// content map overlay, exact for known screen sizes and proportional to the screen otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace qz {

struct ScreenSize {
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const ScreenSize&) const = default;
};

struct ScreenSizeHash {
    size_t operator()(const ScreenSize& s) const {
        return std::hash<uint64_t>()(static_cast<uint64_t>(s.width) * 65536u + s.height);
    }
};

struct ViewerMetric {
    // Metric ids.
    static constexpr uint32_t kEdgeMargin = 1;
    static constexpr uint32_t kBarHeight = 2;
    static constexpr uint32_t kButtonSize = 3;
    static constexpr uint32_t kContentMapSize = 4;

    uint32_t id = 0;
    // Size for screens without an exact entry: min(width, height) · factor.
    std::function<float(uint32_t width, uint32_t height)> fallback;
    float factor = 0.0f;
    std::unordered_map<ScreenSize, uint32_t, ScreenSizeHash> exactSizes;

    // The exact size of the screen, else the fallback plus 0.5, truncated.
    uint32_t lookup(uint32_t screenWidth, uint32_t screenHeight) const;
};

// The record of an id, made (answering 0 everywhere) when the id has none. Only valid while
// the table exists.
ViewerMetric& sharedStateForId(uint32_t id);
// Builds the table (at session start); a table already there is kept.
void initViewerMetrics();
// Frees the table (at session end).
void destroyViewerMetrics();
bool viewerMetricsReady();

}  // namespace qz
