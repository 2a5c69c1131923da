// Resolving style lengths to pixels.
#include "qz/render/content/LengthMeasure.h"

#include <algorithm>
#include <cfloat>

#include "qz/render/content/RunFontInfo.h"
#include "qz/render/content/BoxEdges.h"
#include "qz/render/content/ContentLog.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/StyleSymbols.h"

namespace qz {

using qzsdk::PropertyValue;

namespace {

// Kind codes of the unit of a length value (the low byte of a float or integer kind).
enum UnitCode : uint32_t {
    // These values are compared with the low byte of a value's kind, so they must match the codes
    // used there. kVmax has to stay the highest, because asMeasure rejects units above it.
    kPx = 0,
    kPt = 1,
    kPercent = 2,
    kEm = 3,
    kEx = 4,
    kLh = 5,
    kGridLines = 6,
    kRem = 7,
    kCh = 8,
    kVw = 9,
    kVh = 10,
    kVmin = 11,
    kVmax = 12,
};

// The view width and height of the context's list, when present.
struct ViewSize {
    // The flags tell a missing side from one that is zero, which the smaller and larger side units
    // need.
    bool hasWidth = false;
    bool hasHeight = false;
    float width = 0;
    float height = 0;
};

ViewSize viewSizeOf(const RenderPropertyList* list) {
    ViewSize size;
    // Without a list or its properties both flags stay false, and each view unit then resolves to
    // 0.
    if (list == nullptr || !list->getProperties()) return size;
    const auto& properties = *list->getProperties();
    const PropertyValue w = properties.getProperty(qzsdk::ElementTypeExt{sym::kViewWidth});
    const PropertyValue h = properties.getProperty(qzsdk::ElementTypeExt{sym::kViewHeight});
    if (!w.isUnset()) {
        size.hasWidth = true;
        size.width = w.asFloat();
    }
    if (!h.isUnset()) {
        size.hasHeight = true;
        size.height = h.asFloat();
    }
    return size;
}

// Takes the number as a percentage of a view side: 50 of the width unit in a view 800 wide gives
// 400. A missing side gives 0.
float viewportLength(uint32_t unit, float number, const RenderPropertyList* list) {
    const ViewSize view = viewSizeOf(list);
    switch (unit) {
        case kVw:
            return view.hasWidth ? number * view.width / 100.0f : 0.0f;
        case kVh:
            return view.hasHeight ? number * view.height / 100.0f : 0.0f;
        case kVmin: {
            if (!view.hasWidth && !view.hasHeight) return 0.0f;
            // A missing side stands in as the largest float, so the minimum picks the side that is
            // present.
            const float w = view.hasWidth ? view.width : FLT_MAX;
            const float h = view.hasHeight ? view.height : FLT_MAX;
            return number * std::min(w, h) / 100.0f;
        }
        // Reached for kVmax, as asMeasure passes on just the four view units.
        default: {
            if (!view.hasWidth && !view.hasHeight) return 0.0f;
            const float w = view.hasWidth ? view.width : FLT_MIN;
            const float h = view.hasHeight ? view.height : FLT_MIN;
            return number * std::max(w, h) / 100.0f;
        }
    }
}

// A null result makes the size getters below fall back to their fixed values.
RunFontInfo* fontOf(const RenderPropertyList* list) {
    return list != nullptr ? &list->getFontInfo() : nullptr;
}

}  // namespace

MeasureContext::MeasureContext(std::shared_ptr<const RenderPropertyList> const& list,
                               float referenceLength)
    : referenceLength_(referenceLength), list_(list.get()) {}

MeasureContext::MeasureContext(const RenderPropertyList* list, float referenceLength)
    : referenceLength_(referenceLength), list_(list) {}

float MeasureContext::getEmSize() const {
    RunFontInfo* font = fontOf(list_);
    return font != nullptr ? font->getFontSize() : 12.0f;
}

float MeasureContext::getRemSize() const {
    RunFontInfo* font = fontOf(list_);
    return font != nullptr ? font->getReferenceFontSize() : 12.0f;
}

float MeasureContext::getLineHeight() const {
    RunFontInfo* font = fontOf(list_);
    return font != nullptr ? font->getLineHeight() : 15.6f;
}

float MeasureContext::getExSize() const {
    RunFontInfo* font = fontOf(list_);
    return font != nullptr ? font->getXHeight() : 3.6f;
}

float MeasureContext::getChSize() const {
    RunFontInfo* font = fontOf(list_);
    return font != nullptr ? font->getZeroAdvance() : 3.0f;
}

int MeasureContext::getDpi() const {
    return list_ != nullptr ? list_->getDpi() : 72;
}

float asMeasure(PropertyValue const& value, MeasureContext const& context) {
    const uint32_t kind = value.getKind();
    // An unset value and a float count of grid lines give 0 without a log entry; the integer form
    // of grid lines is excluded below and does get logged.
    if (kind == PropertyValue::kUnset || kind == (PropertyValue::kFloatBit | kGridLines)) {
        return 0.0f;
    }
    const bool number = value.isNumber() && kind != (PropertyValue::kIntegerBit | kGridLines);
    const uint32_t unit = kind & 0xFF;
    // The range check comes before the switch, so its default case can receive nothing but the
    // view units.
    if (!number || unit > kVmax) {
        logContentError("PropertyValue::asMeasure unknown type %d\n", static_cast<int>(kind));
        return 0.0f;
    }
    const float n = value.asFloat();
    switch (unit) {
        case kPx:
            return n;
        case kPt:
            // A point is 1/72 inch, so 12 points at 144 dots per inch give 24 pixels. The product
            // is formed in double and narrowed once.
            return static_cast<float>(static_cast<double>(n) * (1.0 / 72.0) *
                                      static_cast<double>(context.getDpi()));
        case kPercent:
            return context.getReferenceLength() * n / 100.0f;
        case kEm:
            return context.getEmSize() * n;
        case kEx:
            return context.getExSize() * n;
        case kLh:
            return context.getLineHeight() * n;
        case kRem:
            return context.getRemSize() * n;
        case kCh:
            return context.getChSize() * n;
        default:
            return viewportLength(unit, n, context.getPropertyList());
    }
}

float resolveLength(float number, unsigned char unit, MeasureContext const& context) {
    // The automatic flag wins over the set flag, and a side that is automatic or not set takes no
    // length. Both flags are tested before the unit bits are masked out.
    if ((unit & BoxEdges::kAuto) != 0 || (unit & BoxEdges::kSet) == 0) return 0.0f;
    switch (unit & BoxEdges::kUnitMask) {
        case BoxEdges::kPercent:
            return number * context.getReferenceLength() / 100.0f;
        case BoxEdges::kEm:
            return number * context.getEmSize();
        case BoxEdges::kRem:
            return number * context.getRemSize();
        case BoxEdges::kLineHeight:
            return number * context.getLineHeight();
        case BoxEdges::kEx:
            return number * context.getExSize();
        case BoxEdges::kCh:
            return number * context.getChSize();
        default:
            // A unit without a case above is taken as pixels, so the number passes through
            // unchanged.
            return number;
    }
}

void fitLengthsInto(std::vector<qzsdk::PropertyName> const& names, MeasureContext const& context,
                    OrientedPropertyList& view, float available,
                    std::vector<float> const& minimums) {
    // The lengths are all resolved before the first write, because the scale factor needs their
    // complete sum.
    std::vector<float> values;
    values.reserve(names.size());
    float sum = 0.0f;
    for (qzsdk::PropertyName name : names) {
        const float v = asMeasure(view.getProperty(name, PropertyValue::Zero), context);
        values.push_back(v);
        sum += v;
    }
    // Lengths that fit keep their original values and units. A negative available length also
    // changes nothing, and the test for a positive sum keeps the division below defined.
    if (!(sum > available && sum > 0.0f && available >= 0.0f)) return;
    // A short list of minimums counts as none for the names it does not reach.
    for (size_t i = 0; i < names.size(); ++i) {
        // Lengths of 30 and 90 in an available 60 become 15 and 45.
        float scaled = values[i] / sum * available;
        // A raised length is not taken back from the others: with a minimum of 20 for the first,
        // the results are 20 and 45, 65 in all.
        if (i < minimums.size() && scaled < minimums[i]) scaled = minimums[i];
        view.setProperty(names[i], PropertyValue::fromFloat(scaled, PropertyValue::px), true);
    }
}

}  // namespace qz
