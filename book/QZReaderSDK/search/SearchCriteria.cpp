// What a search asks for: constraints on properties, types, ids and auxiliary data, all of
// which must hold, and a limit on the number of results.
#include "search/SearchCriteria.h"

#include "qzsdk/Condition.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

namespace {}  // namespace

// The parameter `book` is used for the list because `properties_` is declared before `book_` and
// so is initialized first.
SearchCriteria::SearchCriteria(IDigitalBook* book)
    : properties_(createNewPropertyList(book)), book_(book) {}

// Operand order is the contract here: planLookups and matchCondition read the operands by
// position. An unset value comes back when no condition can be made.
PropertyValue SearchCriteria::condition(std::vector<PropertyValue> const& operands) {
    PropertyValue value = PropertyValue::getNewCondition();
    ICondition* made = value.asMutableCondition();
    if (made == nullptr) return PropertyValue();
    for (auto const& operand : operands) made->pushParameter(operand);
    return value;
}

int SearchCriteria::appendANDConstraint(PropertyName const& name, PropertyValue const& value,
                                        eMatchCriteria criteria) {
    return appendANDConstraint(static_cast<ElementTypeExt>(name), value,
                               static_cast<int>(criteria));
}

int SearchCriteria::appendANDConstraint(ElementTypeExt const& name, PropertyValue const& value,
                                        int criteria) {
    if (static_cast<PropertyName>(name) == kParameterList) return result::kNotPossible;
    // Equality is kept under the property's own name, so a second equality on it replaces the
    // first. The other criteria go to the parameter list, where several on one property stand side
    // by side.
    if (criteria == kMatchEqual) {
        properties_->setProperty(static_cast<PropertyName>(name), value);
        return 0;
    }
    if (!value.isString() && !value.isSymbol()) return result::kNotPossible;
    // A prefix match on "ab" becomes (name, "ab", 1), the three operands that matchCondition
    // expects for a property.
    return addConstraintCondition(
        condition({PropertyValue::fromSymbol(static_cast<SymbolID>(name)), value,
                   PropertyValue::fromInt(criteria, PropertyValue::px)}));
}

// Builds the four operands that matchCondition reads for auxiliary data: the marker, the kind, the
// key and the wanted value. Without a book the key is made with no string table.
int SearchCriteria::appendAuxiliaryDataConstraint(PropertyName kind, std::string const& key,
                                                  PropertyValue const& value) {
    PropertyValue keyValue = PropertyValue::fromString(book_ ? book_->getStringTable() : nullptr,
                                                       key.c_str(), static_cast<int>(key.size()));
    return addConstraintCondition(condition({PropertyValue::fromSymbol(kAuxiliaryData),
                                             PropertyValue::fromSymbol(kind), keyValue, value}));
}

// Two operands suffice, as ids are compared only for equality. Conditions add up, so two different
// ids can't both hold.
int SearchCriteria::appendANDConstraint(std::shared_ptr<ICoreObjectID> const& id) {
    if (!id || book_ == nullptr || book_->getSymbolTable() == nullptr)
        return result::kUnusableInput;
    std::string text;
    id->toString(text);
    // Registered rather than looked up, so an id or type the book hasn't met yet still gets a
    // symbol whose text can be compared later.
    SymbolID symbol =
        book_->getSymbolTable()->registerSymbol(text.c_str(), static_cast<int>(text.size()));
    return addConstraintCondition(
        condition({PropertyValue::fromSymbol(kIdProperty), PropertyValue::fromBookSymbol(symbol)}));
}

int SearchCriteria::appendANDConstraint(std::shared_ptr<ICoreObjectType> const& type) {
    if (!type || book_ == nullptr || book_->getSymbolTable() == nullptr)
        return result::kUnusableInput;
    std::string text;
    type->toString(text);
    SymbolID symbol =
        book_->getSymbolTable()->registerSymbol(text.c_str(), static_cast<int>(text.size()));
    return addConstraintCondition(condition(
        {PropertyValue::fromSymbol(kTypeProperty), PropertyValue::fromBookSymbol(symbol)}));
}

// With conditions A, B and C added in turn, the parameter list is A, then [A, B], then [A, B, C].
// Readers must therefore accept a single condition as well as a list.
int SearchCriteria::addConstraintCondition(PropertyValue const& added) {
    if (!properties_->hasProperty(kParameterList, true)) {
        properties_->setProperty(kParameterList, added);
        return 0;
    }
    PropertyValue current = properties_->getProperty(kParameterList);
    if (current.getKind() == PropertyValue::kList) {
        std::vector<PropertyValue> list;
        // This is a copy, so the longer list has to be set again below to take effect.
        if (!current.asListCopy(list)) return result::kFailed;
        list.push_back(added);
        properties_->setProperty(kParameterList, PropertyValue::fromList(list));
        return 0;
    }
    properties_->setProperty(kParameterList, PropertyValue::fromList({current, added}));
    return 0;
}

// Drops the constraints by starting a new list; the result limit stays as it was set.
int SearchCriteria::clear() {
    properties_ = createNewPropertyList(book_);
    return 0;
}

int SearchCriteria::asPropertyVector(
    std::vector<std::pair<PropertyName, PropertyValue>>& out) const {
    properties_->getLocalProperties(out);
    return 0;
}

int SearchCriteria::setResultLimit(unsigned limit) {
    // Zero is refused and the earlier limit stays. To lift a limit, kNoLimit has to be passed.
    if (limit == 0) return result::kUnusableInput;
    limit_ = limit;
    return 0;
}

}  // namespace qzsdk
