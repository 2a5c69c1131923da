// The font traits a style asks for, read from its render property list.
#include "qz/fonts/FontTraits.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/StyleSymbols.h"

namespace qz::fontaccess {

using qzsdk::PropertyValue;

// Reads weight, style and stretch through an oriented view and hands them to
// traitsFromStyleValues. An unset property stays an empty optional, so it remains distinct from a
// given value; a null list gives default traits.
FontTraits traitsFromStyle(const RenderPropertyList* list) {
    if (list == nullptr) return FontTraits();
    const OrientedPropertyList view(list);
    std::optional<StyleWeight> weight;
    std::optional<SymbolID> style;
    std::optional<SymbolID> stretch;
    const PropertyValue w = view.getProperty(sym::kFontWeight);
    if (!w.isUnset()) {
        StyleWeight sw;
        // The flag records which member is filled: symbol for a named weight, number for a numeric
        // one. Readers must check it first.
        sw.isSymbol = w.isSymbol();
        if (sw.isSymbol) {
            sw.symbol = w.getPayload();
        } else {
            sw.number = w.asInt();
        }
        weight = sw;
    }
    const PropertyValue s = view.getProperty(sym::kFontStyle);
    if (!s.isUnset()) style = s.getPayload();
    const PropertyValue st = view.getProperty(sym::kFontStretch);
    if (!st.isUnset()) stretch = st.getPayload();
    return traitsFromStyleValues(weight, style, stretch);
}

}  // namespace qz::fontaccess
