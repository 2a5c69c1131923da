// Placement of a background image over a box: size, position, repeat and crop.
#include "qz/render/resources/BackgroundImageFill.h"

#include <cmath>
#include <limits>

#include "model/Resource.h"
#include "qz/graphics/CairoResources.h"
#include "qz/pdf/PDFDocCache.h"
#include "qz/render/content/BoxPainting.h"
#include "qz/render/content/FrameFit.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/resources/ImageManager.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;

// Works out where and how large a background picture is drawn over an area, and how often it
// repeats. The picture's natural size comes first, from the cheapest source that knows it; then
// scale or crop gives the tile size. Position depends on that tile size, and repetition depends on
// both, so the steps in resolve can't be reordered. Each resolve starts from the defaults, and a
// failed one leaves them in place, with zero tiles and no crop.
constexpr qzsdk::PropertyName kFillBackgroundImage = qzsdk::qzSymbol("background_image");
constexpr qzsdk::PropertyName kFillTextBackgroundImage = qzsdk::qzSymbol("text_background_image");
constexpr qzsdk::PropertyName kFillMaxCrop = qzsdk::qzSymbol("qz.max_crop");
constexpr qzsdk::PropertyName kFillSizeX = qzsdk::qzSymbol("background_sizex");
constexpr qzsdk::PropertyName kFillSizeY = qzsdk::qzSymbol("background_sizey");
constexpr qzsdk::PropertyName kFillPositionX = qzsdk::qzSymbol("background_positionx");
constexpr qzsdk::PropertyName kFillPositionY = qzsdk::qzSymbol("background_positiony");
constexpr qzsdk::PropertyName kFillRepeat = qzsdk::qzSymbol("background_repeat");
constexpr qzsdk::SymbolID kFillNoRepeat = qzsdk::qzSymbol("no_repeat");
constexpr qzsdk::SymbolID kFillRepeatX = qzsdk::qzSymbol("repeat_x");
constexpr qzsdk::SymbolID kFillRepeatY = qzsdk::qzSymbol("repeat_y");
constexpr qzsdk::PropertyName kFillResourceWidth = qzsdk::qzSymbol("resource_width");
constexpr qzsdk::PropertyName kFillResourceHeight = qzsdk::qzSymbol("resource_height");
constexpr qzsdk::PropertyName kFillFormat = qzsdk::qzSymbol("format");
constexpr qzsdk::SymbolID kFillPdf = qzsdk::qzSymbol("pdf");
// More tiles than this along one axis draw nothing one could see apart.
constexpr float kFillMaxTiles = 100000.0f;

// For values of these two kinds, resolve also takes the same share of the tile's size off the
// position.
bool isFillPercent(const PropertyValue& v) {
    return v.isNumber() && (v.getKind() == 258 || v.getKind() == 1026);
}

float roundFillLength(float v) {
    return std::round(v);
}

// A value that is no list gives the default allowance; within a list, a side that is missing or
// not a number counts as 0.
CropAllowance fillAllowanceOf(const PropertyValue& v) {
    CropAllowance allowance;
    if (auto list = v.asPropertyList()) {
        const auto read = [&list](qzsdk::PropertyName name) {
            const PropertyValue side = list->getProperty(name);
            return side.isNumber() ? side.asFloat() : 0.0f;
        };
        allowance.left = read(qzsdk::qzSymbol("left"));
        allowance.right = read(qzsdk::qzSymbol("right"));
        allowance.top = read(qzsdk::qzSymbol("top"));
        allowance.bottom = read(qzsdk::qzSymbol("bottom"));
    }
    return allowance;
}

}  // namespace

std::pair<int, float> repeatTiles(float origin, float tile, float area) {
    // A tile without length cannot repeat: one tile, where it is.
    if (!(tile > 0.0f)) return {1, origin};
    float s = origin;
    // Moves back by whole tiles, so the pattern keeps its phase. Origin 30 with tile 20 becomes
    // -10, and an area of 100 then needs 6 tiles, reaching from -10 to 110.
    if (s > 0.0f) s -= std::ceil(s / tile) * tile;
    const float count = s < 0.0f ? std::ceil((area - s) / tile) : std::ceil(area / tile);
    // Written as a negated test so that a NaN count, like an empty area, ends up as one tile.
    if (!(count >= 1.0f)) return {1, s};
    // The limit is applied before the cast, because converting a float too large for int is
    // undefined.
    return {static_cast<int>(std::min(count, kFillMaxTiles)), s};
}

