// Box fills, borders and outlines of a container, drawn with the canvas's border drawing.
#include "qz/render/content/BoxPainting.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "model/GradientDefinition.h"
#include "qz/graphics/BorderDrawing.h"
#include "qz/graphics/Canvas.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/graphics/Geometry.h"
#include "qz/render/content/BoxModel.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/StyleSymbols.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// Turns the style properties of a box into drawing: a fill in a colour or gradient, four borders,
// an outline and single rule lines, beside small helpers that read or adjust a transform. drawFill
// settles opacity, rectangle and radii, then hands the gradient, or else the colour, to a path
// filler built on addBoxPath. drawBorders works out side widths and squared corners and passes
// them to drawBorderBox, which adds styles and colours, while drawOutline goes to drawBorder
// directly. Side arrays run top, left, bottom, right and corner arrays top-left, bottom-left,
// bottom-right, top-right. Apart from the canvas, only resolveGradient keeps state between calls.
constexpr qzsdk::SymbolID kBoxPaintingNoneStyle = qzSymbol("none");
constexpr qzsdk::SymbolID kSolidStyle = qzSymbol("solid");
constexpr qzsdk::PropertyName kDrawSpanningBorders = qzSymbol("draw_spanning_borders");
constexpr qzsdk::PropertyName kOutlineStyle = qzSymbol("outline_style");
constexpr qzsdk::PropertyName kOutlineWeight = qzSymbol("outline_weight");
constexpr qzsdk::PropertyName kOutlineColor = qzSymbol("outline_color");
constexpr qzsdk::PropertyName kOutlineOffset = qzSymbol("outline_offset");
constexpr qzsdk::PropertyName kTextColor = qzSymbol("text_color");
constexpr qzsdk::PropertyName kBoxPaintingFillGradient = qzSymbol("fill_gradient");
constexpr qzsdk::SymbolID kDashedStyle = qzSymbol("dashed");
constexpr qzsdk::SymbolID kDottedStyle = qzSymbol("dotted");
// Indexed by the same corner numbers as CornerMask and kSideCorners, so the three must be
// reordered together.
constexpr qzsdk::PropertyName kCornerNames[4] = {
    qzSymbol("border_radius_top_left"), qzSymbol("border_radius_bottom_left"),
    qzSymbol("border_radius_bottom_right"), qzSymbol("border_radius_top_right")};
// Split-side bits of a container, in the order top, left, bottom, right, and their companions.
constexpr uint32_t kSplitBit[4] = {0x4, 0x1, 0x8, 0x2};
// The corners next to each side (same side order, corner order of the radii).
constexpr int kSideCorners[4][2] = {{0, 3}, {0, 1}, {1, 2}, {3, 2}};

float roundHalfAway(float v) {
    return std::round(v);
}

// resolveBorderRadii asks this to decide whether a single radius value may keep different x and y
// lengths.
bool isPercent(const PropertyValue& v) {
    return v.getKind() == 258u || v.getKind() == 1026u;
}

// The fallback covers an unset property and also a value of a kind that is not a number.
float numberOr(const OrientedPropertyList& view, qzsdk::PropertyName name, float fallback) {
    const PropertyValue v = view.getProperty(name);
    return v.isNumber() ? v.asFloat() : fallback;
}

// Without a list or a theme the colour comes back unchanged.
uint32_t themedColor(const RenderPropertyList* list, uint32_t color) {
    if (list == nullptr) return color;
    const std::shared_ptr<IColorTheme> theme = list->getColorTheme();
    return theme ? theme->ensureContrast(color, list->getContextSetting()) : color;
}

// An unset property counts as false, and so does a missing list, which means split sides are
// dropped by default.
bool spanning(const RenderPropertyList* list) {
    if (list == nullptr) return false;
    const PropertyValue v = OrientedPropertyList(list, 0).getProperty(kDrawSpanningBorders);
    return !v.isUnset() && v.asBool();
}

}  // namespace

