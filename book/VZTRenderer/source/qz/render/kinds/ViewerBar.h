// The bar along the top of a component viewer: a close button, for some viewers a back
// button, a translucent background and a separator line. Its sizes come from the viewer
// metrics of the screen, so it keeps its proportions on every screen.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "qz/graphics/Geometry.h"
#include "qz/render/kinds/Button.h"
#include "qz/render/kinds/UIElement.h"

namespace qz {

class LocationEvent;
class VisibilityManager;

// A button whose touch area its bar may stretch beyond the grown frame.
class ViewerBarButton : public Button {
  public:
    using Button::Button;
    void setHitRect(const Rectangle& rect) { hitRect_ = rect; }
};

// The colours the bars draw with: places in the canvas's colour theme.
uint32_t viewerBarBackgroundColor(const __AbstractCanvas& canvas);
uint32_t viewerBarSeparatorColor(const __AbstractCanvas& canvas);

class ComponentViewerBar : public UIElement {
  public:
    // Hit test answers.
    static constexpr int kMissed = 0;
    static constexpr int kOnBar = 1;
    static constexpr int kBack = 2;
    static constexpr int kClose = 3;

    ComponentViewerBar(bool hasBackButton, bool noBackground);
    ~ComponentViewerBar() override = default;

    void draw(__AbstractCanvas& canvas) override;
    // Coordinates of the event are taken relative to the bar's origin.
    virtual int hitTest(const LocationEvent& event) const;
    // Sizes the bar for the screen; margins of the second margin set in the order left,
    // bottom, right, top (the top and right ones are used).
    virtual void layout(float width, float height, const std::array<float, 4>& margins);
    virtual void drawContent(__AbstractCanvas& canvas, float width, float height, float iconSize);

    // Sides 1 and 9 set the right inset, 2 and 10 the top inset; others are ignored.
    void setInset(float value, int side);
    void setOrigin(const Point& origin) { origin_ = origin; }
    const Point& getOrigin() const { return origin_; }
    float getBarHeight() const { return barHeight_; }
    float getTopInset() const { return topInset_; }
    float getRightInset() const { return rightInset_; }
    void setEnlargedHitAreas(bool on) { enlargedHitAreas_ = on; }
    bool hasEnlargedHitAreas() const { return enlargedHitAreas_; }
    const ViewerBarButton& getCloseButton() const { return closeButton_; }
    const ViewerBarButton& getBackButton() const { return backButton_; }

  protected:
    void setTopInset(float inset) { topInset_ = inset; }

  private:
    void placeHitAreas(float width);

    Point origin_;
    float barHeight_ = 0.0f;
    float topInset_ = 0.0f;
    float rightInset_ = 0.0f;
    ViewerBarButton closeButton_;
    ViewerBarButton backButton_;
    float closeIconWidth_ = 0.0f;
    float closeIconHeight_ = 0.0f;
    float backIconWidth_ = 0.0f;
    float backIconHeight_ = 0.0f;
    bool hasBackButton_;
    bool enlargedHitAreas_ = false;
    bool noBackground_;
};

// The bar of the pan-and-zoom viewers: no back button, a background, a separator along its
// bottom edge, drawn between the visibility manager's hooks.
class MapComponentViewerBar : public ComponentViewerBar {
  public:
    explicit MapComponentViewerBar(std::shared_ptr<VisibilityManager> visibility);
    void drawContent(__AbstractCanvas& canvas, float width, float height,
                     float iconSize) override;
    const std::shared_ptr<VisibilityManager>& getVisibility() const { return visibility_; }

  private:
    std::shared_ptr<VisibilityManager> visibility_;
};

// The bar of the note panel: no background; its close button only closes the note viewer.
class NoteComponentViewerBar : public ComponentViewerBar {
  public:
    NoteComponentViewerBar();
    int hitTest(const LocationEvent& event) const override;
    void drawContent(__AbstractCanvas& canvas, float width, float height,
                     float iconSize) override;
};

}  // namespace qz
