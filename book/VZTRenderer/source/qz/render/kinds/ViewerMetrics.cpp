// The viewer metrics table: its records, lookups and lifetime.
#include "qz/render/kinds/ViewerMetrics.h"

#include <algorithm>
#include <memory>

namespace qz {

namespace {

// Room for the four metrics of the table and for the six sizes of each record, so filling them
// needs no rehash.
constexpr size_t kBucketHint = 10;

using MetricTable = std::unordered_map<uint32_t, ViewerMetric>;
// Null means that the table is not built; initViewerMetrics sets it and destroyViewerMetrics
// clears it.
std::unique_ptr<MetricTable> gMetrics;

struct MetricRow {
    uint32_t id;
    float factor;
    uint32_t sizes[3];  // for 800 × 1280, 1200 × 1920, 1600 × 2560
};

constexpr ScreenSize kScreens[3] = {{800, 1280}, {1200, 1920}, {1600, 2560}};
// The sizes can differ from what the factor gives: 1600 × 0.0585 rounds to 94, but the table holds
// 95. The exact entries therefore cannot be replaced by the fallback without changing the layout.
constexpr MetricRow kViewerMetricsRows[] = {
    {ViewerMetric::kEdgeMargin, 0.0585f, {47, 70, 95}},
    {ViewerMetric::kBarHeight, 0.0975f, {78, 117, 155}},
    {ViewerMetric::kButtonSize, 0.065f, {52, 78, 104}},
    {ViewerMetric::kContentMapSize, 0.1666f, {133, 200, 267}},
};

ViewerMetric makeMetric(uint32_t id, float factor) {
    ViewerMetric m;
    m.id = id;
    m.factor = factor;
    // The factor is captured by value, so the function stays valid when the record is moved into
    // the table. Changing the record's factor field later does not affect it.
    m.fallback = [factor](uint32_t w, uint32_t h) {
        return static_cast<float>(std::min(w, h)) * factor;
    };
    m.exactSizes.reserve(kBucketHint);
    m.exactSizes.max_load_factor(1.0f);
    return m;
}

}  // namespace

// A 1080 × 1920 screen has no exact entry, so the bar height is 1080 × 0.0975 = 105.3, which gives
// 105.
uint32_t ViewerMetric::lookup(uint32_t screenWidth, uint32_t screenHeight) const {
    const auto it = exactSizes.find({screenWidth, screenHeight});
    if (it != exactSizes.end()) return it->second;
    const float size = fallback ? fallback(screenWidth, screenHeight) : 0.0f;
    // The check comes before the cast because converting a negative float to an unsigned integer
    // is undefined.
    return size > 0.0f ? static_cast<uint32_t>(size + 0.5f) : 0u;
}

// Builds the table on first use. An unknown id gets a lasting record with factor 0. References
// stay valid when other records are added, as unordered_map does not move its elements, but not
// past destroyViewerMetrics.
ViewerMetric& sharedStateForId(uint32_t id) {
    if (!gMetrics) initViewerMetrics();
    auto it = gMetrics->find(id);
    if (it == gMetrics->end()) it = gMetrics->emplace(id, makeMetric(0, 0.0f)).first;
    return it->second;
}

void initViewerMetrics() {
    if (gMetrics) return;
    auto table = std::make_unique<MetricTable>();
    table->reserve(kBucketHint);
    table->max_load_factor(1.0f);
    for (const MetricRow& row : kViewerMetricsRows) {
        ViewerMetric m = makeMetric(row.id, row.factor);
        for (int i = 0; i < 3; ++i) {
            m.exactSizes[kScreens[i]] = row.sizes[i];
            // The same size is stored with the sides swapped, so turning the screen keeps the
            // metrics.
            m.exactSizes[{kScreens[i].height, kScreens[i].width}] = row.sizes[i];
        }
        table->emplace(row.id, std::move(m));
    }
    // The table is published only once it is full, so viewerMetricsReady never reports a
    // half-built one.
    gMetrics = std::move(table);
}

void destroyViewerMetrics() {
    gMetrics.reset();
}

bool viewerMetricsReady() {
    return gMetrics != nullptr;
}

}  // namespace qz
