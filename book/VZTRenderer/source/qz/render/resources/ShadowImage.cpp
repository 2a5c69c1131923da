// The shadow strip.
#include "qz/render/resources/ShadowImage.h"

#include "qz/graphics/CairoCanvas.h"

namespace qz {

// Paints the strip through the canvas's outer shadow: the filled band starts one strip height
// down, and its blur, as wide as the strip is high, reaches back up. The shadow has to be prepared
// before fill(), which draws with it. generate() runs the same drawing on a canvas of its own and
// gives the snapshot to both proxy and caller.
void ShadowImage::draw(__AbstractCanvas& canvas) const {
    const float h = parameters_.rect.height;
    const auto wide = static_cast<float>(canvas.width());
    // The band lies just below the strip: only the shadow it casts upward shows.
    canvas.addRectangle(0.0f, h, wide, h);
    ShadowParams shadow;
    shadow.blurRadius = h;
    shadow.width = wide;
    shadow.height = h;
    shadow.color = parameters_.color;
    canvas.prepareOuterShadow(&shadow);
    canvas.fill();
}

std::shared_ptr<__AbstractImage> ShadowImage::generate(
    const std::shared_ptr<RenderedImageProxy>& proxy) {
    const int width = static_cast<int>(parameters_.rect.width);
    const int height = static_cast<int>(parameters_.rect.height);
    // The casts cut fractions, so a height of 0.8 becomes 0 and ends here, before any canvas is
    // created.
    if (width <= 0 || height <= 0) return nullptr;
    auto canvas =
        createCanvas(AbstractGC::defaultType(), width, height, kBufferRGB32Alt, nullptr, 0, false);
    if (!canvas) return nullptr;
    draw(*canvas);
    std::shared_ptr<__AbstractImage> image(canvas->snapshot());
    if (image && proxy) proxy->setImage(image);
    return image;
}

}  // namespace qz
