// Decoration records of layout nodes and the drawing of each decoration kind.
#include "qz/render/layout/LayoutDecoration.h"

#include <algorithm>
#include <cmath>

#include "qz/graphics/BorderDrawing.h"
#include "qz/graphics/Canvas.h"
#include "qz/render/content/BoxPainting.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

// A corner counts only when both its radii are positive: 5 by 0 is square here, though anyRounded
// accepts it. fillBox uses this stricter test to decide whether to pass radii at all.
bool CornerRadii::anyFullyRounded() const {
    for (int i = 0; i < 4; ++i) {
        if (rx[i] > 0.0f && ry[i] > 0.0f) return true;
    }
    return false;
}

// One positive radius on one corner is enough; the box shadow picks its path shape by this looser
// test.
bool CornerRadii::anyRounded() const {
    for (int i = 0; i < 4; ++i) {
        if (rx[i] > 0.0f || ry[i] > 0.0f) return true;
    }
    return false;
}

bool BoxDecoration::hasBackground() const {
    // The lower bound demands a non-zero top byte, so 0x00FF0000 counts as no fill. kColorNone has
    // 01 in that byte and would pass the bound, which is why it is excluded by name.
    if (backgroundColor != kColorNone && backgroundColor >= 0x1000000u) return true;
    return gradientId != 0;
}

// One side with a positive width is enough; drawBoxBorder then hands over all four, zero widths
// included.
bool BoxDecoration::hasBorder() const {
    for (const BoxSide& side : sides) {
        if (side.width > 0.0f) return true;
    }
    return false;
}

}  // namespace qz

