// The prepared placement of a container's background image.
#pragma once

#include <utility>

#include "qz/graphics/Geometry.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

class RenderPropertyList;

class BackgroundImageFill {
  public:
    BackgroundImageFill() = default;

    // True when the list has a background image to draw over a box of the size; the image
    // then covers the box from its origin, one tile.
    bool resolve(std::pair<float, float> size, const RenderPropertyList* list, int quarterTurns,
                 bool text, qzsdk::SymbolID originBounds);

    const Rectangle& getRect() const { return rect_; }
    std::pair<float, float> getOrigin() const { return origin_; }
    qzsdk::SymbolID getOriginBounds() const { return originBounds_; }
    unsigned getRows() const { return rows_; }
    unsigned getColumns() const { return columns_; }

  private:
    qzsdk::SymbolID originBounds_ = 0;
    std::pair<float, float> origin_{0.0f, 0.0f};
    std::pair<float, float> scale_{1.0f, 1.0f};
    std::pair<float, float> step_{0.0f, 0.0f};
    unsigned rows_ = 0;
    unsigned columns_ = 0;
    Rectangle rect_;
};

}  // namespace qz
