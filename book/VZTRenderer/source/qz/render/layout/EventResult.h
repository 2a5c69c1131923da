// The result of hit tests, location events and page actions, and how two results combine.
#pragma once

#include <cstdint>

namespace qz {

struct EventResult {
    // What took the event: an element id or the address of a property list; 0 when none.
    uintptr_t reference = 0;
    int32_t value = 0;
    uint8_t handled = 0;
    uint8_t actionStarted = 0;
    uint8_t hasTarget = 0;
    uint8_t zoomIn = 0;
    uint8_t panZoomGesture = 0;

    void merge(const EventResult& other);
};

}  // namespace qz
