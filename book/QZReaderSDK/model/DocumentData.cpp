#include "model/DocumentData.h"

#include <cmath>
#include <limits>

#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qzsdk {

namespace {

constexpr int kNotHeld = 1;

}  // namespace

DocumentData::DocumentData(IDigitalBook* book)
    : VZTObject(book), properties_(createNewPropertyList(book)) {}

int DocumentData::symbolSetting(PropertyName name, SymbolID& out) const {
    PropertyValue value = properties_->getProperty(name);
    if (!value.isSymbol()) return kNotHeld;
    out = value.getPayload();
    return 0;
}

int DocumentData::dimensionSetting(PropertyName name, int& out) const {
    PropertyValue value = properties_->getProperty(name);
    if (value.isInteger()) {
        out = value.asInt();
        return 0;
    }
    if (!value.isFloat()) return kNotHeld;
    double number = std::trunc(static_cast<double>(value.asFloat()));
    if (!(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())) {
        return kNotHeld;
    }
    out = static_cast<int>(number);
    return 0;
}

int DocumentData::getHyphens(SymbolID& out) { return symbolSetting(qzSymbol("hyphens"), out); }

int DocumentData::getLanguage(qzds::ImmutableString& out) {
    PropertyValue value = properties_->getProperty(qzSymbol("language"));
    if (!value.isString()) return kNotHeld;
    qzds::ImmutableString text;
    int rc = value.asString(book_ ? book_->getStringTable() : nullptr, text);
    if (rc != 0) return rc;
    out = text;
    return 0;
}

int DocumentData::getHyphenDictionaries(std::vector<PropertyValue>& out) {
    PropertyValue value = properties_->getProperty(qzSymbol("hyphen_dictionary"));
    std::vector<PropertyValue> const* elements = nullptr;
    if (value.getKind() != PropertyValue::kList || !value.asList(&elements) || !elements) {
        return kNotHeld;
    }
    out.insert(out.end(), elements->begin(), elements->end());
    return 0;
}

int DocumentData::getPageProgressionDirection(SymbolID& out) {
    return symbolSetting(qzSymbol("page_progression_direction"), out);
}

int DocumentData::getOrientation(SymbolID& out) {
    return symbolSetting(qzSymbol("orientation"), out);
}

int DocumentData::getTargetWideDimension(int& out) {
    return dimensionSetting(qzSymbol("target_WideDimension"), out);
}

int DocumentData::getTargetNarrowDimension(int& out) {
    return dimensionSetting(qzSymbol("target_NarrowDimension"), out);
}

int DocumentData::getPropertyList(std::shared_ptr<__PropertyList>& out) {
    out = properties_;
    return 0;
}

int DocumentData::getDependencies(VZTObjectInfoList& out) {
    return appendAuxiliaryDataDependencies(out);
}

int DocumentData::setProperty(PropertyName name, PropertyValue const& value) {
    properties_->setProperty(name, value);
    return 0;
}

int DocumentData::getProperty(PropertyName name, PropertyValue& out) {
    out = properties_->getProperty(name);
    return 0;
}

int DocumentData::serialize(std::shared_ptr<IonWriter>&, bool) { return 15; }

}  // namespace qzsdk
