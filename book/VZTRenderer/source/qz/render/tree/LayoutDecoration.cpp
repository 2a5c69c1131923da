// Decoration records of layout nodes and the drawing of each decoration kind.
#include "qz/render/tree/LayoutDecoration.h"

#include <algorithm>
#include <cmath>

#include "qz/graphics/Canvas.h"

namespace qz {

// Needs both radii of the same corner, since an ellipse with one zero axis has no arc. With rx 5
// on corner 0 and ry 5 on corner 1 this is false, while anyRounded is true.
bool CornerRadii::anyFullyRounded() const {
    for (int i = 0; i < 4; ++i) {
        if (rx[i] > 0.0f && ry[i] > 0.0f) return true;
    }
    return false;
}

// The weaker test: one positive radius on either axis of a corner is enough.
bool CornerRadii::anyRounded() const {
    for (int i = 0; i < 4; ++i) {
        if (rx[i] > 0.0f || ry[i] > 0.0f) return true;
    }
    return false;
}

// A colour counts when it is not kColorNone and its top byte is not zero: 0x00FFFFFF is no
// background, 0x01FFFFFF is one. A gradient id is enough without a colour.
bool BoxDecoration::hasBackground() const {
    if (backgroundColor != kColorNone && backgroundColor >= 0x1000000u) return true;
    return gradientId != 0;
}

// Looks at widths alone. A side with a width but an unknown style passes here and is dropped later
// by strokeSegment.
bool BoxDecoration::hasBorder() const {
    for (const BoxSide& side : sides) {
        if (side.width > 0.0f) return true;
    }
    return false;
}

}  // namespace qz

