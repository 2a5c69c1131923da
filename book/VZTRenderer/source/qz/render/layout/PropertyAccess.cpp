// Property-lookup shortcuts over unrotated views of render properties.
#include "qz/render/layout/PropertyAccess.h"

#include "qz/render/layout/Container.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

// Matches the four per-side names exactly, so any other border property, even a closely named one,
// answers false and is looked up without the border-style rule.
bool isBorderWeight(qzsdk::PropertyName name) {
    return name == qzsdk::qzSymbol("border_weight_top") ||
           name == qzsdk::qzSymbol("border_weight_left") ||
           name == qzsdk::qzSymbol("border_weight_bottom") ||
           name == qzsdk::qzSymbol("border_weight_right");
}

}  // namespace

OrientedPropertyList getPropertyAccessor(const Container& container) {
    return OrientedPropertyList(container.getPropertyList(), 0);
}

qzsdk::PropertyValue getProperty(const OrientedPropertyList& view, qzsdk::PropertyName name,
                                 const qzsdk::PropertyValue& fallback) {
    // The third argument switches the border-style rule on: with a style of none, a left weight
    // stored as 2 reads 0, not 2 or the fallback.
    return view.getProperty(name, fallback, isBorderWeight(name));
}

}  // namespace qz
