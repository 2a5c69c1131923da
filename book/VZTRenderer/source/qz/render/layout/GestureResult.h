// What a container's gesture handling reports back to the page: a navigation request for the
// page-state set, and whether the event was handled, wants a redraw, changed the panel state
// or keeps the view moving.
#pragma once

#include <cstdint>

namespace qz {

struct GestureResult {
    // Passed to the page-state set when not zero.
    uint32_t navigationRequest[2] = {0, 0};
    uint8_t handled = 0;
    uint8_t redraw = 0;
    uint8_t panelStateChanged = 0;
    uint8_t panelViewActive = 0;
    uint8_t inMotion = 0;
};

}  // namespace qz