// Both output arrays are written in full whatever the input, so callers may pass uninitialised
// arrays and may ignore the result. For a 50 by 20 box, a single length of 15 is first capped to
// 15 and 10, half of each side, and then becomes 10 and 10, giving a circular corner.
bool resolveBorderRadii(const Rectangle& rect, const RenderPropertyList* list, int quarterTurns,
                        float rx[4], float ry[4], const CornerMask* squareCorners) {
    // A rectangle with a negative width or height still yields a positive reference length and a
    // positive cap.
    const float w = std::fabs(rect.width);
    const float h = std::fabs(rect.height);
    const MeasureContext xContext(list, w);
    const MeasureContext yContext(list, h);
    const OrientedPropertyList view(list, quarterTurns);
    bool anyRounded = false;
    for (int corner = 0; corner < 4; ++corner) {
        // Zeroing comes before the skips below, so a corner that is masked or has no property ends
        // up square instead of undefined.
        rx[corner] = ry[corner] = 0.0f;
        if (squareCorners && squareCorners->square[corner]) continue;
        if (list == nullptr) continue;
        const PropertyValue v = view.getProperty(kCornerNames[corner]);
        std::vector<PropertyValue> const* pair = nullptr;
        if (v.asList(&pair) && pair) {
            // A list with one entry sets only the x radius; the y radius stays 0 and the corner
            // does not count as rounded.
            if (pair->size() >= 1)
                rx[corner] = std::min(roundHalfAway(w * 0.5f), asMeasure((*pair)[0], xContext));
            if (pair->size() >= 2)
                ry[corner] = std::min(roundHalfAway(h * 0.5f), asMeasure((*pair)[1], yContext));
        } else if (!v.isUnset()) {
            rx[corner] = std::min(roundHalfAway(w * 0.5f), asMeasure(v, xContext));
            ry[corner] = std::min(roundHalfAway(h * 0.5f), asMeasure(v, yContext));
            // A plain length must give a circular corner, so the smaller capped radius serves both
            // directions. A percentage skips this step and may stay elliptical.
            if (!isPercent(v)) rx[corner] = ry[corner] = std::min(rx[corner], ry[corner]);
        }
        // One zero radius makes a corner square, so both must be positive. drawFill relies on this
        // result to choose between the rounded path and a plain rectangle.
        anyRounded = anyRounded || (rx[corner] > 0.0f && ry[corner] > 0.0f);
    }
    return anyRounded;
}

void addBoxPath(__AbstractCanvas& canvas, const Rectangle& rect, const float* rx, const float* ry) {
    canvas.newPath();
    // Both arrays are needed for rounded corners; if either is null the plain rectangle is used.
    if (rx && ry) {
        addRoundedRectanglePath(canvas, rect, rx, ry);
    } else {
        canvas.addRectangle(rect.x, rect.y, rect.width, rect.height);
    }
}

void fillPathWithPaint(__AbstractCanvas& canvas, const Rectangle& rect, uint32_t argb,
                       float opacity, const float* rx, const float* ry, bool paintShadow) {
    canvas.setColorWithOpacity(argb, opacity);
    if (paintShadow) {
        addBoxPath(canvas, rect, rx, ry);
        canvas.paintOuterShadow(rect);
    }
    // The path is built afresh after the shadow, so the fill does not depend on the path
    // paintOuterShadow leaves behind.
    addBoxPath(canvas, rect, rx, ry);
    canvas.fill();
}

void fillPathWithGradient(__AbstractCanvas& canvas, const Rectangle& rect,
                          AbstractGradient* gradient, float opacity, const float* rx,
                          const float* ry, bool paintShadow) {
    canvas.setGradientSource(gradient, rect, opacity);
    if (paintShadow) {
        addBoxPath(canvas, rect, rx, ry);
        canvas.paintOuterShadow(rect);
    }
    addBoxPath(canvas, rect, rx, ry);
    canvas.fill();
    // The gradient source is canvas state, so it is cleared here to keep later drawing from
    // picking it up. An early return added above would have to clear it too.
    canvas.setGradientSource(nullptr, rect, 1.0f);
}

