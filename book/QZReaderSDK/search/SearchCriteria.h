// What a search asks for: constraints on properties, types, ids and auxiliary data, all of
// which must hold, and a limit on the number of results.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/CoreObject.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/PropertyValue.h"
#include "search/IndexIdentifier.h"

namespace qzsdk {

class IDigitalBook;

class ISearchCriteria {
  public:
    virtual int appendANDConstraint(PropertyName const&, PropertyValue const&, eMatchCriteria) {
        return 15;
    }
    virtual int appendAuxiliaryDataConstraint(PropertyName, std::string const&,
                                              PropertyValue const&) {
        return 15;
    }
    virtual int appendANDConstraint(std::shared_ptr<ICoreObjectID> const&) { return 15; }
    virtual int appendANDConstraint(std::shared_ptr<ICoreObjectType> const&) { return 15; }
    virtual int appendANDConstraint(ElementTypeExt const& name, PropertyValue const& value,
                                    int criteria) = 0;
    virtual int clear() { return 15; }
    virtual int asPropertyVector(std::vector<std::pair<PropertyName, PropertyValue>>&) const {
        return 15;
    }
    virtual int setResultLimit(unsigned) { return 15; }
    virtual unsigned getResultLimit() const = 0;
    virtual ~ISearchCriteria() = default;
};

class SearchCriteria : public ISearchCriteria {
  public:
    static constexpr unsigned kNoLimit = 2147483647;
    static constexpr PropertyName kParameterList = 509;
    static constexpr PropertyName kIdProperty = 155;
    static constexpr PropertyName kTypeProperty = 159;
    static constexpr PropertyName kAuxiliaryData = 597;

    explicit SearchCriteria(IDigitalBook* book);

    // Criteria 0 keeps the value as the property's one plain constraint; others need a text
    // or symbol value (19 otherwise) and add a string match. 19 for the parameter list itself.
    int appendANDConstraint(PropertyName const& name, PropertyValue const& value,
                            eMatchCriteria criteria) override;
    int appendAuxiliaryDataConstraint(PropertyName kind, std::string const& key,
                                      PropertyValue const& value) override;
    // 38 for a null id or type.
    int appendANDConstraint(std::shared_ptr<ICoreObjectID> const& id) override;
    int appendANDConstraint(std::shared_ptr<ICoreObjectType> const& type) override;
    int appendANDConstraint(ElementTypeExt const& name, PropertyValue const& value,
                            int criteria) override;
    int clear() override;
    int asPropertyVector(std::vector<std::pair<PropertyName, PropertyValue>>& out) const override;
    // 38 for 0.
    int setResultLimit(unsigned limit) override;
    unsigned getResultLimit() const override { return limit_; }
    // Adds one condition to the parameter list, which becomes a list from the second on.
    virtual int addConstraintCondition(PropertyValue const& condition);

  private:
    // A condition value over the operands, in order.
    static PropertyValue condition(std::vector<PropertyValue> const& operands);

    unsigned limit_ = kNoLimit;
    std::shared_ptr<__PropertyList> properties_;
    IDigitalBook* book_;
};

}  // namespace qzsdk
