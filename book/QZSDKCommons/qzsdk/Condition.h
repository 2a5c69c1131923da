// Condition expressions as values hold them: a tree of nodes, each a leaf value or an
// ordered list of sub-conditions whose first element names the function.
#pragma once

#include <memory>
#include <vector>

#include "qzsdk/PropertyValue.h"

namespace qzsdk {

class ICondition {
  public:
    virtual ~ICondition() = default;
    // Appends a leaf holding a copy of the value; 0.
    virtual int pushParameter(PropertyValue const& value) = 0;
    // The ordered sub-conditions; null for a leaf.
    virtual std::vector<ICondition*> const* getExpression() const = 0;
    virtual PropertyValue getValue() const = 0;
    virtual int clear() = 0;
};

class Condition : public ICondition {
  public:
    Condition() = default;
    explicit Condition(PropertyValue const& value) : value_(value) {}
    ~Condition() override;
    Condition(Condition const&) = delete;
    Condition& operator=(Condition const&) = delete;

    int pushParameter(PropertyValue const& value) override;
    std::vector<ICondition*> const* getExpression() const override { return expression_.get(); }
    PropertyValue getValue() const override { return value_; }
    int clear() override;
    // Appends an empty node owned by this one and returns it.
    Condition* pushNewExpression();

  private:
    std::unique_ptr<std::vector<ICondition*>> expression_;  // the nodes are owned
    PropertyValue value_;
};

}  // namespace qzsdk
