// The soft drop-shadow strip drawn above a note: a band whose shadow fades across the strip.
// Also a rendered-image generator that draws the same strip into an image of its own.
#pragma once

#include <cstdint>
#include <memory>

#include "qz/graphics/Canvas.h"
#include "qz/render/resources/PageRenderProxy.h"

namespace qz {

class ShadowImage : public RenderedImageGenerator {
  public:
    struct Parameters {
        Rectangle rect;  // the height is the strip's; width and height size a generated image
        std::shared_ptr<IColorTheme> theme;
        uint32_t color = 0;  // ARGB
    };

    explicit ShadowImage(const Parameters& parameters) : parameters_(parameters) {}
    void update(const Parameters& parameters) { parameters_ = parameters; }
    const Parameters& getParameters() const { return parameters_; }

    // Draws the strip onto the canvas at its origin, across the canvas's whole width.
    void draw(__AbstractCanvas& canvas) const;
    // A canvas of the rectangle's size with the strip drawn in; published to the proxy too.
    std::shared_ptr<__AbstractImage> generate(
        const std::shared_ptr<RenderedImageProxy>& proxy) override;

  private:
    Parameters parameters_;
};

}  // namespace qz