// Looks up the book's definition first and uses its address as the cache key. The local shared
// pointer holds the definition for the whole call, so that address cannot pass to another object
// meanwhile.
AbstractGradient* resolveGradient(__AbstractCanvas& canvas, const qzsdk::IDigitalBook* book,
                                  qzsdk::SymbolID gradientId) {
    if (gradientId == 0 || book == nullptr) return nullptr;
    std::shared_ptr<qzsdk::IBookContent> content;
    // A nonzero result is treated as failure, and so is a zero result that leaves the pointer
    // empty.
    if (const_cast<qzsdk::IDigitalBook*>(book)->getBookContent(content) != 0 || !content)
        return nullptr;
    std::shared_ptr<qzsdk::__GradientDefinition> definition;
    if (content->getGradient(definition, gradientId) != 0 || !definition) return nullptr;
    // The canvas gradient is cached per definition. A definition of a closed book may leave
    // its address to a new one, so an entry counts only while its definition still lives.
    static std::mutex liveMutex;
    // Weak pointers let a definition die with its book; an owning pointer here would keep it alive
    // for the life of the process.
    static std::unordered_map<const void*, std::weak_ptr<qzsdk::__GradientDefinition>> live;
    const void* owner = definition.get();
    {
        std::lock_guard lock(liveMutex);
        auto it = live.find(owner);
        // An expired entry locks to null and so never equals the definition just fetched, even
        // when the address is the same.
        if (it != live.end() && it->second.lock() == definition) {
            // A live entry without a cached gradient falls through and the gradient is made again
            // below.
            if (AbstractGradient* cached = GradientCache::find(owner, owner)) return cached;
        } else {
            // The address now belongs to a new definition, so gradients stored for the old one
            // must go before the entry is renewed; otherwise a later lookup would return the old
            // book's gradient.
            if (it != live.end()) GradientCache::removeOwner(owner);
            live[owner] = definition;
        }
    }
    std::vector<GradientStop> stops;
    stops.reserve(definition->stops.size());
    for (const qzsdk::GradientStop& s : definition->stops)
        stops.push_back({s.offset, s.red, s.green, s.blue, s.opacity});
    AbstractGradient* gradient =
        canvas.createGradient(static_cast<int>(definition->gradientType), stops);
    // A failed creation is not cached, so the next call for the same definition tries again.
    if (gradient != nullptr) GradientCache::insert(owner, owner, gradient);
    return gradient;
}

void drawPrimitiveLine(__AbstractCanvas& canvas, int style, float x, float y, float length,
                       bool horizontal, float thickness, uint32_t argb, float opacity) {
    // Written as a negated comparison so that a NaN opacity is turned away as well.
    if (!(opacity > 0.0f)) return;
    // Whole pixels towards zero; lengths beyond the exact range of a float (and NaN) are
    // clamped rather than converted out of range.
    const auto whole = [](float v) {
        // This is 2 to the power 24, up to which a float holds every whole number exactly; it also
        // fits an int, so the cast is defined.
        constexpr float kLimit = 16777216.0f;
        return std::isnan(v) ? 0 : static_cast<int>(std::clamp(v, -kLimit, kLimit));
    };
    int w = whole(roundHalfAway(thickness));
    // A thin line must not vanish: a thickness of 0.3 rounds to 0 and is raised to 1, while one
    // below 0.0001 stays 0.
    if (w == 0 && std::fabs(thickness) >= 1e-4f) w = 1;
    // The pattern grows with the rounded thickness: 2.4 gives w = 2 and dash pattern values of 8
    // and 4, and the dotted branch passes 4.
    if (style == static_cast<int>(kDashedStyle)) {
        strokeDashedLine(canvas, whole(x), whole(y), horizontal, whole(length), w, 4 * w, 2 * w,
                         argb, opacity, 0);
    } else if (style == static_cast<int>(kDottedStyle)) {
        strokeDottedLine(canvas, whole(x), whole(y), horizontal, whole(length), w,
                         2.0f * static_cast<float>(w), false, argb, opacity);
    } else {
        // Solid lines keep their fractional position, length and thickness; only the two patterned
        // styles use the whole-pixel values.
        strokeStraightLine(canvas, x, y, horizontal, length, thickness, argb, opacity);
    }
}

