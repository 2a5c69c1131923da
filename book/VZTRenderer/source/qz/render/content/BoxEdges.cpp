// Box sides read from properties, kept with their units, and resolved to pixels.
#include "qz/render/content/BoxEdges.h"

#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/StyleSymbols.h"

namespace qz {

using qzsdk::PropertyValue;

namespace {

// The unit byte of a length kind's unit code that is stored with its number; 0 for the
// units that are turned into pixels when read.
constexpr unsigned char kStoredUnit[13] = {
    BoxEdges::kSet | BoxEdges::kPixels,      // px
    0,                                       // pt: converted
    BoxEdges::kSet | BoxEdges::kPercent,     // percent
    BoxEdges::kSet | BoxEdges::kEm,          // em
    BoxEdges::kSet | BoxEdges::kEx,          // ex
    BoxEdges::kSet | BoxEdges::kLineHeight,  // lh
    BoxEdges::kSet | BoxEdges::kGridLines,   // grid lines
    BoxEdges::kSet | BoxEdges::kRem,         // rem
    BoxEdges::kSet | BoxEdges::kCh,          // ch
    0,
    0,
    0,
    0,  // viewport units: converted
};

// The view width or height read through the view, cut to a whole number.
bool viewDimension(OrientedPropertyList const& view, qzsdk::PropertyName name, float& out) {
    // An unset dimension returns false and leaves out untouched, so the caller must check the
    // result before using the number.
    const PropertyValue v = view.getProperty(name);
    if (v.isUnset()) return false;
    // Cut toward zero; asInt saturates values beyond the integers and gives 0 for NaN.
    out = v.isFloat() ? static_cast<float>(v.asInt()) : v.asFloat();
    return true;
}

// Keeps thin sides visible when scaling down. Sides above 2 pixels scale but stop at 2, sides from
// 0 to 2 keep their size at any scale, and negative ones scale freely. At scale 0.5, 10 gives 5, 3
// gives 2, 1.5 stays 1.5 and -4 gives -2.
float scaledSide(float resolved, float scale) {
    const float c = resolved * scale;
    if (resolved > 2.0f) return c < 2.0f ? 2.0f : c;
    if (resolved >= 0.0f) return resolved;
    return c;
}

}  // namespace

// Tests the whole unit byte, not just kSet as storedOrZero does, and converts nothing: a side of
// 50 percent gives 50.
float BoxEdges::getRawSide(int side) const {
    return units_[side & 3] != 0 ? numbers_[side & 3] : 0.0f;
}

// The old units are dropped, so sides kept in percent or em must be resolved first: a top of 10
// percent moved by 5 would become 15 pixels. An unset side counts as 0 and ends up set.
void BoxEdges::offsetTopLeft(float dx, float dy) {
    const float top = getRawSide(kTop) + dy;
    const float left = getRawSide(kLeft) + dx;
    setSide(kTop, top, kSet | kPixels);
    setSide(kLeft, left, kSet | kPixels);
}

void BoxEdges::resolveScaled(MeasureContext const& horizontal, MeasureContext const& vertical,
                             float horizontalScale, float verticalScale) {
    if (!isSet(kTop) && !isSet(kRight) && !isSet(kBottom) && !isSet(kLeft)) return;
    for (int side = 0; side < 4; ++side) {
        // Auto sides lack kSet, so they are skipped here and stay auto.
        if (!isSet(side)) continue;
        const bool across = side == kTop || side == kBottom;
        const float r = resolveLength(numbers_[side], units_[side], across ? vertical : horizontal);
        // The pixel result replaces the original number and unit, so the side can't be resolved
        // again later against another reference length.
        setSide(side, scaledSide(r, across ? verticalScale : horizontalScale), kSet | kPixels);
    }
}

void BoxEdges::resolveUniformScaled(MeasureContext const& horizontal,
                                    MeasureContext const& vertical, float scale) {
    resolveScaled(horizontal, vertical, scale, scale);
}

// Sides that resolve to 10 and 20 under a reference length of 300 leave 270. The result is not
// clamped, so wide sides can make it negative. An auto side is not set and therefore gives Unset.
PropertyValue BoxEdges::remainingWidth(MeasureContext const& context) const {
    if (!isSet(kRight) || !isSet(kLeft)) return PropertyValue::Unset;
    const float rest =
        context.getReferenceLength() - (resolveLength(numbers_[kRight], units_[kRight], context) +
                                        resolveLength(numbers_[kLeft], units_[kLeft], context));
    return PropertyValue::fromFloat(rest, PropertyValue::px);
}

// Follows the same rule as remainingWidth, with both sides resolved against the one context given.
PropertyValue BoxEdges::remainingHeight(MeasureContext const& context) const {
    if (!isSet(kBottom) || !isSet(kTop)) return PropertyValue::Unset;
    const float rest =
        context.getReferenceLength() - (resolveLength(numbers_[kBottom], units_[kBottom], context) +
                                        resolveLength(numbers_[kTop], units_[kTop], context));
    return PropertyValue::fromFloat(rest, PropertyValue::px);
}

// Sorts the value by kind: relative units are stored for later, points and viewport units become
// pixels now because the view that holds their dpi and size is at hand, and values that are no
// length clear the side.
void BoxEdges::readSide(int side, OrientedPropertyList const& view, qzsdk::PropertyName name,
                        PropertyValue const& fallback) {
    const PropertyValue v = view.getProperty(name, fallback);
    const uint32_t kind = v.getKind();
    if (kind == PropertyValue::kUnset) return;
    if (kind == PropertyValue::kSymbol) {
        // Auto is stored without kSet, so isSet is false while getUnit still shows it. Any other
        // symbol clears the side.
        setSide(side, 0.0f, v.getPayload() == sym::kAuto ? kAuto : 0);
        return;
    }
    // The low byte of the kind is the unit code and indexes kStoredUnit, which has 13 entries, so
    // the range check has to come before the lookup.
    const uint32_t unit = kind & 0xFF;
    // Integer grid lines are no length here.
    if (!v.isNumber() || unit > 12 || kind == (PropertyValue::kIntegerBit | 6)) {
        setSide(side, 0.0f, 0);
        return;
    }
    const float n = v.asFloat();
    // kPixels is itself 0; the kSet bit in the px entry is what tells it apart from the units that
    // need converting.
    if (kStoredUnit[unit] != 0) {
        setSide(side, n, kStoredUnit[unit]);
        return;
    }
    // A point is 1/72 inch, so 3 points at 160 dpi give 480 / 72, about 6.67 pixels.
    if (unit == 1) {
        const float dpi = static_cast<float>(view.getDpi());
        setSide(side, static_cast<float>(static_cast<double>(n * dpi) * (1.0 / 72.0)),
                kSet | kPixels);
        return;
    }
    float w = 0;
    float h = 0;
    const bool hasW = viewDimension(view, sym::kViewWidth, w);
    const bool hasH = viewDimension(view, sym::kViewHeight, h);
    // Unit 9 needs only the width and unit 10 only the height; 11 and 12 compare the two and need
    // both.
    const bool needsW = unit != 10;
    const bool needsH = unit != 9;
    if ((needsW && !hasW) || (needsH && !hasH)) {
        // Only the unit byte is cleared. The old number stays behind, but getRawSide and the
        // stored-side getters return 0 for it.
        units_[side & 3] = 0;
        return;
    }
    float base = 0;
    switch (unit) {
        case 9:
            base = w;
            break;
        case 10:
            base = h;
            break;
        case 11:
            base = w < h ? w : h;
            break;
        default:
            base = w > h ? w : h;
    }
    // In a 600 by 800 view, 5 of unit 11 takes the smaller dimension and gives 30 pixels; 5 of
    // unit 12 takes the larger and gives 40.
    setSide(side, n * base / 100.0f, kSet | kPixels);
}

// The names come as top, left, bottom, right, while the side indices run top, right, bottom, left.
// Passing names in index order would swap left and right.
void BoxEdges::readFromProperties(BoxEdges& box, OrientedPropertyList const& view,
                                  qzsdk::PropertyName top, qzsdk::PropertyName left,
                                  qzsdk::PropertyName bottom, qzsdk::PropertyName right,
                                  PropertyValue const& fallback) {
    box.readSide(kLeft, view, left, fallback);
    box.readSide(kRight, view, right, fallback);
    box.readSide(kBottom, view, bottom, fallback);
    box.readSide(kTop, view, top, fallback);
}

void BoxEdges::readFromProperties(BoxEdges& box, const RenderPropertyList* const& list,
                                  int quarterTurns, qzsdk::PropertyName top,
                                  qzsdk::PropertyName left, qzsdk::PropertyName bottom,
                                  qzsdk::PropertyName right, PropertyValue const& fallback) {
    readFromProperties(box, OrientedPropertyList(list, quarterTurns), top, left, bottom, right,
                       fallback);
}

// This and the three methods below pass the unit byte on whole, without checking isSet, so
// resolveLength decides what an unset or auto side gives.
float BoxEdges::resolveTop(MeasureContext const& context) const {
    return resolveLength(numbers_[kTop], units_[kTop], context);
}

float BoxEdges::resolveRight(MeasureContext const& context) const {
    return resolveLength(numbers_[kRight], units_[kRight], context);
}

float BoxEdges::resolveBottom(MeasureContext const& context) const {
    return resolveLength(numbers_[kBottom], units_[kBottom], context);
}

float BoxEdges::resolveLeft(MeasureContext const& context) const {
    return resolveLength(numbers_[kLeft], units_[kLeft], context);
}

// The mapped side goes to storedOrZero, which does not mask its index, so the mapping must yield 0
// to 3.
float BoxEdges::getLogicalSide(int side, int quarterTurns) const {
    return storedOrZero(QuarterTurns(quarterTurns).toPhysicalSide(side));
}

// Replaces whatever unit the physical side had and marks it set, even for a value of 0.
void BoxEdges::setLogicalSide(int side, int quarterTurns, float value) {
    setSide(QuarterTurns(quarterTurns).toPhysicalSide(side), value, kSet | kPixels);
}

}  // namespace qz
