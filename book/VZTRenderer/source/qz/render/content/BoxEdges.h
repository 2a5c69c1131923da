// The four side lengths of a box (margins, paddings, border widths, position offsets), kept
// with their units until layout knows the reference length.
#pragma once

#include <cstdint>

#include "qzsdk/PropertyValue.h"

namespace qz {

class MeasureContext;
class OrientedPropertyList;
class RenderPropertyList;

class BoxEdges {
  public:
    // Side indices.
    static constexpr int kTop = 0;
    static constexpr int kRight = 1;
    static constexpr int kBottom = 2;
    static constexpr int kLeft = 3;

    // Unit byte: bit 7 the side is set, bit 6 the side is auto, bits 0-3 the unit.
    static constexpr unsigned char kSet = 0x80;
    static constexpr unsigned char kAuto = 0x40;
    static constexpr unsigned char kUnitMask = 0x0F;
    enum Unit : unsigned char {
        kPixels = 0,
        kPercent = 1,
        kEm = 2,
        kRem = 3,
        kLineHeight = 4,
        kEx = 5,
        kCh = 6,
        kGridLines = 7,
    };

    BoxEdges() = default;

    float getNumber(int side) const { return numbers_[side & 3]; }
    unsigned char getUnit(int side) const { return units_[side & 3]; }
    void setSide(int side, float number, unsigned char unit) {
        numbers_[side & 3] = number;
        units_[side & 3] = unit;
    }
    bool isSet(int side) const { return (units_[side & 3] & kSet) != 0; }

    // The stored number when the side's unit byte is non-zero (auto included), else 0.
    float getRawSide(int side) const;
    // Top becomes its raw number + dy, left its raw number + dx, both absolute pixels.
    void offsetTopLeft(float dx, float dy);
    // Every set side resolved to pixels and scaled: top and bottom with the vertical context
    // and scale, right and left with the horizontal ones.
    void resolveScaled(MeasureContext const& horizontal, MeasureContext const& vertical,
                       float horizontalScale, float verticalScale);
    void resolveUniformScaled(MeasureContext const& horizontal, MeasureContext const& vertical,
                              float scale);
    // The reference length less the two sides, as a pixel value, when both are set; else unset.
    qzsdk::PropertyValue remainingWidth(MeasureContext const& context) const;
    qzsdk::PropertyValue remainingHeight(MeasureContext const& context) const;

    // Reads the four sides from properties named in the order top, left, bottom, right,
    // through the view; an unset value (the default included) leaves its side as it was.
    static void readFromProperties(BoxEdges& box, OrientedPropertyList const& view,
                                   qzsdk::PropertyName top, qzsdk::PropertyName left,
                                   qzsdk::PropertyName bottom, qzsdk::PropertyName right,
                                   qzsdk::PropertyValue const& fallback);
    static void readFromProperties(BoxEdges& box, const RenderPropertyList* const& list,
                                   int quarterTurns, qzsdk::PropertyName top,
                                   qzsdk::PropertyName left, qzsdk::PropertyName bottom,
                                   qzsdk::PropertyName right, qzsdk::PropertyValue const& fallback);
    // One side from one property read through the view.
    void readSide(int side, OrientedPropertyList const& view, qzsdk::PropertyName name,
                  qzsdk::PropertyValue const& fallback);

    // One side resolved under the context (the unit rule of resolveLength).
    float resolveTop(MeasureContext const& context) const;
    float resolveRight(MeasureContext const& context) const;
    float resolveBottom(MeasureContext const& context) const;
    float resolveLeft(MeasureContext const& context) const;
    // The stored number of a side, 0 when the side is not set.
    float getTop() const { return storedOrZero(kTop); }
    float getRight() const { return storedOrZero(kRight); }
    float getBottom() const { return storedOrZero(kBottom); }
    float getLeft() const { return storedOrZero(kLeft); }
    // Right + left and top + bottom of the stored numbers.
    float getHorizontalSides() const { return getRight() + getLeft(); }
    float getVerticalSides() const { return getTop() + getBottom(); }
    // A logical side (0-3) under a number of quarter turns, read or stored as absolute pixels
    // on the physical side it maps to; "after" is the logical bottom.
    float getLogicalSide(int side, int quarterTurns) const;
    float getLogicalAfter(int quarterTurns) const { return getLogicalSide(kBottom, quarterTurns); }
    void setLogicalSide(int side, int quarterTurns, float value);
    void setLogicalAfter(int quarterTurns, float value) {
        setLogicalSide(kBottom, quarterTurns, value);
    }

    bool operator==(BoxEdges const&) const = default;

  private:
    float storedOrZero(int side) const { return isSet(side) ? numbers_[side] : 0.0f; }

    float numbers_[4] = {0, 0, 0, 0};
    unsigned char units_[4] = {0, 0, 0, 0};
};

}  // namespace qz
