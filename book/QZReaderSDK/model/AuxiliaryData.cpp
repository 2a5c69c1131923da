#include "model/AuxiliaryData.h"

#include "qzsdk/IDigitalBook.h"

namespace qzsdk {

namespace {
constexpr int kNotFound = 13;
constexpr int kNotSupported = 15;
constexpr std::size_t kBucketHint = 10;
}  // namespace

AuxiliaryData::AuxiliaryData(IDigitalBook* book, SymbolID owner)
    : VZTObject(book), values_(kBucketHint), book_(book), owner_(owner) {}

AuxiliaryData::~AuxiliaryData() = default;

int AuxiliaryData::getValue(char const* name, PropertyValue& value) {
    qzds::IStringTable* strings = book_ != nullptr ? book_->getStringTable() : nullptr;
    if (strings == nullptr || name == nullptr) return kNotFound;
    PropertyValue const* found = findValue(strings->findStringIndex(name, -1, false));
    if (found == nullptr) return kNotFound;
    value = *found;
    return 0;
}

int AuxiliaryData::setValue(char const* name, PropertyValue const& value) {
    qzds::IStringTable* strings = book_ != nullptr ? book_->getStringTable() : nullptr;
    if (strings == nullptr || name == nullptr) return kNotFound;
    return setValueById(strings->findStringIndex(name, -1, true), value);
}

int AuxiliaryData::setValueById(qzstl::StringID const& key, PropertyValue const& value) {
    if (value.isUnset()) {
        values_.erase(key);
    } else {
        values_[key] = value;
    }
    return 0;
}

PropertyValue const* AuxiliaryData::findValue(qzstl::StringID key) const {
    if (key == 0) return nullptr;
    auto it = values_.find(key);
    return it != values_.end() ? &it->second : nullptr;
}

SymbolID AuxiliaryData::getObjectType() {
    return qzSymbol("auxiliary_data");
}

int AuxiliaryData::getDependencies(VZTObjectInfoList&) {
    return 0;
}

int AuxiliaryData::serialize(std::shared_ptr<IonWriter>&, bool) {
    return kNotSupported;
}

int AuxiliaryData::setProperty(PropertyName, PropertyValue const&) {
    return 0;
}

int AuxiliaryData::getProperty(PropertyName, PropertyValue&) {
    return 0;
}

}  // namespace qzsdk
