// Free helpers that read values out of property lists: inherited and nested lookups, list
// values, hanging punctuation, user margins, shadows and memory estimates.
#include <cfloat>

#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/StyleSymbols.h"
#include "qz/tables/Language.h"

namespace qz {

using qzsdk::PropertyValue;

// Walks from the list up through its parents and stops at the first one that reports the name, so
// the nearest value wins. A null list or a fruitless search gives InvalidSymbol, not Unset, and
// callers must test for that.
PropertyValue getInheritedProperty(std::shared_ptr<qzsdk::__PropertyList> const& list,
                                   qzsdk::PropertyName name) {
    for (const qzsdk::__PropertyList* l = list.get(); l != nullptr;
         l = l->getParentProperties().get()) {
        if (l->hasProperty(name, true)) return l->getProperty(name);
    }
    return PropertyValue::InvalidSymbol;
}

bool getNestedProperty(std::shared_ptr<qzsdk::__PropertyList> const& list,
                       qzsdk::PropertyName outer, qzsdk::PropertyName inner, PropertyValue& out) {
    if (!list) return false;
    const PropertyValue v = list->getProperty(outer);
    if (v.getKind() != PropertyValue::kPropertyList) return false;
    const auto nested = v.asPropertyList();
    if (!nested) return false;
    // From here on the output is overwritten even when the result is false because the inner value
    // is unset; the earlier returns leave it untouched.
    out = nested->getProperty(inner);
    return !out.isUnset();
}

// The result is never a null pointer: an unset property gives an empty vector and a single value a
// vector of one.
std::unique_ptr<std::vector<PropertyValue>> getPropertyValues(OrientedPropertyList const& view,
                                                              qzsdk::PropertyName name) {
    auto values = std::make_unique<std::vector<PropertyValue>>();
    const PropertyValue v = view.getProperty(name);
    if (v.isUnset()) return values;
    const std::vector<PropertyValue>* elements = nullptr;
    // The kind is tested again in the second branch so that a list whose elements cannot be read
    // yields an empty vector, not a vector holding the list itself.
    if (v.getKind() == PropertyValue::kList && v.asList(&elements) && elements != nullptr) {
        *values = *elements;
    } else if (v.getKind() != PropertyValue::kList) {
        values->push_back(v);
    }
    return values;
}

// Edits a copy and replaces the value only after a match, so the value is unchanged when the
// result is false. Only the first match goes: removing 5 from payloads 5, 7, 5 leaves 7, 5. The
// kind of the element is not compared.
bool removeFromListValue(PropertyValue& value, uint32_t payload) {
    std::vector<PropertyValue> elements;
    if (value.getKind() != PropertyValue::kList || !value.asListCopy(elements)) return false;
    for (auto it = elements.begin(); it != elements.end(); ++it) {
        if (it->getPayload() == payload) {
            elements.erase(it);
            value = PropertyValue::fromList(elements);
            return true;
        }
    }
    return false;
}

bool isHangPunctuationEnabled(const RenderPropertyList* list) {
    if (list == nullptr) return false;
    // Building the view from a raw pointer requires the list to be owned by a shared pointer,
    // otherwise this throws. A missing property counts as auto, which leaves the decision to the
    // language.
    const PropertyValue v = OrientedPropertyList(list).getProperty(
        sym::kHangPunctuation, PropertyValue::fromSymbol(sym::kAuto));
    if (v.getKind() == PropertyValue::kBool) return v.asBool();
    if (v.getKind() == PropertyValue::kSymbol && v.getPayload() == sym::kAuto) {
        return list->getLanguage()->getCode() == Language::kJapanese;
    }
    return false;
}

// True only when all four margins equal -100 px; one margin of 0 is enough for false. The Unset
// fallback keeps a missing margin from passing as -100, and a null list also gives false.
bool hasNoUserMargins(std::shared_ptr<qzsdk::__PropertyList> const& list) {
    if (!list) return false;
    const PropertyValue minus100 = PropertyValue::fromFloat(-100.0f, PropertyValue::px);
    for (qzsdk::PropertyName name : {sym::kUserMarginTop, sym::kUserMarginBottom,
                                     sym::kUserMarginLeft, sym::kUserMarginRight}) {
        if (!(list->getPropertyDefault(name, PropertyValue::Unset) == minus100)) return false;
    }
    return true;
}

int estimatePropertyListMemory(const qzsdk::__PropertyList* list) {
    if (list == nullptr) return 232;
    // At most one more than the list's own entries are listed (an id from its style): a
    // list of fewer than 8 entries stays under the 9 that add to the estimate.
    if (list->count() < 8) return 232;
    std::vector<std::pair<qzsdk::PropertyName, PropertyValue>> local;
    list->getLocalProperties(local);
    int bytes = 232;
    // Ten entries give 232 + 2 * 10 * 12 = 472 bytes, while eight still give 232.
    if (local.size() >= 9) bytes += 2 * static_cast<int>(local.size()) * 12;
    return bytes;
}

// Fills every field of the record whatever the result, taking defaults for missing properties or a
// null property list. The result is false when both offsets and the blur are 0.
bool resolveShadow(ShadowRecord& shadow, float referenceLength,
                   const RenderPropertyList* const& list,
                   std::shared_ptr<qzsdk::__PropertyList> const& shadowProperties) {
    const MeasureContext context(list, referenceLength);
    const auto read = [&](qzsdk::PropertyName name, PropertyValue const& fallback) {
        return shadowProperties ? shadowProperties->getPropertyDefault(name, fallback) : fallback;
    };
    const PropertyValue c = read(sym::kColor, PropertyValue::fromUnsignedInt(0x55000000u));
    uint32_t color = c.isFloat() ? c.asUnsignedInt() : c.getPayload();
    // A colour without alpha is made opaque, so 0x00ff0000 becomes 0xffff0000; the default
    // 0x55000000 has alpha and stays translucent.
    if ((color >> 24) == 0) color |= 0xff000000u;
    shadow.color = color;
    shadow.horizontalOffset = asMeasure(read(sym::kHorizontalOffset, PropertyValue::Zero), context);
    shadow.verticalOffset = asMeasure(read(sym::kVerticalOffset, PropertyValue::Zero), context);
    // Blur is the one measure here whose default is not zero, so a shadow that should have no blur
    // must set it to 0 explicitly.
    shadow.blur =
        asMeasure(read(sym::kBlur, PropertyValue::fromFloat(0.5f, PropertyValue::px)), context);
    shadow.spread = asMeasure(read(sym::kSpread, PropertyValue::Zero), context);
    return shadow.horizontalOffset != 0.0f || shadow.verticalOffset != 0.0f || shadow.blur != 0.0f;
}

}  // namespace qz
