// The name tables of interactions and view states.
#include "qz/render/session/InteractionNames.h"

namespace qz {

namespace {

// Fallback for the viewer trigger, orientation and panel view mode tables; the gesture, panel
// change and dismissal tables fall back to kOthers. Both are string literals, so a returned name
// is never null, lives as long as the program and must not be freed.
constexpr const char* kUnknown = "**Unknown**";
constexpr const char* kOthers = "Others";

}  // namespace

const char* gestureTypeName(int32_t code) {
    switch (code) {
        case 4:
            return "DoubleTap";
        case 9:
            return "Swipe";
        case 10:
            return "Pinch";
        case 11:
            return "PinchSwipe";
        default:
            return kOthers;
    }
}

// Codes 4 and 10 carry the same names as in gestureTypeName, but 9 and 11, which have names there,
// give the unknown text here.
const char* viewerTriggerToString(int32_t code) {
    switch (code) {
        case 0:
            return "ExternalCall";
        case 4:
            return "DoubleTap";
        case 10:
            return "Pinch";
        default:
            return kUnknown;
    }
}

const char* orientationName(int32_t code) {
    switch (code) {
        case 0:
            return "Portrait";
        case 1:
            return "Landscape";
        default:
            return kUnknown;
    }
}

const char* panelViewModeName(int32_t code) {
    switch (code) {
        case 0:
            return "Stepview";
        case 1:
            return "Contextual";
        default:
            return kUnknown;
    }
}

// These codes number reasons, not gestures: DoubleTap is 1 here but 4 in gestureTypeName, and 4
// here means GoToNextPage. A code must go to the table of its own kind.
const char* panelChangeReasonToString(int32_t code) {
    switch (code) {
        case 1:
            return "DoubleTap";
        case 2:
            return "Pinch";
        case 3:
            return "GoToPosition";
        case 4:
            return "GoToNextPage";
        case 5:
            return "GoToPrevPage";
        case 6:
            return "Landscape";
        case 7:
            return "Portrait";
        default:
            return kOthers;
    }
}

const char* dismissalTypeName(int32_t code) {
    switch (code) {
        case 0:
            return "TapToDismiss";
        case 1:
            return "CloseButton";
        case 2:
            return "GoToFootnotes";
        default:
            return kOthers;
    }
}

}  // namespace qz
