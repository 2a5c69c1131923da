// A caret: a position, its rectangle on the page and whether it stands after the character.
#pragma once

#include "qz/graphics/Geometry.h"
#include "qzsdk/Position.h"

namespace qz {

struct CaretPositionInfo {
    qzsdk::Position position;
    Rectangle rect;
    bool trailing = false;
};

}  // namespace qz
