// The content map's layout, drawing and buttons.
#include "qz/render/kinds/ViewerContentMap.h"

#include <algorithm>
#include <cmath>

#include "qz/graphics/BorderDrawing.h"
#include "qz/graphics/Canvas.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/render/kinds/ViewerIcons.h"
#include "qz/render/kinds/ViewerVisibility.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/layout/PanZoomViewport.h"
#include "qz/render/kinds/ViewerMetrics.h"

namespace qz {

namespace {

// The white theme's map colours, for canvases without a theme.
constexpr uint32_t kDefaultMapFill = 0x99808285u;
// These stand in only when the canvas has no theme; a themed canvas gives its own three map
// colours through the getters below.
constexpr uint32_t kDefaultMapFrame = 0x99e6e7e8u;
constexpr uint32_t kDefaultMapArea = 0x99acaeb0u;

// Tests the button's own rectangle with the shared edge tolerance, so a point exactly on the edge
// counts as a hit.
bool mapButtonHit(const Button& button, const Point& p) {
    return viewerHitTest(button.getRect(), p);
}

}  // namespace

// The getter goes along as a member pointer, so viewerThemeColor alone deals with a canvas that
// has no theme. The two functions below work the same way.
uint32_t contentMapFillColor(const __AbstractCanvas& canvas) {
    return viewerThemeColor(canvas, &IColorTheme::getMapFillColor, kDefaultMapFill);
}

uint32_t contentMapFrameColor(const __AbstractCanvas& canvas) {
    return viewerThemeColor(canvas, &IColorTheme::getMapFrameColor, kDefaultMapFrame);
}

uint32_t contentMapAreaColor(const __AbstractCanvas& canvas) {
    return viewerThemeColor(canvas, &IColorTheme::getMapAreaColor, kDefaultMapArea);
}

// The handler starts out null and the content size zero, so draw paints nothing until
// setPanZoomHandler and setContentSize have been called.
ContentMap::ContentMap(std::shared_ptr<VisibilityManager> visibility, bool showButtons)
    : visibility_(std::move(visibility)),
      showButtons_(showButtons),
      zoomIn_(kZoomInIcon),
      zoomOut_(kZoomOutIcon) {}

// Layout is not redone here. Keeping the old size lets the next updateLayout see a difference even
// on an unchanged canvas: going from 1600 to 800 wide leaves 1600 as the previous width, which no
// longer matches.
void ContentMap::setContentSize(float w, float h) {
    previousWidth_ = contentWidth_;
    previousHeight_ = contentHeight_;
    contentWidth_ = w;
    contentHeight_ = h;
}

// Fits the map into a square of the metric's size, the longer content side filling it. On an 800 ×
// 1280 canvas the size is 133 and the margin 47, so content of 1600 × 800 (ratio 2) gets a map of
// 133 × 66.5, placed at x 620, y 1167 and rounded to a height of 67.
void ContentMap::updateLayout(float cw, float ch) {
    if (cw == canvasWidth_ && ch == canvasHeight_ && previousWidth_ == contentWidth_ &&
        previousHeight_ == contentHeight_) {
        return;
    }
    canvasWidth_ = cw;
    canvasHeight_ = ch;
    // Making the previous size equal to the current one marks the layout as done, so later calls
    // with the same canvas return early.
    previousWidth_ = contentWidth_;
    previousHeight_ = contentHeight_;
    const auto uw = static_cast<uint32_t>(cw);
    const auto uh = static_cast<uint32_t>(ch);
    const auto s = static_cast<float>(sharedStateForId(ViewerMetric::kContentMapSize).lookup(uw, uh));
    const auto m = static_cast<float>(sharedStateForId(ViewerMetric::kEdgeMargin).lookup(uw, uh));
    float mapWidth = s;
    float mapHeight = s;
    // Without a positive height there is no ratio to divide by, and the map stays square. The
    // floor of 1 below keeps very long or very narrow content from shrinking the map to nothing.
    if (contentHeight_ > 0.0f) {
        const float a = contentWidth_ / contentHeight_;
        if (a > 1.0f) {
            mapHeight = std::max(s / a, 1.0f);
        } else {
            mapWidth = std::max(s * a, 1.0f);
        }
    }
    setFrame({std::round(cw - m - mapWidth), std::round(ch - m - mapHeight), std::round(mapWidth),
              std::round(mapHeight)});
    if (!showButtons_) return;
    // Each icon is scaled to 0.4 of the map's width. This comes before the positions are set,
    // because those read the buttons' rectangles.
    for (Button* button : {&zoomOut_, &zoomIn_}) {
        const auto icon = button->getIcon();
        if (icon && icon->getNaturalWidth() > 0.0) {
            button->setScale(0.4 * width / icon->getNaturalWidth());
        }
    }
    // Lifting a button by 1.5 times its height leaves half a button of space above the map.
    // Zoom-out lines up with the map's left edge, zoom-in with its right edge.
    zoomOut_.setPosition(x, y - 1.5f * zoomOut_.getRect().height);
    zoomIn_.setPosition(x + width - zoomIn_.getRect().width, y - 1.5f * zoomIn_.getRect().height);
}

// Dividing by the scale turns screen distances into content units, and k turns those into map
// units. With content 1600 wide, a map 133 wide, origin 0, scale 2 and a canvas 800 wide, an x
// offset of 400 puts the area 16.6 from the map's left edge and makes it 33.25 wide.
Rectangle ContentMap::visibleArea(double ox, double oy, double z) const {
    if (contentWidth_ <= 0.0f || z <= 0.0) return {};
    // One factor serves both axes because the map keeps the content's proportions.
    const double k = width / contentWidth_;
    const Rectangle area{static_cast<float>(x + (ox / z - originX_) * k),
                         static_cast<float>(y + (oy / z - originY_) * k),
                         static_cast<float>(canvasWidth_ * k / z),
                         static_cast<float>(canvasHeight_ * k / z)};
    // Clipping keeps the marked area inside the map when the view reaches past the content.
    return Rectangle::intersection(area, getRect());
}

void ContentMap::draw(__AbstractCanvas& canvas) {
    // The layout must come first: the area, the fill and the buttons all use the frame it sets.
    updateLayout(static_cast<float>(canvas.width()), static_cast<float>(canvas.height()));
    if (!handler_ || contentWidth_ <= 0.0f || contentHeight_ <= 0.0f) return;
    const auto now = handler_->getOffsetAndScale();
    // The fitted scale is the one at which the whole content is in view. Content of 1600 × 1200 on
    // an 800 × 1280 canvas gives the smaller of 1.07 and 0.5, so the map appears once the scale
    // passes 0.5 by at least 1e-4.
    const double fitted =
        std::min(canvasHeight_ / contentHeight_, canvasWidth_ / contentWidth_);
    if (now.scale - fitted < 1e-4) return;
    const Rectangle visible = visibleArea(now.x, now.y, now.scale);
    if (visibility_) visibility_->beginDraw(canvas, getRect());
    if (showButtons_) {
        zoomIn_.draw(canvas);
        zoomOut_.draw(canvas);
    }
    fillViewerRect(canvas, getRect(), contentMapFillColor(canvas));
    strokeRectangleEdges(canvas, getRect(), 1.0f, contentMapFrameColor(canvas), 1.0f);
    // The area is painted last so that it lies over the map's fill.
    fillViewerRect(canvas, visible, contentMapAreaColor(canvas));
    if (visibility_) visibility_->endDraw(canvas, getRect());
}

// Kind 2 only claims the event when it lies on a button; kind 3 also zooms. Other kinds are left
// to the caller. Where the buttons overlap, zoom-in wins.
bool ContentMap::handleEvent(const LocationEvent& event) {
    if (!showButtons_) return false;
    const Point& p = event.getPoint();
    const bool onIn = mapButtonHit(zoomIn_, p);
    const bool onOut = !onIn && mapButtonHit(zoomOut_, p);
    if (event.getKind() == 2) return onIn || onOut;
    if (event.getKind() != 3) return false;
    if ((onIn || onOut) && handler_) {
        // The step is added, not multiplied: from scale 1.0 the buttons lead to 1.4 or 0.6.
        const double scale = handler_->getScale() + (onIn ? kZoomStep : -kZoomStep);
        handler_->zoomTo(scale, Point{0.0f, 0.0f}, 0, true);
    }
    return onIn || onOut;
}

}  // namespace qz