namespace qzlayout {

namespace {

// Runs parallel to kStyleSymbols: a style index must mean the same entry in both tables, so change
// them together, along with the 0 to 9 bounds in styleSymbol and decorationStyleName.
constexpr const char* kStyleNames[] = {"solid",  "double", "dashed", "dotted",     "inset",
                                       "outset", "ridge",  "groove", "thick_thin", "thin_thick"};
constexpr qzsdk::SymbolID kStyleSymbols[] = {
    qzsdk::qzSymbol("solid"),     qzsdk::qzSymbol("double"), qzsdk::qzSymbol("dashed"),
    qzsdk::qzSymbol("dotted"),    qzsdk::qzSymbol("inset"),  qzsdk::qzSymbol("outset"),
    qzsdk::qzSymbol("ridge"),     qzsdk::qzSymbol("groove"), qzsdk::qzSymbol("thick_thin"),
    qzsdk::qzSymbol("thin_thick")};
constexpr qzsdk::SymbolID kNoneSymbol = qzsdk::qzSymbol("none");
// Background-image scales below this are taken as collapsed (the tile origin divides by them).
constexpr float kMinTileScale = 1e-4f;

// The style symbol handed to the drawing operations for a side or line style index.
int styleSymbol(int32_t index) {
    // Both ends are checked because the index is signed; -1 or 10 yields the "none" symbol instead
    // of reading outside the table.
    return static_cast<int>((index >= 0 && index <= 9) ? kStyleSymbols[index] : kNoneSymbol);
}

// Paints the background with a gradient when one resolves, else with the plain colour. The canvas
// state changed here is bracketed by save and restore, so no return may be added between them.
void fillBox(const qz::BoxDecoration& box, const DecorationDrawContext& ctx) {
    // Written as a negation so that a NaN opacity is turned away along with zero and negative
    // ones.
    if (!(ctx.opacity > 0.0f)) return;
    qz::__AbstractCanvas& canvas = *ctx.canvas;
    canvas.save();
    canvas.setScaledDrawing(false);
    qz::AbstractGradient* gradient =
        box.gradientId != 0 ? qz::resolveGradient(canvas, ctx.book, box.gradientId) : nullptr;
    const bool rounded = box.radii.anyFullyRounded();
    // Null radii tell both fill calls that there are no rounded corners to follow.
    const float* rx = rounded ? box.radii.rx : nullptr;
    const float* ry = rounded ? box.radii.ry : nullptr;
    if (gradient != nullptr) {
        qz::fillWithGradient(canvas, box.rect, gradient, ctx.opacity, rx, ry, false);
    } else {
        qz::fillPathWithPaint(canvas, box.rect, box.backgroundColor, ctx.opacity, rx, ry, false);
    }
    canvas.restore();
}

// Splits the four side records into the parallel arrays drawBorder takes, keeping the order top,
// left, bottom, right. Each style index becomes a symbol on the way.
void drawBoxBorder(const qz::BoxDecoration& box, const DecorationDrawContext& ctx) {
    if (!(ctx.opacity > 0.0f)) return;
    int styles[4];
    float widths[4];
    uint32_t colors[4];
    for (int i = 0; i < 4; ++i) {
        styles[i] = styleSymbol(box.sides[i].style);
        widths[i] = box.sides[i].width;
        colors[i] = box.sides[i].color;
    }
    qz::drawBorder(*ctx.canvas, styles, box.rect, widths, colors, ctx.opacity, box.radii.rx,
                   box.radii.ry);
}

}  // namespace

const char* decorationStyleName(int32_t index) {
    return (index >= 0 && index <= 9) ? kStyleNames[index] : "none";
}

// The matrix is copied, not shared, so a clone can be given another transform without touching its
// source.
IDecoration::IDecoration(const IDecoration& other) : kind_(other.kind_) {
    if (other.transform_)
        transform_ = std::make_unique<qz::GenericMatrix33<double>>(*other.transform_);
}

IDecoration& IDecoration::operator=(const IDecoration& other) {
    if (this == &other) return *this;
    kind_ = other.kind_;
    // The new matrix is made before the old one is released; a source without a transform clears
    // the one held here.
    transform_ = other.transform_ ? std::make_unique<qz::GenericMatrix33<double>>(*other.transform_)
                                  : nullptr;
    return *this;
}

IDecoration::~IDecoration() = default;

// Replaces any earlier matrix, so a pointer obtained from getTransform before this call is no
// longer valid.
void IDecoration::setTransform(const qz::GenericMatrix33<double>& m) {
    transform_ = std::make_unique<qz::GenericMatrix33<double>>(m);
}

// The common entry for every kind. Its null check is what lets the drawKind overrides dereference
// the canvas without testing it themselves.
void IDecoration::draw(const DecorationDrawContext& context) const {
    if (context.canvas == nullptr) return;
    drawKind(context);
}

std::unique_ptr<IDecoration> Decoration_Box::clone() const {
    return std::make_unique<Decoration_Box>(*this);
}

// The background goes first so that the border lies over its edge.
void Decoration_Box::drawKind(const DecorationDrawContext& context) const {
    if (box.hasBackground()) fillBox(box, context);
    if (box.hasBorder()) drawBoxBorder(box, context);
}

std::unique_ptr<IDecoration> Decoration_Line::clone() const {
    return std::make_unique<Decoration_Line>(*this);
}

// Link lines inherit this drawing, so they too are drawn in the plain color field; their visited
// and unvisited colours are not read here.
void Decoration_Line::drawKind(const DecorationDrawContext& context) const {
    if (!(context.opacity > 0.0f)) return;
    qz::drawStyledLine(*context.canvas, styleSymbol(style), thickness, color, context.opacity,
                       qz::Point{x1, y1}, qz::Point{x2, y2});
}

// Needed although the drawing is inherited: the base clone would copy only the Decoration_Line
// part and lose the link target and colours.
std::unique_ptr<IDecoration> Decoration_LinkLine::clone() const {
    return std::make_unique<Decoration_LinkLine>(*this);
}

std::unique_ptr<IDecoration> Decoration_PrimitiveLine::clone() const {
    return std::make_unique<Decoration_PrimitiveLine>(*this);
}

// The tolerance absorbs rounding in the coordinates: y values 10 and 10.00005 still count as
// horizontal.
bool Decoration_PrimitiveLine::isHorizontal() const {
    return std::fabs(y2 - y1) < 1e-4f;
}

// The result is signed, negative when the end lies before the start. A line that is not horizontal
// is measured along y alone, even if its x values differ.
float Decoration_PrimitiveLine::length() const {
    return isHorizontal() ? x2 - x1 : y2 - y1;
}

// Only the start point, a length and a direction are passed on: (10, 20) to (110, 20) becomes a
// horizontal run of 100 from (10, 20).
void Decoration_PrimitiveLine::drawKind(const DecorationDrawContext& context) const {
    qz::drawPrimitiveLine(*context.canvas, styleSymbol(style), x1, y1, length(), isHorizontal(),
                          thickness, color, context.opacity);
}

std::unique_ptr<IDecoration> Decoration_BackgroundImage::clone() const {
    return std::make_unique<Decoration_BackgroundImage>(*this);
}

namespace {

// Bitmaps go through the canvas's image drawing; other drawables draw themselves.
void drawTileAt(qz::__AbstractCanvas& canvas, qz::IRenderableResource& image, int x, int y) {
    if (auto* bitmap = dynamic_cast<qz::__AbstractImage*>(&image)) {
        qz::drawResource(&canvas, bitmap, x, y, 0, 0);
        return;
    }
    const qz::Point at{static_cast<float>(x), static_cast<float>(y)};
    image.draw(&canvas, &at, 0);
}

}  // namespace

void Decoration_BackgroundImage::drawKind(const DecorationDrawContext& context) const {
    // Checked before the image is requested, so nothing is created for a drawing that would not
    // show. An empty createImage hook would throw if called.
    if (!context.imagesEnabled || !(context.opacity > 0.0f) || !context.createImage) return;
    // A zero or vanishing scale would put the tile origin at infinity; such an image covers
    // nothing.
    if (!(std::fabs(scaleX) >= kMinTileScale) || !(std::fabs(scaleY) >= kMinTileScale)) return;
    // Holding the shared pointer keeps the image alive through the tile loop. A null result leaves
    // before save, so the canvas state stays balanced.
    std::shared_ptr<qz::IRenderableResource> image = context.createImage(resource, rect);
    if (!image) return;
    qz::__AbstractCanvas& canvas = *context.canvas;
    canvas.save();
    // Clipping comes before scaling because rect is in node coordinates; after the scale the clip
    // would shrink or grow with it. Tiles reaching past the rectangle are cut here.
    canvas.clipRect(rect);
    canvas.scale(scaleX, scaleY);
    const auto size =
        context.resourceSize ? context.resourceSize(resource) : std::pair<float, float>{0, 0};
    // Dividing by the scale cancels the canvas scaling for the origin: originX 10, rect.x 30 and
    // scaleX 0.5 give 80, which is drawn at 40. The tile size is not divided, so tiles do scale.
    const float x0 = (originX + rect.x) / scaleX;
    const float y0 = (originY + rect.y) / scaleY;
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < columns; ++c) {
            // The full position is rounded, not the step, so errors do not add up: from 0 with
            // width 10.4, columns land at 0, 10, 21 and 31.
            const int x = static_cast<int>(std::lround(x0 + static_cast<float>(c) * size.first));
            const int y = static_cast<int>(std::lround(y0 + static_cast<float>(r) * size.second));
            drawTileAt(canvas, *image, x, y);
        }
    }
    canvas.restore();
}

std::unique_ptr<IDecoration> Decoration_BoxShadow::clone() const {
    return std::make_unique<Decoration_BoxShadow>(*this);
}

// Builds the box outline as the current path, then draws the shadow inside or outside it. The
// parameters carry the box's size but not its position, which each branch supplies in its own way.
void Decoration_BoxShadow::drawKind(const DecorationDrawContext& context) const {
    if (!(context.opacity > 0.0f)) return;
    qz::__AbstractCanvas& canvas = *context.canvas;
    canvas.save();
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
        qz::addRoundedRectanglePath(canvas, rect, radii.rx, radii.ry);
    }
    if (shadow.inset != 0) {
        // The clip confines the shadow to the outline, which was built in node coordinates. The
        // translation then moves the origin to the box's corner, since drawInsetShadow receives no
        // position.
        canvas.clipToCurrentPath(0);
        canvas.translate(rect.x, rect.y);
        canvas.drawInsetShadow(&params);
    } else {
        // The order matters: the shadow is prepared, painted for the rectangle, then switched off
        // before the state is restored.
        canvas.prepareOuterShadow(&params);
        canvas.paintOuterShadow(rect);
        canvas.prepareNoShadow(0);
    }
    canvas.restore();
}

}  // namespace qzlayout