BackgroundImageFill::BackgroundImageFill(int tilesAcross, int tilesDown,
                                         std::pair<float, float> size,
                                         std::pair<float, float> scale,
                                         std::pair<float, float> origin, qzsdk::SymbolID originBox,
                                         const std::optional<ImageCropRecord>& crop)
    : tilesAcross_(tilesAcross),
      tilesDown_(tilesDown),
      size_(size),
      origin_(origin),
      scale_(scale),
      originBox_(originBox),
      crop_(crop) {}

// The members take their default values first, so the assignment works on a complete object.
BackgroundImageFill::BackgroundImageFill(const BackgroundImageFill& other) {
    *this = other;
}

BackgroundImageFill& BackgroundImageFill::operator=(const BackgroundImageFill& other) {
    if (this == &other) return *this;
    tilesAcross_ = other.tilesAcross_;
    tilesDown_ = other.tilesDown_;
    size_ = other.size_;
    origin_ = other.origin_;
    scale_ = other.scale_;
    originBox_ = other.originBox_;
    // An empty crop is dropped rather than copied. hasCrop and getCropRect answer the same for
    // both objects, since they already treat an empty crop as none.
    crop_ = other.hasCrop() ? other.crop_ : std::nullopt;
    return *this;
}

bool BackgroundImageFill::hasCrop() const {
    return crop_.has_value() && isCropNonEmpty(crop_->rect);
}

// Goes through the assignment operator, which also clears the crop because a default object has
// none.
void BackgroundImageFill::reset() {
    *this = BackgroundImageFill();
}

// Tries three sources in turn: the image manager, the size stated on the resource, and the decoded
// picture. The outputs are written only on success, so a caller's values survive a false result.
bool naturalImageSize(qzsdk::SymbolID image, const RenderPropertyList* list, bool mayDecode,
                      float& width, float& height) {
    RenderDocSection* section = list ? list->getRenderContext() : nullptr;
    // The renderer's image manager knows the sizes the book's resources state.
    DocumentRender* renderer = section ? section->getRenderer() : nullptr;
    if (const auto manager = renderer ? renderer->getImageManager() : nullptr) {
        // Both sides must be positive; a half-known size falls through to the resource itself.
        const auto [w, h] = manager->getResourceSize(image);
        if (w > 0.0f && h > 0.0f) {
            width = w;
            height = h;
            return true;
        }
    }
    const std::shared_ptr<qzsdk::IDigitalBook> book = section ? section->getBook() : nullptr;
    std::shared_ptr<qzsdk::IBookContent> content;
    std::shared_ptr<qzsdk::IResource> resource;
    // The calls are chained so that each runs only if the one before gave a usable object; 0 is
    // the success code here.
    if (!book || book->getBookContent(content) != 0 || !content ||
        content->getResource(resource, image) != 0 || !resource) {
        return false;
    }
    const auto properties = resource->getPropertyList();
    const auto number = [&properties](qzsdk::PropertyName name) {
        const PropertyValue v = properties ? properties->getProperty(name) : PropertyValue::Unset;
        return v.isNumber() ? v.asFloat() : 0.0f;
    };
    const float w = number(kFillResourceWidth), h = number(kFillResourceHeight);
    if (w > 0.0f && h > 0.0f) {
        width = w;
        height = h;
        return true;
    }
    // Up to here only stated sizes were read. Callers that can't afford to open the picture stop
    // at this point.
    if (!mayDecode) return false;
    const PropertyValue f = properties ? properties->getProperty(kFillFormat) : PropertyValue::Unset;
    const qzsdk::SymbolID format = f.isSymbol() ? f.asUnsignedInt() : qzsdk::qzSymbol("null");
    // PDF resources are rendered as a page with default parameters, other formats go to the image
    // decoder. The picture is kept only long enough to read its width and height.
    std::unique_ptr<__AbstractImage> picture =
        format == kFillPdf
            ? PDFDocCache::renderResourcePage(resource, ImageParams())
            : createImageFrom(static_cast<qzsdk::eImageFileFormat>(format), *resource, nullptr, 0,
                              nullptr, false, 0, 0, AbstractGC::defaultType());
    if (!picture) return false;
    width = static_cast<float>(picture->width());
    height = static_cast<float>(picture->height());
    return true;
}

