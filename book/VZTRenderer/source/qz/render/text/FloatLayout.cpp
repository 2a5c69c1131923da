// The float queries of the paragraph layout: float flags and breakable floats.
#include "qz/render/text/FloatLayout.h"

#include "qz/render/content/RenderPropertyList.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {
constexpr qzsdk::SymbolID kFloat = qzsdk::qzSymbol("float");
constexpr qzsdk::SymbolID kBreakInside = qzsdk::qzSymbol("break_inside");
constexpr qzsdk::SymbolID kAuto = qzsdk::qzSymbol("auto");
}  // namespace

uint32_t FloatLayout::floatFlags(const qzsdk::__PropertyList& list) {
    const qzsdk::PropertyValue v = list.getProperty(kFloat);
    if (!v.isInteger()) return 0;
    return v.asUnsignedInt();
}

bool FloatLayout::isBreakableFloat(const qzsdk::__PropertyList& list) {
    if (floatFlags(list) == 0) return false;
    const qzsdk::PropertyValue inside = list.getProperty(kBreakInside);
    return inside.isSymbol() && inside.getPayload() == kAuto;
}

bool FloatLayout::isBreakableFloat(const RenderPropertyList& style) {
    for (const RenderPropertyList* list = &style; list != nullptr; list = list->getParent().get()) {
        if (list->getProperties() && isBreakableFloat(*list->getProperties())) return true;
    }
    return false;
}

}  // namespace qz
