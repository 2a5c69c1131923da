// The float queries of the paragraph layout: float flags, floating structures and breakable
// floats.
#include "qz/render/text/FloatLayout.h"

#include "model/Structure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

uint32_t FloatLayout::floatFlags(const qzsdk::__PropertyList& list) {
    const qzsdk::PropertyValue v = list.getProperty(qzsdk::qzSymbol("float"));
    if (!v.isInteger()) return 0;
    return v.asUnsignedInt();
}

bool FloatLayout::isFloatStructure(qzsdk::IStructure& structure) {
    const std::shared_ptr<qzsdk::__PropertyList>& list = structure.getPropertyList();
    return list && isFloat(floatFlags(*list));
}

bool FloatLayout::isBreakableFloat(const qzsdk::__PropertyList& list) {
    if (floatFlags(list) == 0) return false;
    const qzsdk::PropertyValue inside = list.getProperty(qzsdk::qzSymbol("break_inside"));
    return inside.isSymbol() && inside.getPayload() == qzsdk::qzSymbol("auto");
}

bool FloatLayout::isBreakableFloat(const RenderPropertyList& style) {
    for (const RenderPropertyList* list = &style; list != nullptr; list = list->getParent().get()) {
        if (list->getProperties() && isBreakableFloat(*list->getProperties())) return true;
    }
    return false;
}

}  // namespace qz
