// Background images of boxes, lines and runs: the picture of the box's loader repeated in
// tiles as its prepared fill places them.
#include <algorithm>
#include <cmath>

#include "qz/graphics/Canvas.h"
#include "qz/render/content/BackgroundImageFill.h"
#include "qz/render/content/ImageManager.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/DocumentRender.h"
#include "qz/render/tree/ContainerRenderers.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

namespace {

// Paints a picture in rows and columns of tiles inside a rectangle. The prepared fill gives scale,
// step, origin, crop and tile counts, the loader gives the picture, and the resource size
// reconciles the two when the picture was decoded at another size. Guard objects, one around the
// whole drawing and one around each tile, keep clips and moves from leaking out.
constexpr qzsdk::PropertyName kTileFillOpacity = qzsdk::qzSymbol("fill_opacity");
constexpr float kTileScaleTolerance = 0.0001f;

// Saves the canvas state and restores it on every way out.
class TileCanvasState {
  public:
    explicit TileCanvasState(__AbstractCanvas& canvas) : canvas_(canvas) { canvas_.save(); }
    ~TileCanvasState() { canvas_.restore(); }
    // A copy would restore the same save twice.
    TileCanvasState(const TileCanvasState&) = delete;
    TileCanvasState& operator=(const TileCanvasState&) = delete;

  private:
    __AbstractCanvas& canvas_;
};

// A missing or non-numeric opacity means opaque, and values above 1 are cut to 1. Negative ones
// pass through and make drawBackgroundImage return early.
float tileOpacityOf(const RenderPropertyList* list) {
    if (list == nullptr) return 1.0f;
    const qzsdk::PropertyValue v = list->getProperty(kTileFillOpacity);
    return v.isNumber() ? std::min(v.asFloat(), 1.0f) : 1.0f;
}

}  // namespace

std::pair<float, float> ContainerRenderer::resourceSizeOf(qzsdk::SymbolID resource) const {
    const DocumentRender* renderer = container_.getDocumentRender();
    std::shared_ptr<ImageManager> manager = renderer ? renderer->getImageManager() : nullptr;
    // When a zero size is passed on to drawBackgroundImage, it falls back to the picture's own
    // pixel size.
    if (!manager || resource == 0) return {0.0f, 0.0f};
    return manager->getResourceSize(resource);
}

void ContainerRenderer::drawBackgroundImage(__AbstractCanvas& canvas, const RenderPropertyList* list,
                                            const BackgroundImageFill& fill, const Rectangle& rect,
                                            std::pair<float, float> resourceSize,
                                            const std::shared_ptr<AbstractImageLoader>& loader,
                                            bool imageFlag) const {
    (void)imageFlag;
    const auto* page = dynamic_cast<const RenderDocPage*>(container_.getRootContainer());
    if (page == nullptr || !page->getPageState() || !loader) return;
    const float opacity = tileOpacityOf(list);
    if (!(opacity > 0.0f)) return;
    TileCanvasState state(canvas);
    const std::shared_ptr<IRenderableResource> picture = loader->getImage(nullptr, false, false);
    // Width and height are divisors below, so an empty picture has to stop here. The guard still
    // restores the canvas.
    if (!picture || picture->width() <= 0 || picture->height() <= 0) return;
    const float pw = static_cast<float>(picture->width());
    const float ph = static_cast<float>(picture->height());
    if (!(resourceSize.first > 0.0f) || !(resourceSize.second > 0.0f)) resourceSize = {pw, ph};
    // The fill's scale is that of the resource; a picture decoded at another size is brought
    // to the resource's first.
    const auto [fx, fy] = fill.getScale();
    // A resource 200 wide, decoded at 100 and with a fill scale of 0.5, gives 0.5 * 200 / 100 = 1,
    // so no scaling is needed in x.
    const float sx = fx * resourceSize.first / pw;
    const float sy = fy * resourceSize.second / ph;
    const bool scaled =
        std::fabs(sx - 1.0f) >= kTileScaleTolerance || std::fabs(sy - 1.0f) >= kTileScaleTolerance;
    canvas.clipRect(rect);
    const auto [stepX, stepY] = fill.getSize();
    const auto [originX, originY] = fill.getOrigin();
    // Only the start is rounded: 10.3 with an origin of -4 gives 6, and a step of 33.5 then puts
    // tiles at 6, 39.5 and 73.
    const float startX = std::round(rect.x + originX);
    float y = std::round(rect.y + originY);
    const Rectangle crop = fill.getCropRect();
    for (unsigned row = 0; row < fill.getRows(); ++row) {
        float x = startX;
        for (unsigned column = 0; column < fill.getColumns(); ++column) {
            TileCanvasState tile(canvas);
            if (fill.hasCrop()) {
                // The clip comes before the moves, while x and y still mean the tile's place. With
                // x 50 and crop.x 10 the picture starts at 40, so its part from 10 onward appears
                // at 50.
                canvas.clipRect({x, y, stepX, stepY});
                canvas.translate(-crop.x, -crop.y);
            }
            // Moving before scaling keeps the tile's position out of the scale.
            canvas.translate(x, y);
            if (scaled) canvas.scale(sx, sy);
            const Point at{0.0f, 0.0f};
            picture->draw(&canvas, &at, 0);
            x += stepX;
        }
        y += stepY;
    }
}

}  // namespace qz
