// Reading a custom decoration's style from its property list.
#include "qz/render/resources/DecorationItems.h"

#include "qz/graphics/Color.h"
#include "qz/render/resources/StyleStorage.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

// A colour property as 0xAARRGGBB (opaque when the value has no alpha byte); 0 when unset.
uint32_t decorationStyleColor(const qzsdk::__PropertyList& list, qzsdk::PropertyName name) {
    const qzsdk::PropertyValue v = list.getProperty(name);
    // A missing or non-number value gives 0, which DecorationStyle treats as unset.
    if (!v.isNumber()) return 0;
    // A float is converted by its numeric value, while any other number kind hands over its raw
    // payload bits as the colour word.
    return Color(v.isFloat() ? v.asUnsignedInt() : v.getPayload());
}

// A length falls back to 0 when unset or not a number, so such a border or radius counts as
// absent.
float decorationStyleLength(const qzsdk::__PropertyList& list, qzsdk::PropertyName name) {
    const qzsdk::PropertyValue v = list.getProperty(name);
    return v.isNumber() ? v.asFloat() : 0.0f;
}

}  // namespace

DecorationStyle DecorationStyle::read(const StyleStorage& storage, uint32_t styleId) {
    // An id with no stored list gives the default style, with every field zero.
    const auto list = storage.getStyle(styleId);
    return list ? fromProperties(*list) : DecorationStyle{};
}

DecorationStyle DecorationStyle::fromProperties(const qzsdk::__PropertyList& list) {
    DecorationStyle s;
    s.textColor = decorationStyleColor(list, qzsdk::qzSymbol("text_color"));
    s.backgroundColor = decorationStyleColor(list, qzsdk::qzSymbol("text_background_color"));
    // One bottom edge and one corner stand for the whole frame, because the style holds a single
    // border and radius.
    s.borderColor = decorationStyleColor(list, qzsdk::qzSymbol("border_color_bottom"));
    s.borderWidth = decorationStyleLength(list, qzsdk::qzSymbol("border_weight_bottom"));
    s.cornerRadius = decorationStyleLength(list, qzsdk::qzSymbol("border_radius_bottom_left"));
    return s;
}

}  // namespace qz