namespace qzlayout {

namespace {

// Indexed by the style code, so the order must agree with patternOf, where 2 is dashed and 3 is
// dotted.
constexpr const char* kStyleNames[] = {"solid",  "double", "dashed", "dotted",     "inset",
                                       "outset", "ridge",  "groove", "thick_thin", "thin_thick"};

enum class LinePattern { Solid, Dashed, Dotted, None };

// The other known styles, such as double or ridge, are drawn as one solid line. Codes outside 0 to
// 9 give None, which strokeSegment skips.
LinePattern patternOf(int32_t style) {
    switch (style) {
        case 2:
            return LinePattern::Dashed;
        case 3:
            return LinePattern::Dotted;
        default:
            return (style >= 0 && style <= 9) ? LinePattern::Solid : LinePattern::None;
    }
}

// Dash lengths grow with the line: at thickness 2 a dashed line is 6 on and 6 off, a dotted one 2
// on and 2 off. A thickness of zero or less falls back to a unit of 1, so the pattern has no zero
// lengths.
void applyDash(qz::__AbstractCanvas& canvas, LinePattern pattern, float thickness) {
    const float unit = thickness > 0.0f ? thickness : 1.0f;
    if (pattern == LinePattern::Dashed) {
        const float dash[2] = {unit * 3.0f, unit * 3.0f};
        canvas.setDash(dash, 2, 0.0f);
    } else if (pattern == LinePattern::Dotted) {
        const float dash[2] = {unit, unit};
        canvas.setDash(dash, 2, 0.0f);
    } else {
        // A solid line must clear the pattern, because drawBoxBorder strokes four sides within one
        // save and a dashed side would otherwise leave its dashes to the next.
        canvas.setDash(nullptr, 0, 0.0f);
    }
}

// Adds a rectangle with elliptical corners to the canvas path; radii are clamped to half the
// rectangle so that opposite corners never overlap.
void addRoundedRectanglePath(qz::__AbstractCanvas& canvas, const qz::Rectangle& r,
                             const qz::CornerRadii& radii) {
    const float l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    const float hw = (rt - l) * 0.5f, hh = (b - t) * 0.5f;
    // Negative radii become 0 and large ones stop at half the side: on a rectangle 100 wide, a
    // radius of 80 becomes 50.
    auto rx = [&](int i) { return std::min(std::max(radii.rx[i], 0.0f), hw); };
    auto ry = [&](int i) { return std::min(std::max(radii.ry[i], 0.0f), hh); };
    // Corner order: 0 top-left, 1 bottom-left, 2 bottom-right, 3 top-right.
    canvas.moveTo(l + rx(0), t);
    // The outline runs along the top, down the right, back along the bottom and up the left. Arc
    // angles follow the same direction with y pointing down: 270 degrees is the top of the
    // corner's ellipse, where the top edge ends, and 360 its right side, where the right edge
    // starts.
    canvas.lineTo(rt - rx(3), t);
    if (rx(3) > 0 && ry(3) > 0)
        canvas.ellipticalArc(rt - rx(3), t + ry(3), rx(3), ry(3), 270, 360, false);
    canvas.lineTo(rt, b - ry(2));
    if (rx(2) > 0 && ry(2) > 0)
        canvas.ellipticalArc(rt - rx(2), b - ry(2), rx(2), ry(2), 0, 90, false);
    canvas.lineTo(l + rx(1), b);
    if (rx(1) > 0 && ry(1) > 0)
        canvas.ellipticalArc(l + rx(1), b - ry(1), rx(1), ry(1), 90, 180, false);
    canvas.lineTo(l, t + ry(0));
    if (rx(0) > 0 && ry(0) > 0)
        canvas.ellipticalArc(l + rx(0), t + ry(0), rx(0), ry(0), 180, 270, false);
    canvas.closePath();
}

// Changes colour, line width and dash without restoring them, so callers wrap it in save and
// restore. An unknown style or a thickness of zero or less returns before the canvas is touched.
void strokeSegment(qz::__AbstractCanvas& canvas, int32_t style, float thickness, uint32_t color,
                   float opacity, float x1, float y1, float x2, float y2) {
    const LinePattern pattern = patternOf(style);
    if (pattern == LinePattern::None || thickness <= 0.0f) return;
    canvas.setColorWithOpacity(color, opacity);
    canvas.setLineWidth(thickness);
    applyDash(canvas, pattern, thickness);
    canvas.newPath();
    canvas.moveTo(x1, y1);
    canvas.lineTo(x2, y2);
    canvas.stroke();
}

void fillBox(const qz::BoxDecoration& box, const DecorationDrawContext& ctx) {
    if (ctx.opacity <= 0.0f) return;
    qz::__AbstractCanvas& canvas = *ctx.canvas;
    canvas.save();
    qz::AbstractGradient* gradient = nullptr;
    // The gradient stays null when there is no id, no resolver, or the resolver finds nothing. The
    // fill then uses the background colour.
    if (box.gradientId != 0 && ctx.resolveGradient) gradient = ctx.resolveGradient(box.gradientId);
    canvas.newPath();
    if (box.radii.anyFullyRounded()) {
        addRoundedRectanglePath(canvas, box.rect, box.radii);
    } else {
        canvas.addRectangle(box.rect.x, box.rect.y, box.rect.width, box.rect.height);
    }
    if (gradient != nullptr) {
        canvas.setGradient(gradient, box.rect);
    } else {
        canvas.setColorWithOpacity(box.backgroundColor, ctx.opacity);
    }
    canvas.fill();
    canvas.restore();
}

// Each side is stroked along the middle of its band; corners are left to the side drawn last.
void drawBoxBorder(const qz::BoxDecoration& box, const DecorationDrawContext& ctx) {
    if (ctx.opacity <= 0.0f) return;
    qz::__AbstractCanvas& canvas = *ctx.canvas;
    const qz::Rectangle& r = box.rect;
    const float l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    // Sides are stored as top, left, bottom, right, which differs from the order in which they are
    // drawn below.
    const qz::BoxSide& top = box.sides[0];
    const qz::BoxSide& left = box.sides[1];
    const qz::BoxSide& bottom = box.sides[2];
    const qz::BoxSide& right = box.sides[3];
    canvas.save();
    // A stroke is centred on its path, so the path is moved inwards by half the width. A top
    // border 4 wide on a box starting at y 10 runs along y 12 and covers 10 to 14.
    strokeSegment(canvas, top.style, top.width, top.color, ctx.opacity, l, t + top.width / 2, rt,
                  t + top.width / 2);
    strokeSegment(canvas, right.style, right.width, right.color, ctx.opacity, rt - right.width / 2,
                  t, rt - right.width / 2, b);
    strokeSegment(canvas, bottom.style, bottom.width, bottom.color, ctx.opacity, rt,
                  b - bottom.width / 2, l, b - bottom.width / 2);
    // Drawn last, so the left side covers both left corners. The bottom side has already covered
    // the bottom-right corner, and the right side the top-right one.
    strokeSegment(canvas, left.style, left.width, left.color, ctx.opacity, l + left.width / 2, b,
                  l + left.width / 2, t);
    canvas.restore();
}

}  // namespace

// Any index outside 0 to 9 gives "none", so the table is not read out of range.
const char* decorationStyleName(int32_t index) {
    return (index >= 0 && index <= 9) ? kStyleNames[index] : "none";
}

// The matrix is held by a unique_ptr, so it has to be copied by hand. The clone methods depend on
// this: each clone owns its own matrix.
IDecoration::IDecoration(const IDecoration& other) : kind_(other.kind_) {
    if (other.transform_)
        transform_ = std::make_unique<qz::GenericMatrix33<double>>(*other.transform_);
}

IDecoration& IDecoration::operator=(const IDecoration& other) {
    if (this == &other) return *this;
    kind_ = other.kind_;
    // A source without a transform clears the one held here, so the old matrix does not survive
    // the assignment.
    transform_ = other.transform_ ? std::make_unique<qz::GenericMatrix33<double>>(*other.transform_)
                                  : nullptr;
    return *this;
}

IDecoration::~IDecoration() = default;

// Stored on the decoration only. draw passes the context on without applying this matrix.
void IDecoration::setTransform(const qz::GenericMatrix33<double>& m) {
    transform_ = std::make_unique<qz::GenericMatrix33<double>>(m);
}

// The null test sits here once, and the drawKind methods below dereference the canvas without
// repeating it.
void IDecoration::draw(const DecorationDrawContext& context) const {
    if (context.canvas == nullptr) return;
    drawKind(context);
}

std::unique_ptr<IDecoration> Decoration_Box::clone() const {
    return std::make_unique<Decoration_Box>(*this);
}

void Decoration_Box::drawKind(const DecorationDrawContext& context) const {
    // The background goes first because the border is stroked inside the same rectangle and has to
    // lie on top of it.
    if (box.hasBackground()) fillBox(box, context);
    if (box.hasBorder()) drawBoxBorder(box, context);
}

std::unique_ptr<IDecoration> Decoration_Line::clone() const {
    return std::make_unique<Decoration_Line>(*this);
}

void Decoration_Line::drawKind(const DecorationDrawContext& context) const {
    if (context.opacity <= 0.0f) return;
    context.canvas->save();
    strokeSegment(*context.canvas, style, thickness, color, context.opacity, x1, y1, x2, y2);
    context.canvas->restore();
}

std::unique_ptr<IDecoration> Decoration_LinkLine::clone() const {
    return std::make_unique<Decoration_LinkLine>(*this);
}

std::unique_ptr<IDecoration> Decoration_PrimitiveLine::clone() const {
    return std::make_unique<Decoration_PrimitiveLine>(*this);
}

bool Decoration_PrimitiveLine::isHorizontal() const {
    // A small tolerance, so that rounding noise in the y values does not turn a horizontal line
    // into a vertical one.
    return std::fabs(y2 - y1) < 1e-4f;
}

// Signed: a horizontal line from x 10 to x 4 has length -6, and drawKind adds that to x1 to reach
// x2. For other lines only the y difference counts, so (0, 0) to (10, 5) is drawn straight down to
// (0, 5).
float Decoration_PrimitiveLine::length() const {
    return isHorizontal() ? x2 - x1 : y2 - y1;
}

void Decoration_PrimitiveLine::drawKind(const DecorationDrawContext& context) const {
    if (context.opacity <= 0.0f) return;
    const float len = length();
    context.canvas->save();
    if (isHorizontal()) {
        strokeSegment(*context.canvas, style, thickness, color, context.opacity, x1, y1, x1 + len,
                      y1);
    } else {
        strokeSegment(*context.canvas, style, thickness, color, context.opacity, x1, y1, x1,
                      y1 + len);
    }
    context.canvas->restore();
}

std::unique_ptr<IDecoration> Decoration_BackgroundImage::clone() const {
    return std::make_unique<Decoration_BackgroundImage>(*this);
}

void Decoration_BackgroundImage::drawKind(const DecorationDrawContext& context) const {
    // The image callback is optional; without it, or when it returns no image, nothing is drawn
    // and the canvas state is untouched.
    if (!context.imagesEnabled || context.opacity <= 0.0f || !context.createImage) return;
    std::shared_ptr<qz::__AbstractImage> image = context.createImage(resource, rect);
    if (!image) return;
    qz::__AbstractCanvas& canvas = *context.canvas;
    canvas.save();
    // Tiles are placed whole, so the clip cuts off what reaches past the rectangle. It is set
    // before scaling because rect is in unscaled units.
    canvas.clipRect(rect);
    // A zero scale would make the tile origin infinite; such an image covers nothing.
    if (scaleX == 0.0f || scaleY == 0.0f) {
        // Balances the save above; returning without it would leave the clip on the canvas.
        canvas.restore();
        return;
    }
    canvas.scale(scaleX, scaleY);
    const auto size =
        context.resourceSize ? context.resourceSize(resource) : std::pair<float, float>{0, 0};
    // Positions are divided by the scale because the canvas multiplies them again. With an origin
    // of 10, rect.x of 20 and a scale of 2, x0 is 15 and the first tile lands at 30.
    const float x0 = (originX + rect.x) / scaleX;
    const float y0 = (originY + rect.y) / scaleY;
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < columns; ++c) {
            // Each position is rounded from the full product, so errors do not add up across
            // tiles: with x0 15 and tiles 50.3 wide, the columns start at 15, 65 and 116. Without
            // a size callback the step is 0 and the tiles coincide.
            const int x = static_cast<int>(std::lround(x0 + static_cast<float>(c) * size.first));
            const int y = static_cast<int>(std::lround(y0 + static_cast<float>(r) * size.second));
            canvas.setColorWithOpacity(0xFFFFFFFF, context.opacity);
            canvas.drawImage(image.get(), x, y, 0, 0);
        }
    }
    canvas.restore();
}

