// A side float a vertical layout has placed: its left x and width, the two tops and two
// bottoms its edges give, and its container (not owned).
#pragma once

namespace qz {

class Container;

struct PlacedFloatRecord {
    float x = 0;
    float width = 0;
    float top = 0;
    float otherTop = 0;
    float bottom = 0;
    float otherBottom = 0;
    Container* container = nullptr;
};

}  // namespace qz
