// The content map of the pan-and-zoom viewers: a small map of the whole component in the
// bottom-right corner with the visible area marked, and optionally zoom-in and zoom-out
// buttons above it. It shows only while the component is zoomed in beyond its fitted size.
#pragma once

#include <memory>

#include "qz/render/kinds/Button.h"
#include "qz/render/kinds/UIElement.h"

namespace qz {

class LocationEvent;
class PanZoomViewport;
class VisibilityManager;

// The map's colours: places in the canvas's colour theme.
uint32_t contentMapFillColor(const __AbstractCanvas& canvas);
uint32_t contentMapFrameColor(const __AbstractCanvas& canvas);
uint32_t contentMapAreaColor(const __AbstractCanvas& canvas);

class ContentMap : public UIElement {
  public:
    static constexpr uint32_t kZoomInIcon = 17;
    static constexpr uint32_t kZoomOutIcon = 18;
    static constexpr double kZoomStep = 0.4;

    ContentMap(std::shared_ptr<VisibilityManager> visibility, bool showButtons);

    void setPanZoomHandler(std::shared_ptr<PanZoomViewport> handler) {
        handler_ = std::move(handler);
    }
    // The current size becomes the previous one.
    void setContentSize(float width, float height);
    void setContentOrigin(float x, float y) {
        originX_ = x;
        originY_ = y;
    }
    void draw(__AbstractCanvas& canvas) override;
    // True when one of its buttons took the event.
    bool handleEvent(const LocationEvent& event);

    // Places the map for the canvas size when it or the content size changed.
    void updateLayout(float canvasWidth, float canvasHeight);
    // The visible area on the map for the handler's offset and scale.
    Rectangle visibleArea(double offsetX, double offsetY, double scale) const;
    const Button& getZoomInButton() const { return zoomIn_; }
    const Button& getZoomOutButton() const { return zoomOut_; }

  private:
    std::shared_ptr<VisibilityManager> visibility_;
    bool showButtons_;
    Button zoomIn_;
    Button zoomOut_;
    float canvasWidth_ = 0.0f;
    float canvasHeight_ = 0.0f;
    float previousWidth_ = 0.0f;
    float previousHeight_ = 0.0f;
    float contentWidth_ = 0.0f;
    float contentHeight_ = 0.0f;
    std::shared_ptr<PanZoomViewport> handler_;
    float originX_ = 0.0f;
    float originY_ = 0.0f;
};

}  // namespace qz
