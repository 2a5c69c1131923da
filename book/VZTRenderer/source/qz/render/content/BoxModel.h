// The box model of a container: margin, padding, user-margin and border-width edges, the four
// border styles, the fill opacity, and the quarter turns that map its logical sides.
#pragma once

#include <cstdint>
#include <memory>

#include "qz/render/content/BoxEdges.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

class __AbstractCanvas;
class MeasureContext;
class OrientedPropertyList;
class RenderPropertyList;
struct Rectangle;

class BoxModel {
  public:
    // Border style order: top, left, bottom, right.
    static constexpr int kStyleTop = 0;
    static constexpr int kStyleLeft = 1;
    static constexpr int kStyleBottom = 2;
    static constexpr int kStyleRight = 3;

    BoxModel() = default;

    // Re-reads margins, paddings, border weights and styles and the fill opacity.
    void readFromProperties(const OrientedPropertyList& view, int quarterTurns);

    BoxEdges& margin() { return margin_; }
    BoxEdges& padding() { return padding_; }
    BoxEdges& border() { return border_; }
    const BoxEdges& margin() const { return margin_; }
    const BoxEdges& padding() const { return padding_; }
    const BoxEdges& border() const { return border_; }

    // The user margins, read once from the user-margin percentage properties of the list
    // given to readFromProperties; cleared by clearUserMargins.
    const BoxEdges& getUserMargins() const;
    BoxEdges& mutableUserMargins();
    void clearUserMargins() { userMarginsComputed_ = false; }
    bool hasUserMargins() const;

    qzsdk::SymbolID getBorderStyle(int index) const { return styles_[index & 3]; }
    void setBorderStyle(int index, qzsdk::SymbolID style);
    bool hasBorders() const { return hasBorders_; }
    // True when no side is dashed or dotted.
    bool hasContinuousBorders() const;
    // Stores a pixel width in the side the border-weight symbol names; any other symbol is
    // logged and changes nothing.
    void setBorderWeight(qzsdk::PropertyName weightSymbol, float value);

    // -1 until read.
    float getFillOpacity() const { return fillOpacity_; }
    void setFillOpacity(float opacity) { fillOpacity_ = opacity; }

    // The quarter turns of every edge set (the container's writing turns).
    int getQuarterTurns() const { return quarterTurns_; }
    void setQuarterTurns(int turns) { quarterTurns_ = turns & 3; }

    const std::shared_ptr<const RenderPropertyList>& getPropertyList() const { return list_; }

    // Draws the four borders over the rectangle by style, width and colour. A side whose bit
    // is set in splitSides (BoxEdges side order) is left out unless draw_spanning_borders is
    // set; a set override colour replaces every side's colour.
    static void drawBorders(const BoxModel& box, __AbstractCanvas& canvas, const Rectangle& rect,
                            uint32_t splitSides, uint32_t overrideColor, bool hasOverride);
    // Draws the outline around the rectangle unless outline_style is none: outline_weight and
    // outline_offset resolved against the two contexts, outline_color.
    static void drawOutline(const BoxModel& box, __AbstractCanvas& canvas, const Rectangle& rect,
                            const MeasureContext& widthMeasure, const MeasureContext& heightMeasure,
                            uint32_t splitSides);

  private:
    BoxEdges margin_;
    BoxEdges padding_;
    mutable BoxEdges userMargins_;
    BoxEdges border_;
    qzsdk::SymbolID styles_[4] = {qzsdk::qzSymbol("none"), qzsdk::qzSymbol("none"),
                                  qzsdk::qzSymbol("none"), qzsdk::qzSymbol("none")};
    bool hasBorders_ = false;
    std::shared_ptr<const RenderPropertyList> list_;
    float fillOpacity_ = -1.0f;
    int quarterTurns_ = 0;
    mutable bool userMarginsComputed_ = false;
};

}  // namespace qz