std::unique_ptr<IDecoration> Decoration_BoxShadow::clone() const {
    return std::make_unique<Decoration_BoxShadow>(*this);
}

void Decoration_BoxShadow::drawKind(const DecorationDrawContext& context) const {
    if (context.opacity <= 0.0f) return;
    qz::__AbstractCanvas& canvas = *context.canvas;
    canvas.save();
    // The parameters carry the size of the box but not its position, which the two branches below
    // supply in different ways.
    qz::ShadowParams params;
    params.offsetX = shadow.offsetX;
    params.offsetY = shadow.offsetY;
    params.blurRadius = shadow.blur;
    params.spreadRadius = shadow.spread;
    params.width = rect.width;
    params.height = rect.height;
    params.color = shadow.color;
    canvas.newPath();
    if (!radii.anyRounded()) {
        canvas.addRectangle(rect.x, rect.y, rect.width, rect.height);
    } else {
        addRoundedRectanglePath(canvas, rect, radii);
    }
    if (shadow.inset != 0) {
        // The clip keeps the shadow inside the box outline and uses the path built above, so it
        // has to precede drawing. The translation then moves the origin to the corner of the box.
        canvas.clipToCurrentPath(0);
        canvas.translate(rect.x, rect.y);
        canvas.drawInsetShadow(&params);
    } else {
        canvas.prepareOuterShadow(&params);
        canvas.paintOuterShadow(rect);
        // Switches the shadow off again once it has been painted, so that it does not apply to
        // later drawing.
        canvas.prepareNoShadow(0);
    }
    canvas.restore();
}

}  // namespace qzlayout
