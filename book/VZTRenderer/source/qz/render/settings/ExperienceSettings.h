// Reading-experience parameters and the properties that steer background indexing.
#pragma once

#include <cstdint>
#include <utility>

namespace qz {

struct IndexingProperties {
    IndexingProperties() = default;
    // 0 no indexer, 1 a single-thread supervisor, any other value a multi-thread one.
    int32_t indexingMode = 2;
    // The batch size of the single-thread supervisor or the worker count of the other.
    int32_t indexingCount = 2;
    bool operator==(const IndexingProperties&) const = default;
};

struct ExperienceSettings {
    ExperienceSettings() = default;

    std::pair<float, float> getFractions() const { return {fractionA, fractionB}; }
    bool operator==(const ExperienceSettings&) const = default;

    float experienceScaleA = 4.0f;  // largest zoom of component viewers
    float experienceScaleB = 1.0f;  // smallest zoom of component viewers
    IndexingProperties indexing;
    float fractionA = 0.25f;
    float fractionB = 0.25f;
    int32_t experienceValue = 0;
    bool annotationOverlay = false;
    bool iconSwitch = false;
    bool backgroundPreloading = true;
    bool experienceFlag4 = true;
    bool imageRequests = true;
    bool experienceFlag6 = true;
    bool annotationEvents = false;
    bool overlaysOnRequest = false;
    bool viewerSuppression = false;
    bool experienceFlag10 = true;
    uint32_t highlightColor = 0xFFFFFF;  // not set
    int32_t experienceInteger = 600;
    bool experienceFlag11 = false;
    bool experienceFlag12 = false;
    bool experienceFlag13 = false;
    bool largeHitTolerance = true;  // hit tests use a quarter inch instead of a hundredth
    bool experienceFlag15 = true;
};

}  // namespace qz
