// The prepared placement of a box's background image: the drawn size of one tile, where the
// first tile starts in the background area, the scale applied to the picture, how many tiles
// repeat across and down, the box the area was measured on, and an optional crop.
#pragma once

#include <optional>
#include <utility>

#include "qz/graphics/Geometry.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

class RenderPropertyList;

// The crop of a picture: the scale pair it was fitted with and the kept rectangle.
struct ImageCropRecord {
    std::pair<float, float> scale{0.0f, 0.0f};
    Rectangle rect;
};

class BackgroundImageFill {
  public:
    BackgroundImageFill() = default;
    BackgroundImageFill(int tilesAcross, int tilesDown, std::pair<float, float> size,
                        std::pair<float, float> scale, std::pair<float, float> origin,
                        qzsdk::SymbolID originBox, const std::optional<ImageCropRecord>& crop);
    // Copies keep the crop only when it is non-empty.
    BackgroundImageFill(const BackgroundImageFill& other);
    BackgroundImageFill& operator=(const BackgroundImageFill& other);

    // Fills the placement from the list's `background_image` (`text_background_image` for
    // text) over an area of the size; false when no image is named, its size cannot be found,
    // or the crop that `qz.max_crop` allows is empty.
    bool resolve(std::pair<float, float> areaSize, const RenderPropertyList* list,
                 int quarterTurns, bool text, qzsdk::SymbolID originBox);

    int getTilesAcross() const { return tilesAcross_; }
    int getTilesDown() const { return tilesDown_; }
    std::pair<float, float> getSize() const { return size_; }
    std::pair<float, float> getOrigin() const { return origin_; }
    std::pair<float, float> getScale() const { return scale_; }
    qzsdk::SymbolID getOriginBox() const { return originBox_; }
    bool hasCrop() const;
    // The crop rectangle, or four zeros.
    Rectangle getCropRect() const { return hasCrop() ? crop_->rect : Rectangle{}; }

    // The first tile's rectangle.
    Rectangle getRect() const { return {origin_.first, origin_.second, size_.first, size_.second}; }
    qzsdk::SymbolID getOriginBounds() const { return originBox_; }
    unsigned getRows() const { return static_cast<unsigned>(tilesDown_); }
    unsigned getColumns() const { return static_cast<unsigned>(tilesAcross_); }

  private:
    void reset();

    int tilesAcross_ = 0;
    int tilesDown_ = 0;
    std::pair<float, float> size_{0.0f, 0.0f};
    std::pair<float, float> origin_{0.0f, 0.0f};
    std::pair<float, float> scale_{1.0f, 1.0f};
    qzsdk::SymbolID originBox_ = qzsdk::qzSymbol("null");
    std::optional<ImageCropRecord> crop_;
};

// The natural size of the named image resource of the list's book: `resource_width` and
// `resource_height` when both are positive, else (when allowed) the decoded picture's size.
bool naturalImageSize(qzsdk::SymbolID image, const RenderPropertyList* list, bool mayDecode,
                      float& width, float& height);

// The number of tiles of length t that cover an area of length L from an origin s, and the
// origin moved back to at most 0; one tile for a length of 0 or less.
std::pair<int, float> repeatTiles(float origin, float tile, float area);

}  // namespace qz
