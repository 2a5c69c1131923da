// Box fills, borders and outlines of a container, drawn with the canvas's border drawing.
#include "qz/render/content/BoxPainting.h"

#include <algorithm>

#include "qz/graphics/BorderDrawing.h"
#include "qz/graphics/Canvas.h"
#include "qz/graphics/Geometry.h"
#include "qz/render/content/BoxModel.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/StyleSymbols.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

constexpr qzsdk::SymbolID kNoneStyle = qzSymbol("none");
constexpr qzsdk::PropertyName kDrawSpanningBorders = qzSymbol("draw_spanning_borders");
constexpr qzsdk::PropertyName kOutlineStyle = qzSymbol("outline_style");
constexpr qzsdk::PropertyName kOutlineWeight = qzSymbol("outline_weight");
constexpr qzsdk::PropertyName kOutlineColor = qzSymbol("outline_color");
constexpr qzsdk::PropertyName kOutlineOffset = qzSymbol("outline_offset");
constexpr uint32_t kBlack = 0xFF000000u;

// BoxEdges order (top, right, bottom, left) to border drawing order (top, left, bottom, right).
constexpr int kEdgeOfDrawSide[4] = {0, 3, 2, 1};

bool spanning(const OrientedPropertyList& view) {
    const PropertyValue v = view.getProperty(kDrawSpanningBorders);
    return !v.isUnset() && v.asBool();
}

float fillOpacity(const OrientedPropertyList& view) {
    const PropertyValue v = view.getProperty(sym::kFillOpacity);
    if (!v.isNumber()) return 1.0f;
    return std::min(v.asFloat(), 1.0f);
}

}  // namespace

void drawFill(__AbstractCanvas& canvas, const std::shared_ptr<const RenderPropertyList>& list,
              int orientation, const Rectangle& rect, uint32_t argb,
              const std::optional<CornerMask>&, bool) {
    const float opacity = list ? fillOpacity(OrientedPropertyList(list, orientation)) : 1.0f;
    if (!(opacity > 0.0f)) return;
    canvas.save();
    canvas.newPath();
    canvas.addRectangle(rect.x, rect.y, rect.width, rect.height);
    canvas.setColorWithOpacity(argb, opacity);
    canvas.fill();
    canvas.restore();
}

void BoxModel::drawBorders(const BoxModel& box, __AbstractCanvas& canvas, const Rectangle& rect,
                           uint32_t splitSides, uint32_t overrideColor, bool hasOverride) {
    if (!box.hasBorders()) return;
    const OrientedPropertyList view(box.getPropertyList(), 0);
    const bool keepSplitSides = box.getPropertyList() && spanning(view);
    const qzsdk::PropertyName colorNames[4] = {sym::kBorderColorTop, sym::kBorderColorLeft,
                                               sym::kBorderColorBottom, sym::kBorderColorRight};
    int styles[4];
    float widths[4];
    uint32_t colors[4];
    const float radii[4] = {0, 0, 0, 0};
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        const int edge = kEdgeOfDrawSide[i];
        styles[i] = static_cast<int>(box.getBorderStyle(i));
        widths[i] = styles[i] == static_cast<int>(kNoneStyle) ? 0.0f : box.border().getRawSide(edge);
        if (!keepSplitSides && (splitSides & (1u << edge)) != 0) widths[i] = 0.0f;
        colors[i] = hasOverride ? overrideColor
                                : (box.getPropertyList() ? view.getColor(colorNames[i],
                                                                         PropertyValue::Unset)
                                                         : kBlack);
        any = any || widths[i] > 0.0f;
    }
    if (!any) return;
    drawBorder(canvas, styles, rect, widths, colors, 1.0f, radii, radii);
}

void BoxModel::drawOutline(const BoxModel& box, __AbstractCanvas& canvas, const Rectangle& rect,
                           const MeasureContext& widthMeasure, const MeasureContext& heightMeasure,
                           uint32_t) {
    if (!box.getPropertyList()) return;
    const OrientedPropertyList view(box.getPropertyList(), 0);
    const PropertyValue style = view.getProperty(kOutlineStyle);
    if (!style.isSymbol() || style.asUnsignedInt() == kNoneStyle) return;
    const PropertyValue weightValue = view.getProperty(kOutlineWeight);
    const float weight = weightValue.isUnset() ? 1.0f : asMeasure(weightValue, widthMeasure);
    if (!(weight > 0.0f)) return;
    const float offset = asMeasure(view.getProperty(kOutlineOffset), heightMeasure);
    const float grow = offset + weight;
    const Rectangle outer{rect.x - grow, rect.y - grow, rect.width + 2 * grow,
                          rect.height + 2 * grow};
    const int s = static_cast<int>(style.asUnsignedInt());
    const int styles[4] = {s, s, s, s};
    const float widths[4] = {weight, weight, weight, weight};
    const uint32_t c = view.getColor(kOutlineColor, PropertyValue::Unset);
    const uint32_t colors[4] = {c, c, c, c};
    const float radii[4] = {0, 0, 0, 0};
    drawBorder(canvas, styles, outer, widths, colors, 1.0f, radii, radii);
}

}  // namespace qz
