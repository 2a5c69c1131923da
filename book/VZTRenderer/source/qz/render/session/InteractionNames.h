// Fixed names of interactions and view states: gestures, how viewers were opened and closed,
// orientations, panel-view modes and why a panel or page changed. Unknown codes give each
// table's fallback text.
#pragma once

#include <cstdint>

namespace qz {

const char* gestureTypeName(int32_t code);
const char* viewerTriggerToString(int32_t code);
const char* orientationName(int32_t code);
const char* panelViewModeName(int32_t code);
const char* panelChangeReasonToString(int32_t code);
const char* dismissalTypeName(int32_t code);

}  // namespace qz
