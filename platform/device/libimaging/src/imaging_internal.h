// Checks the imaging library's functions share.
#pragma once

#include <stdint.h>

namespace imaging {

// A sub-rectangle is usable on a buffer of width (pitch) W and height H when it lies wholly
// inside it; otherwise "Subregion out of bounds" goes to standard error.
bool subregionValid(int W, int H, int x, int y, int w, int h);

// The stride of a decoded row: the width rounded up to the alignment (a power of two; 0 or
// less: the width). False for another alignment or a size past the decoders' limit.
bool alignedStride(int width, int height, int alignment, int* stride);

// Largest picture the decoders accept, in pixels.
constexpr int64_t kMaxDecodedPixels = int64_t{1} << 25;

}  // namespace imaging