// The list may be null: opacity is then 1, the corners are square and no gradient is looked up,
// leaving a plain fill in the given colour.
void drawFill(__AbstractCanvas& canvas, const RenderPropertyList* list, int quarterTurns,
              const Rectangle& rect, uint32_t argb, const std::optional<CornerMask>& corners,
              bool paintShadow) {
    const OrientedPropertyList view(list, quarterTurns);
    const float opacity = list ? numberOr(view, sym::kFillOpacity, 1.0f) : 1.0f;
    // Returns before the canvas is touched; a NaN opacity ends here too.
    if (!(opacity > 0.0f)) return;
    // Snapping comes before the radii are resolved, so the corners are measured against the
    // rectangle that is really painted.
    const Rectangle r = canvas.pixelSnap() ? snapRectToPixels(canvas, rect) : rect;
    float rx[4], ry[4];
    const bool rounded =
        resolveBorderRadii(r, list, quarterTurns, rx, ry, corners ? &*corners : nullptr);
    AbstractGradient* gradient = nullptr;
    if (list != nullptr && list->getProperties()) {
        const PropertyValue name = view.getProperty(kBoxPaintingFillGradient);
        // The gradient may be named by a symbol or by a number. If the id does not resolve,
        // gradient stays null and the colour fill below is used.
        if (name.isSymbol() || name.isNumber())
            gradient = getFillGradient(canvas, list->getProperties()->getBook(),
                                       static_cast<qzsdk::SymbolID>(name.asUnsignedInt()));
    }
    if (gradient != nullptr) {
        fillPathWithGradient(canvas, r, gradient, std::min(opacity, 1.0f), rounded ? rx : nullptr,
                             rounded ? ry : nullptr, false);
        return;
    }
    fillPathWithPaint(canvas, r, argb, std::min(opacity, 1.0f), rounded ? rx : nullptr,
                      rounded ? ry : nullptr, paintShadow);
}

// Widths come from the caller, while styles, colours and radii are read from the list under the
// quarter turns. Every array handed to drawBorder uses the same side order as widths.
void drawBorderBox(__AbstractCanvas& canvas, const float widths[4], const RenderPropertyList* list,
                   int quarterTurns, const Rectangle& rect, const CornerMask* squareCorners,
                   uint32_t overrideColor, bool useOverride) {
    const OrientedPropertyList view(list, quarterTurns);
    float rx[4], ry[4];
    // The result is not needed here, because square corners already carry zero radii.
    resolveBorderRadii(rect, list, quarterTurns, rx, ry, squareCorners);
    const uint32_t base =
        useOverride ? overrideColor : view.getColor(kTextColor, PropertyValue::Unset);
    const qzsdk::PropertyName styleNames[4] = {sym::kBorderStyleTop, sym::kBorderStyleLeft,
                                               sym::kBorderStyleBottom, sym::kBorderStyleRight};
    const qzsdk::PropertyName colorNames[4] = {sym::kBorderColorTop, sym::kBorderColorLeft,
                                               sym::kBorderColorBottom, sym::kBorderColorRight};
    int styles[4];
    float sideWidths[4];
    uint32_t colors[4];
    for (int i = 0; i < 4; ++i) {
        styles[i] = static_cast<int>(kSolidStyle);
        sideWidths[i] = 0.0f;
        colors[i] = base;
        // A side without a positive width keeps the solid style, zero width and base colour set
        // above, so its properties are never read and no theme is applied.
        if (!(widths[i] > 0.0f)) continue;
        sideWidths[i] = widths[i];
        const PropertyValue style = view.getProperty(styleNames[i]);
        // A style that is unset or not a symbol leaves the side solid.
        if (style.isSymbol()) styles[i] = static_cast<int>(style.asUnsignedInt());
        const PropertyValue color = view.getProperty(colorNames[i]);
        colors[i] = themedColor(
            list, color.isNumber() ? view.getColor(colorNames[i], PropertyValue::Unset) : base);
    }
    const float opacity = numberOr(view, sym::kFillOpacity, 1.0f);
    drawBorder(canvas, styles, rect, sideWidths, colors, opacity, rx, ry);
}

