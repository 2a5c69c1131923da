// What the viewer's window code needs of its dithering code.
#pragma once

namespace paperview {

// Whether this panel needs ordered dithering with the risky-content check (read once).
bool needsMitigation();

}  // namespace paperview
