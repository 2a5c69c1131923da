// Decorations of layout-tree nodes: boxes, lines, link lines, primitive lines, background
// images and box shadows, and how each kind is drawn onto a canvas.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "qz/graphics/Geometry.h"
#include "qz/render/layout/LayoutValues.h"

namespace qzsdk {
class IDigitalBook;
}

namespace qz {
class __AbstractCanvas;
class AbstractGradient;
class __AbstractImage;
class IRenderableResource;

// Colour that stands for "no colour"; a box with it as background has no background fill.
inline constexpr uint32_t kColorNone = 0x01FFFFFF;
// Colour that is not set and is taken from the colour theme when drawn.
inline constexpr uint32_t kColorFromTheme = 0xFE000000;

// One side of a box border: width, colour and style index.
struct BoxSide {
    float width = 0.0f;
    uint32_t color = 0;
    int32_t style = 0;
};

// The box a node fills and borders. Radii and sides follow the drawing order: corners
// top-left, bottom-left, bottom-right, top-right; sides top, left, bottom, right.
struct BoxDecoration {
    Rectangle rect;
    CornerRadii radii;
    BoxSide sides[4];
    uint32_t gradientId = 0;
    uint32_t backgroundColor = kColorNone;
    uint8_t adjustWithTheme = 0;
    uint32_t fillColor = kColorNone;
    uint8_t ignoresClip = 0;

    bool hasBackground() const;
    bool hasBorder() const;
};

}  // namespace qz

namespace qzlayout {

// The style symbol name of a side or line style index; "none" for indices outside 0..9.
const char* decorationStyleName(int32_t index);

// What drawing a decoration needs besides the canvas. The render walk fills it; the hooks may
// be empty, in which case images and resource sizes are treated as unavailable.
struct DecorationDrawContext {
    qz::__AbstractCanvas* canvas = nullptr;
    float opacity = 1.0f;
    bool imagesEnabled = true;
    // The book of the render, where box gradients are looked up; none without it.
    const qzsdk::IDigitalBook* book = nullptr;
    // The image for a background-image resource over the given bounds, or null.
    std::function<std::shared_ptr<qz::IRenderableResource>(uint32_t resource,
                                                            const qz::Rectangle&)>
        createImage;
    // Width and height of a resource; (0, 0) when unknown.
    std::function<std::pair<float, float>(uint32_t resource)> resourceSize;
};

class IDecoration {
  public:
    enum Kind : int32_t {
        kBox = 0,
        kLine = 1,
        kLinkLine = 2,
        kPrimitiveLine = 3,
        kBackgroundImage = 4,
        kBoxShadow = 6,
    };

    explicit IDecoration(int32_t kind) : kind_(kind) {}
    IDecoration(const IDecoration& other);
    IDecoration& operator=(const IDecoration& other);
    virtual ~IDecoration();

    virtual std::unique_ptr<IDecoration> clone() const = 0;
    virtual bool ignoresClip() const { return false; }

    int32_t getKind() const { return kind_; }
    const qz::GenericMatrix33<double>* getTransform() const { return transform_.get(); }
    void setTransform(const qz::GenericMatrix33<double>& m);

    // Draws the decoration in the node's coordinates with the context's opacity. The caller
    // has applied the node clip and the decoration's transform.
    void draw(const DecorationDrawContext& context) const;

  protected:
    virtual void drawKind(const DecorationDrawContext& context) const = 0;

  private:
    int32_t kind_;
    std::unique_ptr<qz::GenericMatrix33<double>> transform_;
};

class Decoration_Box : public IDecoration {
  public:
    Decoration_Box() : IDecoration(kBox) {}
    std::unique_ptr<IDecoration> clone() const override;
    bool ignoresClip() const override { return box.ignoresClip != 0; }

    qz::BoxDecoration box;
    // Link data of a box drawn for a link.
    uint32_t linkTarget = 0;
    uint8_t sideColorExplicit[4] = {0, 0, 0, 0};
    uint32_t visitedColor = qz::kColorFromTheme;
    uint32_t unvisitedColor = qz::kColorFromTheme;

  protected:
    void drawKind(const DecorationDrawContext& context) const override;
};

class Decoration_Line : public IDecoration {
  public:
    Decoration_Line() : IDecoration(kLine) {}
    std::unique_ptr<IDecoration> clone() const override;

    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    float thickness = 0.0f;
    uint32_t color = qz::kColorFromTheme;
    int32_t style = 0;
    int32_t contextSetting = 0;

  protected:
    explicit Decoration_Line(int32_t kind) : IDecoration(kind) {}
    void drawKind(const DecorationDrawContext& context) const override;
};

class Decoration_LinkLine : public Decoration_Line {
  public:
    Decoration_LinkLine() : Decoration_Line(kLinkLine) {}
    std::unique_ptr<IDecoration> clone() const override;

    uint32_t linkTarget = 0;
    uint32_t visitedColor = qz::kColorFromTheme;
    uint32_t unvisitedColor = qz::kColorFromTheme;
};

class Decoration_PrimitiveLine : public Decoration_Line {
  public:
    Decoration_PrimitiveLine() : Decoration_Line(kPrimitiveLine) {}
    std::unique_ptr<IDecoration> clone() const override;

    // Horizontal when the two y values differ by less than 1e-4.
    bool isHorizontal() const;
    float length() const;

  protected:
    void drawKind(const DecorationDrawContext& context) const override;
};

class Decoration_BackgroundImage : public IDecoration {
  public:
    Decoration_BackgroundImage() : IDecoration(kBackgroundImage) {}
    std::unique_ptr<IDecoration> clone() const override;

    qz::Rectangle rect;
    uint32_t resource = 0;
    float originX = 0.0f, originY = 0.0f;
    uint32_t rows = 0, columns = 0;
    float scaleX = 1.0f, scaleY = 1.0f;

  protected:
    void drawKind(const DecorationDrawContext& context) const override;
};

class Decoration_BoxShadow : public IDecoration {
  public:
    Decoration_BoxShadow() : IDecoration(kBoxShadow) {}
    std::unique_ptr<IDecoration> clone() const override;

    ShadowStyle shadow;
    qz::Rectangle rect;
    qz::CornerRadii radii;

  protected:
    void drawKind(const DecorationDrawContext& context) const override;
};

}  // namespace qzlayout