// The mapping runs in double precision and is narrowed to float only at the end.
Point transformPointF(const Point& point, const GenericMatrix33<double>& matrix) {
    const auto p = matrix.transformPoint(point.x, point.y, 1.0);
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

// Position and size are rounded separately, so the far edge is not rounded as such: x 0.4 with
// width 1.4 gives 0 and 1, an edge at 1, though 1.8 alone would round to 2.
Rectangle roundRect(const Rectangle& rect) {
    return {std::round(rect.x), std::round(rect.y), std::round(rect.width),
            std::round(rect.height)};
}

// Reads only the first column, so the answer suits matrices of quarter turns with an equal scale
// on both axes. With m00 = 0 and m10 = -2 the factor is 2.
double transformScale(const GenericMatrix33<double>& matrix) {
    const double a = std::fabs(matrix.m00);
    return a < 1e-4 ? std::fabs(matrix.m10) : a;
}

// A quarter turn exchanges the axes: 30 by 10 with m00 = 0 and m10 = 2 becomes 20 by 60.
std::pair<double, double> scaleSizeByTransform(double width, double height,
                                               const GenericMatrix33<double>& matrix) {
    const double a = std::fabs(matrix.m00);
    if (a < 1e-4) {
        const double turned = std::fabs(matrix.m10);
        return {height * turned, width * turned};
    }
    return {width * a, height * a};
}

// The argument is already a square, hence the factor is applied twice: 9 (a distance of 3) at
// scale 2 gives 36 (a distance of 6).
double scaleLength(double length, const GenericMatrix33<double>& matrix) {
    const double s = transformScale(matrix);
    return length * s * s;
}

// The arccosine yields 0 to 180 only, so the direction of the turn is lost: quarter turns either
// way both give 90.
int rotationDegrees(const GenericMatrix33<double>& matrix) {
    // A first entry slightly above 1 through rounding would make acos return NaN, which cannot be
    // cast to int.
    const double c = std::clamp(matrix.m00, -1.0, 1.0);
    return static_cast<int>(std::round(std::acos(c) * 180.0 / M_PI));
}

// The result tells the caller whether the canvas transform was changed. A picture of 200 by 100
// drawn at 100 by 100 scales the canvas by 0.5 and 1.
bool scaleToDrawnSize(const std::pair<float, float>& pictureSize,
                      const std::pair<float, float>& drawnSize, __AbstractCanvas& canvas) {
    const auto [pw, ph] = pictureSize;
    const auto [dw, dh] = drawnSize;
    // Guards the divisions below; NaN picture sizes are turned away here as well.
    if (!(pw > 0.0f) || !(ph > 0.0f)) return false;
    if (std::fabs(pw - dw) < 1e-4f && std::fabs(ph - dh) < 1e-4f) return false;
    canvas.scale(dw / pw, dh / ph);
    return true;
}

namespace {

// The factor that makes a device extent whole: 1 when it is within 1e-4 of a whole number.
// An extent below half a pixel becomes one pixel rather than none, so the canvas never
// collapses.
double pixelSnapFactor(double extent) {
    // An extent of 0 leaves here with factor 1, so the division at the end never has a zero
    // divisor.
    if (std::fabs(extent - std::round(extent)) < 1e-4) return 1.0;
    // The small nudge lifts values just under a half: 2.49995 becomes 3 instead of 2. An extent of
    // 10.4 becomes 10, a factor of about 0.96.
    double whole = std::round(extent + 1e-4);
    // The replacement keeps the sign of the extent, so the factor stays positive and the canvas is
    // not mirrored: 0.3 and -0.3 both give about 3.33.
    if (whole == 0.0) whole = extent > 0.0 ? 1.0 : -1.0;
    return whole / extent;
}

}  // namespace

// Each axis gets its own factor, so the aspect ratio can change slightly. Under a quarter turn m00
// and m11 are 0, both factors are 1 and nothing happens.
void snapScaleToPixels(const std::pair<float, float>& scale, __AbstractCanvas& canvas) {
    const GenericMatrix33<double> m = canvas.matrix();
    if (m.m20 != 0.0 || m.m21 != 0.0) return;
    const double fx = pixelSnapFactor(scale.first * m.m00);
    const double fy = pixelSnapFactor(scale.second * m.m11);
    if (fx == 1.0 && fy == 1.0) return;
    canvas.scale(static_cast<float>(fx), static_cast<float>(fy));
}

int borderStyleIndex(qzsdk::SymbolID style) {
    // The position in this table is the returned index, so the order is part of the contract and
    // the loop bound must match its length.
    static constexpr qzsdk::SymbolID kStyles[] = {
        qzSymbol("solid"),      qzSymbol("double"),    qzSymbol("dashed"), qzSymbol("dotted"),
        qzSymbol("inset"),      qzSymbol("outset"),    qzSymbol("ridge"),  qzSymbol("groove"),
        qzSymbol("thick_thin"), qzSymbol("thin_thick")};
    for (int i = 0; i < 10; ++i) {
        if (kStyles[i] == style) return i;
    }
    // An unknown symbol shares index 0 with solid; callers that need to tell them apart must check
    // the symbol first.
    return 0;
}

// Resolves the stored edges to lengths, removes split sides and leaves styles, colours and radii
// to drawBorderBox.
void BoxModel::drawBorders(const BoxModel& box, __AbstractCanvas& canvas, const Rectangle& rect,
                           uint32_t splitSides, uint32_t overrideColor, bool hasOverride) {
    const RenderPropertyList* list = box.getPropertyList().get();
    if (list == nullptr || !box.hasBorders()) return;
    // Only a box with no extent in either direction is skipped; one with zero height but some
    // width still gets its borders.
    if (!(rect.width > 0.0f) && !(rect.height > 0.0f)) return;
    // Widths in the order top, left, bottom, right, against a reference of 100.
    const MeasureContext measure(list, 100.0f);
    const BoxEdges& edges = box.border();
    // Translates the local side order into BoxEdges indices, so the widths stay right whatever
    // numbers those constants have.
    const int edgeOf[4] = {BoxEdges::kTop, BoxEdges::kLeft, BoxEdges::kBottom, BoxEdges::kRight};
    float widths[4];
    for (int i = 0; i < 4; ++i) {
        widths[i] = edges.isSet(edgeOf[i]) ? resolveLength(edges.getNumber(edgeOf[i]),
                                                           edges.getUnit(edgeOf[i]), measure)
                                           : 0.0f;
    }
    CornerMask square;
    if (splitSides != 0 && !spanning(list)) {
        for (int i = 0; i < 4; ++i) {
            if ((splitSides & kSplitBit[i]) == 0) continue;
            widths[i] = 0.0f;
            // The bit four places higher asks for square corners at the cut. With splitSides 0x44
            // the top border goes and both top corners become square; with 0x4 alone the border
            // goes but the radii stay.
            if ((splitSides & (kSplitBit[i] << 4)) != 0) {
                square.square[kSideCorners[i][0]] = true;
                square.square[kSideCorners[i][1]] = true;
            }
        }
    }
    drawBorderBox(canvas, widths, list, box.getQuarterTurns(), rect, &square, overrideColor,
                  hasOverride);
}

// Weight and offset are both resolved against the width context; the height context is unused.
void BoxModel::drawOutline(const BoxModel& box, __AbstractCanvas& canvas, const Rectangle& rect,
                           const MeasureContext& widthMeasure, const MeasureContext&,
                           uint32_t splitSides) {
    const RenderPropertyList* list = box.getPropertyList().get();
    if (list == nullptr) return;
    const OrientedPropertyList view(list, box.getQuarterTurns());
    const PropertyValue style = view.getProperty(kOutlineStyle);
    // An unset style is not a symbol, so a box without outline_style ends here as well.
    if (!style.isSymbol() || style.asUnsignedInt() == kBoxPaintingNoneStyle) return;
    const float w = asMeasure(view.getProperty(kOutlineWeight), widthMeasure);
    const PropertyValue colorValue = view.getProperty(kOutlineColor);
    const uint32_t color = themedColor(
        list, colorValue.isNumber() ? view.getColor(kOutlineColor, PropertyValue::Unset) : 0u);
    // The alpha is tested after the theme has had its say, since that is the colour that would be
    // drawn. A missing outline_color enters as 0, which is fully transparent.
    if (!(w > 0.0f) || (color >> 24) == 0) return;
    // The rectangle grows by weight plus offset on each side: weight 2 and offset 3 turn 10, 10,
    // 100 by 50 into 5, 5, 110 by 60.
    const float m = w + asMeasure(view.getProperty(kOutlineOffset), widthMeasure);
    const Rectangle outer{rect.x - m, rect.y - m, rect.width + 2 * m, rect.height + 2 * m};
    const int s = static_cast<int>(style.asUnsignedInt());
    const int styles[4] = {s, s, s, s};
    float widths[4] = {w, w, w, w};
    if (!spanning(list)) {
        for (int i = 0; i < 4; ++i) {
            // Split sides lose only their width; the outer rectangle keeps its size, so the
            // remaining sides do not move.
            if ((splitSides & kSplitBit[i]) != 0) widths[i] = 0.0f;
        }
    }
    const uint32_t colors[4] = {color, color, color, color};
    // The outline has square corners even when the box itself is rounded.
    const float radii[4] = {0, 0, 0, 0};
    drawBorder(canvas, styles, outer, widths, colors, numberOr(view, sym::kFillOpacity, 1.0f),
               radii, radii);
}

}  // namespace qz