bool BackgroundImageFill::resolve(std::pair<float, float> area, const RenderPropertyList* list,
                                  int quarterTurns, bool text, qzsdk::SymbolID originBox) {
    // Clears the result of an earlier call. The scale of 1 set here is also the starting scale
    // handed to fitScales further down.
    reset();
    if (list == nullptr) return false;
    const OrientedPropertyList view(list, quarterTurns);
    const PropertyValue image = view.getProperty(text ? kFillTextBackgroundImage : kFillBackgroundImage);
    if (!image.isSymbol() && !image.isString()) return false;
    float w = 0.0f, h = 0.0f;
    if (!naturalImageSize(image.asUnsignedInt(), list, true, w, h)) return false;
    const PropertyValue maxCrop = view.getProperty(kFillMaxCrop);
    const PropertyValue sizeX = view.getProperty(kFillSizeX);
    const PropertyValue sizeY = view.getProperty(kFillSizeY);
    const bool mc = !maxCrop.isUnset(), gx = !sizeX.isUnset(), gy = !sizeY.isUnset();
    // An axis without a stated size uses the area's side as its target, and the flags gx and gy
    // record that it was not asked for.
    const float tw = gx ? asMeasure(sizeX, MeasureContext(list, area.first)) : area.first;
    const float th = gy ? asMeasure(sizeY, MeasureContext(list, area.second)) : area.second;
    // Cropping needs a target on both axes as well as the allowance. With one size missing, the
    // allowance only changes the last flag given to fitScales.
    if (gx && gy && mc) {
        const CropAllowance allowance = fillAllowanceOf(maxCrop);
        Rectangle rect = computeCropRect(w, h, tw, th, &allowance);
        if (!isCropNonEmpty(rect)) return false;
        // The scales are fitted to the part that is kept, not to the whole picture.
        const auto [sx, sy] = fitScales({rect.width, rect.height, tw, th, true, true, false}, {1, 1});
        // The crop is stored in scaled, rounded units: a part 100 by 50 at x 20, scaled by 2,
        // becomes 200 by 100 at x 40. Its size is then the tile size.
        rect = roundRect({rect.x * sx, rect.y * sy, rect.width * sx, rect.height * sy});
        crop_ = ImageCropRecord{{sx, sy}, rect};
        size_ = {rect.width, rect.height};
        scale_ = {sx, sy};
    } else {
        // With neither size given the scale stays 1, and the tile is the picture's natural size,
        // rounded.
        if (gx || gy) scale_ = fitScales({w, h, tw, th, gx, gy, !mc}, scale_);
        size_ = {roundFillLength(w * scale_.first), roundFillLength(h * scale_.second)};
    }
    const PropertyValue px = view.getProperty(kFillPositionX);
    const PropertyValue py = view.getProperty(kFillPositionY);
    float ox = px.isUnset() ? 0.0f : asMeasure(px, MeasureContext(list, area.first));
    float oy = py.isUnset() ? 0.0f : asMeasure(py, MeasureContext(list, area.second));
    // Lines up the same relative point of tile and area. If 50 percent of an area 200 wide
    // measures 100, a tile 80 wide moves back by 40 and starts at 60, which centres it.
    if (isFillPercent(px)) ox -= px.asFloat() * 0.01f * size_.first;
    if (isFillPercent(py)) oy -= py.asFloat() * 0.01f * size_.second;
    origin_ = {ox, oy};
    const PropertyValue repeat = view.getProperty(kFillRepeat);
    // A missing or non-symbol value gives 0, which matches none of the modes tested below, so the
    // picture repeats both ways.
    const qzsdk::SymbolID mode = repeat.isSymbol() ? repeat.asUnsignedInt() : 0;
    tilesAcross_ = tilesDown_ = 1;
    // Each axis is skipped for no_repeat and for the mode that names the other axis; a skipped
    // axis keeps one tile at its computed origin, even a positive one.
    if (mode != kFillNoRepeat && mode != kFillRepeatY) {
        std::tie(tilesAcross_, origin_.first) = repeatTiles(origin_.first, size_.first, area.first);
    }
    if (mode != kFillNoRepeat && mode != kFillRepeatX) {
        std::tie(tilesDown_, origin_.second) = repeatTiles(origin_.second, size_.second, area.second);
    }
    originBox_ = originBox;
    return true;
}

}  // namespace qz
