// Reading a container's box model from its style.
#include "qz/render/content/BoxModel.h"

#include "qz/render/content/ContentLog.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/StyleSymbols.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;

constexpr qzsdk::SymbolID kNoneStyle = qzsdk::qzSymbol("none");
constexpr qzsdk::SymbolID kBoxModelDashed = qzsdk::qzSymbol("dashed");
constexpr qzsdk::SymbolID kBoxModelDotted = qzsdk::qzSymbol("dotted");
constexpr qzsdk::PropertyName kFillColor = qzsdk::qzSymbol("fill_color");
constexpr qzsdk::PropertyName kFillGradient = qzsdk::qzSymbol("fill_gradient");
// The value the format uses for "no user margin".
constexpr float kNoUserMargin = -100.0f;

// A fill colour takes precedence over a gradient, and with neither the box is fully transparent.
float readFillOpacity(const OrientedPropertyList& view) {
    if (view.hasProperty(kFillColor, true)) {
        const PropertyValue v = view.getProperty(sym::kFillOpacity);
        if (!v.isNumber()) return 1.0f;
        float o = v.asFloat();
        // Values above 1 are taken as percentages: 50 becomes 0.5, while 1 stays 1 and means
        // opaque.
        return o > 1.0f ? o / 100.0f : o;
    }
    if (view.hasProperty(kFillGradient, true)) {
        const PropertyValue g = view.getProperty(kFillGradient);
        // A gradient has no opacity of its own here: it counts as opaque unless it is unset or
        // "none".
        return g.isUnset() || (g.isSymbol() && g.asUnsignedInt() == kNoneStyle) ? 0.0f : 1.0f;
    }
    return 0.0f;
}

}  // namespace

// Rebuilds the model from one view. The list is kept because the user margins are read from it
// later, on first use.
void BoxModel::readFromProperties(const OrientedPropertyList& view, int quarterTurns) {
    list_ = view.getPropertyList();
    setQuarterTurns(quarterTurns);
    // The edges must be reset first: reading an unset property leaves its side alone, so values
    // from an earlier style would survive.
    margin_ = BoxEdges();
    padding_ = BoxEdges();
    border_ = BoxEdges();
    BoxEdges::readFromProperties(margin_, view, sym::kMarginTop, sym::kMarginLeft,
                                 sym::kMarginBottom, sym::kMarginRight, PropertyValue::Unset);
    BoxEdges::readFromProperties(padding_, view, sym::kPaddingTop, sym::kPaddingLeft,
                                 sym::kPaddingBottom, sym::kPaddingRight, PropertyValue::Unset);
    // A border drawn without a weight of its own is 3 points wide.
    BoxEdges::readFromProperties(border_, view, sym::kBorderWeightTop, sym::kBorderWeightLeft,
                                 sym::kBorderWeightBottom, sym::kBorderWeightRight,
                                 PropertyValue::fromFloat(3.0f, PropertyValue::point));
    // Both arrays run top, left, bottom, right and must stay in step. Index 1 is therefore the
    // left border in styles_, not BoxEdges::kRight.
    const qzsdk::PropertyName styleNames[4] = {sym::kBorderStyleTop, sym::kBorderStyleLeft,
                                               sym::kBorderStyleBottom, sym::kBorderStyleRight};
    const qzsdk::PropertyName weightNames[4] = {sym::kBorderWeightTop, sym::kBorderWeightLeft,
                                                sym::kBorderWeightBottom, sym::kBorderWeightRight};
    hasBorders_ = false;
    for (int i = 0; i < 4; ++i) {
        const PropertyValue v = view.getProperty(styleNames[i]);
        setBorderStyle(i, v.isSymbol() ? v.asUnsignedInt() : kNoneStyle);
        // Has to follow the weight reading above, whose 3 point fallback would otherwise give
        // width to a border that isn't drawn. The side stays set, with 0 pixels.
        if (styles_[i] == kNoneStyle) setBorderWeight(weightNames[i], 0.0f);
    }
    fillOpacity_ = readFillOpacity(view);
    // Drops the cached user margins, which may belong to the previous list.
    userMarginsComputed_ = false;
}

void BoxModel::setBorderStyle(int index, qzsdk::SymbolID style) {
    styles_[index & 3] = style;
    hasBorders_ = false;
    // Scans all four styles, so the flag goes off again when the last border becomes "none". While
    // the styles are being read it is final only after the fourth call, since earlier calls still
    // see old entries.
    for (qzsdk::SymbolID s : styles_) hasBorders_ = hasBorders_ || s != kNoneStyle;
}

// Only dashed and dotted break continuity; a box without borders counts as continuous.
bool BoxModel::hasContinuousBorders() const {
    for (qzsdk::SymbolID s : styles_) {
        if (s == kBoxModelDashed || s == kBoxModelDotted) return false;
    }
    return true;
}

// The weight is stored as pixels. A name that is no border weight is logged and changes nothing.
void BoxModel::setBorderWeight(qzsdk::PropertyName weightSymbol, float value) {
    int side = -1;
    switch (weightSymbol) {
        case sym::kBorderWeightTop:
            side = BoxEdges::kTop;
            break;
        case sym::kBorderWeightRight:
            side = BoxEdges::kRight;
            break;
        case sym::kBorderWeightBottom:
            side = BoxEdges::kBottom;
            break;
        case sym::kBorderWeightLeft:
            side = BoxEdges::kLeft;
            break;
        default:
            logContentError("Property is not a border weight\n");
            return;
    }
    border_.setSide(side, value, BoxEdges::kSet | BoxEdges::kPixels);
}

// Reads the margins on the first call and returns the cached copy afterwards, so the call writes
// members although it is const.
const BoxEdges& BoxModel::getUserMargins() const {
    if (userMarginsComputed_) return userMargins_;
    userMargins_ = BoxEdges();
    // Set before the list check, so a model without a list also caches its empty margins.
    userMarginsComputed_ = true;
    if (!list_) return userMargins_;
    // User margins are read with zero turns, whatever the model's own quarter turns. Unlike the
    // border arrays, these names follow the side indices.
    const OrientedPropertyList view(list_, 0);
    const qzsdk::PropertyName names[4] = {sym::kUserMarginTop, sym::kUserMarginRight,
                                          sym::kUserMarginBottom, sym::kUserMarginLeft};
    for (int side = 0; side < 4; ++side) {
        const PropertyValue v = view.getProperty(names[side]);
        if (!v.isNumber() || v.asFloat() == kNoUserMargin) continue;
        // The number is kept as a percentage whatever unit it came with: 5 means 5 percent.
        userMargins_.setSide(side, v.asFloat(), BoxEdges::kSet | BoxEdges::kPercent);
    }
    return userMargins_;
}

BoxEdges& BoxModel::mutableUserMargins() {
    // Fills the cache before handing it out; otherwise the next getUserMargins would read the list
    // and overwrite the caller's changes. Those changes last until the next readFromProperties.
    getUserMargins();
    return userMargins_;
}

bool BoxModel::hasUserMargins() const {
    const BoxEdges& u = getUserMargins();
    for (int side = 0; side < 4; ++side) {
        // A margin of 0 counts too, since only the set bit is tested.
        if (u.isSet(side)) return true;
    }
    return false;
}

}  // namespace qz
