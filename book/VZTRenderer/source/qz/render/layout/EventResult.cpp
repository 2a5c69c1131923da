// Combining event results.
#include "qz/render/layout/EventResult.h"

namespace qz {

// Folds another result into this one, so the order of merging matters for the target's zoom and
// the reference.
void EventResult::merge(const EventResult& other) {
    const bool startedWithoutGesture =
        (actionStarted && !panZoomGesture) || (other.actionStarted && !other.panZoomGesture);
    panZoomGesture =
        startedWithoutGesture ? 0 : static_cast<uint8_t>(panZoomGesture || other.panZoomGesture);
    actionStarted = actionStarted || other.actionStarted;
    handled = handled || other.handled;
    zoomIn = zoomIn || other.zoomIn;
    // A target in other overrides the OR above: zoomIn 1 merged with 0 gives 0.
    if (other.hasTarget) zoomIn = other.zoomIn;
    if (!hasTarget) hasTarget = other.hasTarget;
    // Value travels with its reference; the first non-zero reference wins.
    if (reference == 0) {
        reference = other.reference;
        value = other.value;
    }
}

}  // namespace qz
