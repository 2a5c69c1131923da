// Icons drawn in code from a few straight strokes: the close cross and back arrow of the
// viewer bars, and the chevron that marks where a followed link can be returned from. They
// need no loading and scale to any size.
#pragma once

#include <cstdint>

#include "qz/render/content/Icon.h"

namespace qz {

class PlaceholderIcon : public Icon {
  public:
    static constexpr int kPlaceholderKind = 2;

    explicit PlaceholderIcon(bool mirrored) : mirrored_(mirrored) {}

    int getKind() const override { return kPlaceholderKind; }
    // Placeholder icons never load: drawing is rendering.
    void draw(__AbstractCanvas& canvas, float x, float y) override { render(canvas, x, y); }
    virtual void render(__AbstractCanvas& canvas, float x, float y) = 0;
    bool needsRefresh() const { return false; }
    void refresh() {}

    bool isMirrored() const { return mirrored_; }
    void setMirrored(bool on) { mirrored_ = on; }

  protected:
    struct Stroke {
        double x1, y1, x2, y2;
    };
    // Saves the canvas, places the icon at (x, y) with its scale and mirror, strokes the lines
    // (icon coordinates) in one path, and restores the canvas. A colour of 0 keeps the
    // canvas's current colour.
    void strokeLines(__AbstractCanvas& canvas, float x, float y, float lineWidth, uint32_t color,
                     const Stroke* strokes, int count) const;
    // The inset of a side: 0.2 in single precision times the length.
    static double inset(double length) { return static_cast<double>(0.2f) * length; }

  private:
    bool mirrored_;
};

class CloseIcon : public PlaceholderIcon {
  public:
    CloseIcon();
    void render(__AbstractCanvas& canvas, float x, float y) override;
};

class BackIcon : public PlaceholderIcon {
  public:
    explicit BackIcon(bool mirrored);
    void render(__AbstractCanvas& canvas, float x, float y) override;
};

class BackLinkIcon : public PlaceholderIcon {
  public:
    explicit BackLinkIcon(bool mirrored);
    void render(__AbstractCanvas& canvas, float x, float y) override;
};

class IColorTheme;

// A colour of the canvas's colour theme, read by the getter; the fallback when the canvas
// has no theme.
uint32_t viewerThemeColor(const __AbstractCanvas& canvas, uint32_t (IColorTheme::*getter)() const,
                          uint32_t fallback);
// The icon colour of the canvas's colour theme (the white theme's when it has none).
uint32_t viewerIconColor(const __AbstractCanvas& canvas);
// Whether the point lies in the rectangle, every edge widened by 1e-4.
bool viewerHitTest(const Rectangle& rect, const Point& point);
// Fills the rectangle with the colour, leaving the canvas's path empty.
void fillViewerRect(__AbstractCanvas& canvas, const Rectangle& rect, uint32_t color);

}  // namespace qz
